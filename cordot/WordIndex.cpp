#include "cordot/WordIndex.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <exception>
#include <system_error>
#include <thread>

#include "cordot/Words.h"

namespace corview {
namespace {

// Words are computed a block of positions at a time.
constexpr std::size_t kBlock = 4096;
// Buckets are 2^(bits of the number of words - kBucketBitsBelow): 4 to 8 words a bucket. Their
// bounds (half a byte a word) then mostly stay in the cache, and a lookup costs one read from
// memory, of a bucket's entries, which lie in one or two cache lines.
constexpr int kBucketBitsBelow = 3;

// Calls visit(positions, words, count) for the words of `sequence`, a block at a time.
template <typename Visit>
void ForEachWordBlock(const Sequence& sequence, int word, Visit&& visit) {
  std::vector<std::uint64_t> words(kBlock);
  std::vector<std::uint8_t> valid(kBlock);
  std::vector<std::uint32_t> positions(kBlock);
  for (std::uint64_t first = 0; first < sequence.Length(); first += kBlock) {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, sequence.Length() - first));
    WordsAt(sequence, word, false, first, count, words.data(), valid.data());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
      words[kept] = words[i];
      positions[kept] = static_cast<std::uint32_t>(first + i);
      kept += valid[i];
    }
    visit(positions.data(), words.data(), kept);
  }
}

// Runs work(first, last) over the buckets [0, buckets): in two halves on two threads where the
// machine has two cores and the work is worth a thread, else at once. The halves touch
// separate buckets and separate entries.
template <typename Work>
void InTwo(Work&& work, std::size_t buckets) {
  if (buckets < (std::size_t{1} << 14) || std::thread::hardware_concurrency() < 2) {
    work(std::size_t{0}, buckets);
    return;
  }
  const std::size_t half = buckets / 2;
  std::exception_ptr failed;
  std::thread other;
  try {
    other = std::thread([&] {
      try {
        work(half, buckets);
      } catch (...) {
        failed = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    work(std::size_t{0}, buckets);  // no second thread to be had
    return;
  }
  try {
    work(std::size_t{0}, half);
  } catch (...) {
    other.join();
    throw;
  }
  other.join();
  if (failed) std::rethrow_exception(failed);
}

}  // namespace

WordIndex::WordIndex(const Sequence& sequence, int word, std::uint64_t max_repeats)
    : word_(word), length_(sequence.Length()), unique_(sequence.Length() / 64 + 1, 0) {
  // Two bits a letter; one word more so that a word can always be read from two.
  letters_.assign(sequence.Length() / 32 + 2, 0);
  for (std::uint64_t p = 0; p < sequence.Length(); ++p) {
    const std::uint64_t code = sequence.codes[p] == kNoBase ? 0 : sequence.codes[p];
    letters_[p / 32] |= code << (62 - 2 * (p % 32));
  }

  // Sized by the letters, which bound the words from above: one pass over them fewer.
  const int bits =
      std::clamp(static_cast<int>(std::bit_width(sequence.Length())) - kBucketBitsBelow, 1,
                 std::min(2 * word, 30));
  shift_ = 64 - bits;
  starts_.assign((std::size_t{1} << bits) + 1, 0);
  const std::size_t bucket_count = std::size_t{1} << bits;
  starts_.assign(bucket_count + 1, 0);

  // Each part of the work takes the buckets [first, last): reading every word, keeping its own.
  const auto count = [&](std::size_t first, std::size_t last) {
    std::vector<std::size_t> buckets(kBlock);
    ForEachWordBlock(sequence, word,
                     [&](const std::uint32_t*, const std::uint64_t* words, std::size_t n) {
                       // The buckets of a block are computed, and their counters fetched, before
                       // any is counted.
                       for (std::size_t i = 0; i < n; ++i) {
                         buckets[i] = Bucket(words[i]);
                         PrefetchBounds(buckets[i]);
                       }
                       for (std::size_t i = 0; i < n; ++i) {
                         if (buckets[i] >= first && buckets[i] < last) ++starts_[buckets[i] + 1];
                       }
                     });
  };
  // Filled in ascending order of position, so that each bucket starts out sorted by position;
  // starts_[b] moves to the end of bucket b on the way and back to its start afterwards.
  const auto fill = [&](std::size_t first, std::size_t last) {
    std::vector<std::size_t> buckets(kBlock);
    ForEachWordBlock(
        sequence, word,
        [&](const std::uint32_t* positions, const std::uint64_t* words, std::size_t n) {
          for (std::size_t i = 0; i < n; ++i) {
            buckets[i] = Bucket(words[i]);
            PrefetchBounds(buckets[i]);
          }
          for (std::size_t i = 0; i < n; ++i) {
            if (buckets[i] >= first && buckets[i] < last) {
              entries_[starts_[buckets[i]]++] = {Key(words[i]), positions[i]};
            }
          }
        });
  };
  std::uint64_t repeats[2] = {0, 0};
  const auto sort = [&](std::size_t first, std::size_t last) {
    for (std::size_t b = first; b < last; ++b) {
      Entry* from = entries_.data() + starts_[b];
      Entry* to = entries_.data() + starts_[b + 1];
      if (to - from > 1) SortBucket(from, to);
      repeats[first == 0 ? 0 : 1] += CountWords(from, to, max_repeats);
    }
  };

  InTwo(count, bucket_count);
  for (std::size_t b = 1; b < starts_.size(); ++b) starts_[b] += starts_[b - 1];
  entries_.resize(starts_.back());
  InTwo(fill, bucket_count);
  for (std::size_t b = starts_.size() - 1; b > 0; --b) starts_[b] = starts_[b - 1];
  starts_[0] = 0;
  InTwo(sort, bucket_count);
  repeats_ = repeats[0] + repeats[1];
}

std::uint64_t WordIndex::WordAt(std::uint32_t position) const {
  const std::size_t at = position / 32;
  const unsigned offset = 2 * (position % 32);
  std::uint64_t bits = letters_[at] << offset;
  if (offset != 0) bits |= letters_[at + 1] >> (64 - offset);
  return bits >> (64 - 2 * word_);
}

bool WordIndex::Less(const Entry& a, const Entry& b) const {
  if (a.key != b.key) return a.key < b.key;
  // Up to 16 letters the key is the word.
  return word_ > 16 && WordAt(a.position) < WordAt(b.position);
}

void WordIndex::SortBucket(Entry* first, Entry* last) const {
  // Stable, so that the positions of one word stay ascending; small buckets by insertion.
  if (last - first <= 32) {
    for (Entry* next = first + 1; next < last; ++next) {
      const Entry entry = *next;
      Entry* at = next;
      for (; at > first && Less(entry, at[-1]); --at) *at = at[-1];
      *at = entry;
    }
    return;
  }
  std::stable_sort(first, last, [this](const Entry& a, const Entry& b) { return Less(a, b); });
}

std::uint64_t WordIndex::CountWords(const Entry* first, const Entry* last,
                                    std::uint64_t max_repeats) {
  std::uint64_t repeats = 0;
  while (first != last) {
    const Entry* end = first + 1;
    while (end != last && !Less(*first, *end)) ++end;
    const auto times = static_cast<std::uint64_t>(end - first);
    if (times == 1) {
      // The other part of the work may mark a neighbour in the same word of bits.
      std::atomic_ref<std::uint64_t>(unique_[first->position / 64])
          .fetch_or(std::uint64_t{1} << (first->position % 64), std::memory_order_relaxed);
    }
    if (max_repeats != 0 && times > max_repeats) ++repeats;
    first = end;
  }
  return repeats;
}

std::span<const WordIndex::Entry> WordIndex::FindIn(Range range, std::uint64_t word) const {
  const Entry* first = entries_.data() + range.first;
  const Entry* last = entries_.data() + range.last;
  const std::uint32_t key = Key(word);
  const auto before = [&](const Entry& e) {
    return e.key < key || (e.key == key && word_ > 16 && WordAt(e.position) < word);
  };
  const auto same = [&](const Entry& e) {
    return e.key == key && (word_ <= 16 || WordAt(e.position) == word);
  };
  // Buckets hold a handful of words as a rule; a long one (a repeat) is searched by halves.
  if (last - first > 16) {
    first = std::partition_point(first, last, before);
    last = std::partition_point(first, last, same);
    return {first, last};
  }
  while (first != last && before(*first)) ++first;
  const Entry* end = first;
  while (end != last && same(*end)) ++end;
  return {first, end};
}

}  // namespace corview
