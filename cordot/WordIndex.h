#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "cordot/LargeMemory.h"
#include "cordot/Sequence.h"

namespace corview {

// Where each word of a sequence occurs. The sequence is kept at two bits a letter. Its words'
// positions lie in one array, grouped in buckets by a hash of the word; within a bucket all
// positions of one word lie side by side in ascending order, and a long bucket is sorted by
// word so that it can be searched by halves. The words themselves are read back from the letters
// where they are needed. About 6 bytes a letter of the sequence in all.
class WordIndex {
 public:
  struct Entry {
    std::uint32_t position;  // from 0
  };

  // The sequence is taken, and its codes let go as soon as every word has been put in its part
  // of the index: the index's heads, made after that, then take the memory the codes had,
  // instead of pages touched for the first time. Words found more than `max_repeats` times are
  // counted (0: none are).
  WordIndex(Sequence sequence, int word, std::uint64_t max_repeats);

  // The entries, by ascending position, of `word` (packed as by WordsAt).
  std::span<const Entry> Find(std::uint64_t word) const {
    return FindIn(Bounds(Bucket(word), word), word);
  }

  // Find in steps, for callers that look up many words at once: each step of all the words
  // starts its reads from memory (Prefetch...) before the next step waits for any of them, so
  // that the reads overlap instead of following one another.
  struct Range {
    std::uint32_t first, last;  // into the entries
  };
  std::size_t Bucket(std::uint64_t word) const {
    return static_cast<std::size_t>(Hash(word) >> shift_);
  }
  void PrefetchBounds(std::size_t bucket) const { __builtin_prefetch(&heads_[bucket]); }
  // Empty when the bucket's summary of its words rules `word` out.
  Range Bounds(std::size_t bucket, std::uint64_t word) const {
    if ((heads_[bucket].words & WordBit(Hash(word))) == 0) return {0, 0};
    return {heads_[bucket].first, heads_[bucket + 1].first};
  }
  void PrefetchEntries(Range range) const {
    if (range.first != range.last) __builtin_prefetch(&entries_[range.first]);
  }
  // The words of a bucket are read back from the letters, which lie anywhere in them.
  void PrefetchWords(Range range) const {
    const std::uint32_t last = std::min(range.last, range.first + kPrefetchedWords);
    for (std::uint32_t e = range.first; e < last; ++e) {
      __builtin_prefetch(&letters_[entries_[e].position / 32]);
    }
  }
  std::span<const Entry> FindIn(Range range, std::uint64_t word) const;

  // Whether `word` occurs at `position` and nowhere else: then Find(word) would give just that
  // position. Cheap when the positions asked about follow one another, as along a diagonal.
  bool OnlyAt(std::uint64_t position, std::uint64_t word) const {
    return position < length_ && (unique_[position / 64] >> (position % 64) & 1) != 0 &&
           WordAt(static_cast<std::uint32_t>(position)) == word;
  }

  // The letters of the sequence.
  std::uint64_t Length() const { return length_; }

  // How many different words occur more than `max_repeats` times.
  std::uint64_t Repeats() const { return repeats_; }

 private:
  // Buckets longer than this are sorted by word.
  static constexpr std::ptrdiff_t kLongBucket = 16;
  // A bucket holds 4 to 8 words as a rule.
  static constexpr std::uint32_t kPrefetchedWords = 8;

  static std::uint64_t Hash(std::uint64_t word) { return word * 0x9E3779B97F4A7C15u; }
  // One of 32 bits, by the hash's bits below the bucket number.
  std::uint32_t WordBit(std::uint64_t hash) const {
    return std::uint32_t{1} << ((hash >> (shift_ - 5)) & 31);
  }
  std::uint64_t WordAt(std::uint32_t position) const;

  // The steps of building the index (WordIndex.cpp).
  struct Plan;
  // A position and its word, while a part of the index is put in order.
  struct Item {
    std::uint64_t word;
    std::uint32_t position;
  };
  void CountWords(const Sequence& sequence, const Plan& plan,
                  std::vector<std::uint32_t> (&counts)[2]);
  void FillParts(const Sequence& sequence, const Plan& plan, std::vector<std::uint32_t> (&next)[2]);
  std::uint64_t OrderParts(int half, const Plan& plan,
                           const std::vector<std::uint32_t>& part_starts,
                           std::uint64_t max_repeats);
  std::uint64_t OrderBucket(Entry* first, Entry* last, bool long_bucket, std::uint64_t max_repeats,
                            std::vector<Item>& items);
  static void SortBucket(Item* first, Item* last);

  int word_;
  int shift_;                           // 64 - the bits of a bucket number
  LargeVector<std::uint64_t> letters_;  // 32 a word, the first in the highest bits
  // Per bucket (and one past the last): where its entries start, and the WordBit of each of
  // its words. Most words looked up and not found (near a difference between the sequences)
  // are then ruled out by the head, in the cache line already fetched, and their entries are
  // never read.
  struct Head {
    std::uint32_t first;
    std::uint32_t words;
  };
  LargeVector<Head> heads_;
  LargeVector<Entry> entries_;
  std::uint64_t length_;               // of the sequence
  LargeVector<std::uint64_t> unique_;  // a bit per position: a word found there only
  std::uint64_t repeats_ = 0;
};

inline std::uint64_t WordIndex::WordAt(std::uint32_t position) const {
  const std::size_t at = position / 32;
  const unsigned offset = 2 * (position % 32);
  std::uint64_t bits = letters_[at] << offset;
  if (offset != 0) bits |= letters_[at + 1] >> (64 - offset);
  return bits >> (64 - 2 * word_);
}

inline std::span<const WordIndex::Entry> WordIndex::FindIn(Range range, std::uint64_t word) const {
  const Entry* first = entries_.data() + range.first;
  const Entry* last = entries_.data() + range.last;
  const auto same = [&](const Entry& e) { return WordAt(e.position) == word; };
  // Buckets hold a handful of words as a rule; a long one (a repeat) is searched by halves.
  if (last - first > kLongBucket) {
    first = std::partition_point(first, last,
                                 [&](const Entry& e) { return WordAt(e.position) < word; });
    last = std::partition_point(first, last, same);
    return {first, last};
  }
  while (first != last && !same(*first)) ++first;
  const Entry* end = first;
  while (end != last && same(*end)) ++end;
  return {first, end};
}

}  // namespace corview
