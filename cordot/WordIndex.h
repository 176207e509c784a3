#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "cordot/Sequence.h"

namespace corview {

// Where each word of a sequence occurs. The sequence is kept at two bits a letter; the
// positions of its words lie in one array grouped by a hash of the word, and within a group
// sorted by word and then by position, so that all positions of one word lie side by side in
// ascending order. About 4.3 bytes a letter in all, 4 of them the positions.
class WordIndex {
 public:
  // The sequence is read once here and not needed afterwards. Positions count from 0.
  WordIndex(const Sequence& sequence, int word);

  // The positions, ascending, where `word` (packed as by WordsAt) occurs.
  std::span<const std::uint32_t> Find(std::uint64_t word) const {
    const std::size_t bucket = Bucket(word);
    return FindIn(bucket, word);
  }
  // The same in two steps, so that a caller can fetch many buckets' bounds before it looks
  // into any of them.
  std::size_t Bucket(std::uint64_t word) const {
    return static_cast<std::size_t>((word * 0x9E3779B97F4A7C15u) >> shift_);
  }
  const std::uint32_t* BucketStart(std::size_t bucket) const { return &starts_[bucket]; }
  std::span<const std::uint32_t> FindIn(std::size_t bucket, std::uint64_t word) const;

  // How many different words occur more than `times` times.
  std::uint64_t WordsOccurringMoreThan(std::uint64_t times) const;

  int Word() const { return word_; }

 private:
  std::uint64_t WordAt(std::uint32_t position) const;
  void SortBucket(std::uint32_t* first, std::uint32_t* last) const;

  int word_;
  int shift_;                           // 64 - the bits of a bucket number
  std::vector<std::uint64_t> letters_;  // 32 a word, the first in the highest bits
  std::vector<std::uint32_t> starts_;   // per bucket, and one past the last
  std::vector<std::uint32_t> positions_;
};

}  // namespace corview
