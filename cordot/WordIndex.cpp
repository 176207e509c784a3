#include "cordot/WordIndex.h"

#include <algorithm>
#include <bit>

#include "cordot/Words.h"

namespace corview {
namespace {

// Words are computed a block of positions at a time.
constexpr std::size_t kBlock = 4096;

template <typename Visit>
void ForEachWord(const Sequence& sequence, int word, Visit&& visit) {
  std::vector<std::uint64_t> words(kBlock);
  std::vector<std::uint8_t> valid(kBlock);
  for (std::uint64_t first = 0; first < sequence.Length(); first += kBlock) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, sequence.Length() - first));
    WordsAt(sequence, word, false, first, count, words.data(), valid.data());
    for (std::size_t i = 0; i < count; ++i) {
      if (valid[i]) visit(static_cast<std::uint32_t>(first + i), words[i]);
    }
  }
}

}  // namespace

WordIndex::WordIndex(const Sequence& sequence, int word) : word_(word) {
  // Two bits a letter; one word more so that a word can always be read from two.
  letters_.assign(sequence.Length() / 32 + 2, 0);
  for (std::uint64_t p = 0; p < sequence.Length(); ++p) {
    const std::uint64_t code = sequence.codes[p] == kNoBase ? 0 : sequence.codes[p];
    letters_[p / 32] |= code << (62 - 2 * (p % 32));
  }

  std::uint64_t count = 0;
  ForEachWord(sequence, word, [&](std::uint32_t, std::uint64_t) { ++count; });
  // About one position a bucket, and never more buckets than there are different words.
  const int bits = std::clamp(static_cast<int>(std::bit_width(count)) - 1, 1, std::min(2 * word, 30));
  shift_ = 64 - bits;
  starts_.assign((std::size_t{1} << bits) + 1, 0);
  ForEachWord(sequence, word, [&](std::uint32_t, std::uint64_t w) { ++starts_[Bucket(w) + 1]; });
  for (std::size_t b = 1; b < starts_.size(); ++b) starts_[b] += starts_[b - 1];
  positions_.resize(count);
  // Filled in ascending order of position, so that each bucket starts out sorted by position;
  // starts_[b] moves to the end of bucket b on the way and back to its start afterwards.
  ForEachWord(sequence, word, [&](std::uint32_t p, std::uint64_t w) {
    positions_[starts_[Bucket(w)]++] = p;
  });
  for (std::size_t b = starts_.size() - 1; b > 0; --b) starts_[b] = starts_[b - 1];
  starts_[0] = 0;
  for (std::size_t b = 0; b + 1 < starts_.size(); ++b) {
    if (starts_[b + 1] - starts_[b] > 1) {
      SortBucket(positions_.data() + starts_[b], positions_.data() + starts_[b + 1]);
    }
  }
}

std::uint64_t WordIndex::WordAt(std::uint32_t position) const {
  const std::size_t at = position / 32;
  const unsigned offset = 2 * (position % 32);
  std::uint64_t bits = letters_[at] << offset;
  if (offset != 0) bits |= letters_[at + 1] >> (64 - offset);
  return bits >> (64 - 2 * word_);
}

void WordIndex::SortBucket(std::uint32_t* first, std::uint32_t* last) const {
  // Stable, so that the positions of one word stay ascending.
  std::stable_sort(first, last, [this](std::uint32_t a, std::uint32_t b) {
    return WordAt(a) < WordAt(b);
  });
}

std::span<const std::uint32_t> WordIndex::FindIn(std::size_t bucket, std::uint64_t word) const {
  const std::uint32_t* first = positions_.data() + starts_[bucket];
  const std::uint32_t* last = positions_.data() + starts_[bucket + 1];
  // Buckets hold one or two words as a rule; a long one (a repeat) is searched by halves.
  if (last - first > 8) {
    first = std::lower_bound(first, last, word,
                             [this](std::uint32_t p, std::uint64_t w) { return WordAt(p) < w; });
    last = std::upper_bound(first, last, word,
                            [this](std::uint64_t w, std::uint32_t p) { return w < WordAt(p); });
    return {first, last};
  }
  while (first != last && WordAt(*first) < word) ++first;
  const std::uint32_t* end = first;
  while (end != last && WordAt(*end) == word) ++end;
  return {first, end};
}

std::uint64_t WordIndex::WordsOccurringMoreThan(std::uint64_t times) const {
  std::uint64_t words = 0;
  for (std::size_t b = 0; b + 1 < starts_.size(); ++b) {
    const std::uint32_t* p = positions_.data() + starts_[b];
    const std::uint32_t* last = positions_.data() + starts_[b + 1];
    while (p != last) {
      const std::uint64_t w = WordAt(*p);
      const std::uint32_t* end = p + 1;
      while (end != last && WordAt(*end) == w) ++end;
      if (static_cast<std::uint64_t>(end - p) > times) ++words;
      p = end;
    }
  }
  return words;
}

}  // namespace corview
