#include "cordot/Words.h"

#include <algorithm>

namespace corview {

namespace {

// One strand at a time: the other's word need not be kept.
template <bool kReverse>
void WordsOfStrand(const Sequence& sequence, int word, std::uint64_t first, std::size_t count,
                   std::uint64_t* words, std::uint8_t* valid) {
  const std::uint64_t length = sequence.Length();
  const auto k = static_cast<std::uint64_t>(word);
  // The letters that the words of these positions are made of.
  const std::uint64_t end = std::min<std::uint64_t>(length, first + count + k - 1);
  const std::uint64_t mask = WordMask(word);
  const int top = 2 * (word - 1);
  const auto& starts = sequence.record_starts;
  auto next_start = std::upper_bound(starts.begin(), starts.end(), first);
  const auto boundary_at = [&] {
    return next_start != starts.end() ? *next_start : ~std::uint64_t{0};
  };
  std::uint64_t boundary = boundary_at();
  const std::uint8_t* codes = sequence.codes.data();
  std::uint64_t letters = 0;
  std::uint64_t run = 0;  // letters A, C, G, T of one record ending at p
  for (std::uint64_t p = first; p < end; ++p) {
    if (p == boundary) {
      // Records without letters start where the next one does.
      while (next_start != starts.end() && *next_start == p) ++next_start;
      boundary = boundary_at();
      run = 0;
    }
    const std::uint64_t code = codes[p];
    if (code == kNoBase) {
      run = 0;
      continue;
    }
    if constexpr (kReverse) {
      letters = letters >> 2 | (3 - code) << top;
    } else {
      letters = (letters << 2 | code) & mask;
    }
    if (++run >= k) {
      const std::uint64_t i = p + 1 - k - first;
      words[i] = letters;
      valid[i] = 1;
    }
  }
}

}  // namespace

void WordsAt(const Sequence& sequence, int word, bool reverse, std::uint64_t first,
             std::size_t count, std::uint64_t* words, std::uint8_t* valid) {
  std::fill(words, words + count, 0);
  std::fill(valid, valid + count, 0);
  const std::uint64_t length = sequence.Length();
  if (first >= length || length - first < static_cast<std::uint64_t>(word)) return;
  if (reverse) {
    WordsOfStrand<true>(sequence, word, first, count, words, valid);
  } else {
    WordsOfStrand<false>(sequence, word, first, count, words, valid);
  }
}

}  // namespace corview
