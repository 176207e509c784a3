#include "cordot/WordIndex.h"

#include <algorithm>
#include <bit>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

#include "cordot/Words.h"

namespace corview {
namespace {

// Words are computed a block of positions at a time.
constexpr std::size_t kBlock = 4096;
// Buckets are 2^(bits of the number of words - kBucketBitsBelow): 4 to 8 words a bucket. Their
// heads take 1 to 2 bytes a word, and a lookup reads a head and, unless the head rules the word
// out, the bucket's entries, which lie in one or two cache lines.
constexpr int kBucketBitsBelow = 3;
// A part of the index, built in the cache, holds 2^kBucketBitsInPart buckets at most.
constexpr int kBucketBitsInPart = 12;

// The first bits of the keys by which the entries of a bucket are spread before it is sorted.
constexpr int kFineBits = 2;

// SortBucket and CountWords for words of up to 16 letters, whose key is the word itself.
std::uint64_t SortAndCountShort(WordIndex::Entry* first, WordIndex::Entry* last,
                                std::uint64_t max_repeats, std::vector<std::uint64_t>& unique) {
  using Entry = WordIndex::Entry;
  const auto by_key = [](const Entry& a, const Entry& b) { return a.key < b.key; };
  if (last - first > 32) {
    std::stable_sort(first, last, by_key);
  } else {
    for (Entry* next = first + 1; next < last; ++next) {
      const Entry entry = *next;
      Entry* at = next;
      for (; at > first && entry.key < at[-1].key; --at) *at = at[-1];
      *at = entry;
    }
  }
  std::uint64_t repeats = 0;
  while (first != last) {
    Entry* end = first + 1;
    while (end != last && end->key == first->key) ++end;
    const auto times = static_cast<std::uint64_t>(end - first);
    if (times == 1) unique[first->position / 64] |= std::uint64_t{1} << (first->position % 64);
    if (max_repeats != 0 && times > max_repeats) ++repeats;
    first = end;
  }
  return repeats;
}

// Calls visit(positions, words, count) for the words that start in [from, to) of `sequence`,
// a block at a time.
template <typename Visit>
void ForEachWordBlock(const Sequence& sequence, int word, std::uint64_t from, std::uint64_t to,
                      Visit&& visit) {
  std::vector<std::uint64_t> words(kBlock);
  std::vector<std::uint8_t> valid(kBlock);
  std::vector<std::uint32_t> positions(kBlock);
  for (std::uint64_t first = from; first < to; first += kBlock) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, to - first));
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

// Runs work(0) and work(1), the two halves of a task, on two threads where the machine has two
// cores and the task is large enough to be worth a thread, else one after the other. The
// halves must touch separate data.
template <typename Work>
void InTwo(Work&& work, bool large) {
  if (!large || std::thread::hardware_concurrency() < 2) {
    work(0);
    work(1);
    return;
  }
  std::exception_ptr failed;
  std::thread other;
  try {
    other = std::thread([&] {
      try {
        work(1);
      } catch (...) {
        failed = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    work(0);  // no second thread to be had
    work(1);
    return;
  }
  try {
    work(0);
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
  // Letters that are no base are kept as A (kNoBase & 3): no word holds them.
  static_assert((kNoBase & 3) == 0);
  letters_.assign(sequence.Length() / 32 + 2, 0);
  const std::uint8_t* const codes = sequence.codes.data();
  const std::uint64_t whole = sequence.Length() / 32;
  for (std::uint64_t w = 0; w < whole; ++w) {
    std::uint64_t bits = 0;
    for (std::uint64_t i = 32 * w; i < 32 * w + 32; ++i) bits = bits << 2 | (codes[i] & 3u);
    letters_[w] = bits;
  }
  for (std::uint64_t p = 32 * whole; p < sequence.Length(); ++p) {
    letters_[p / 32] |= std::uint64_t{codes[p] & 3u} << (62 - 2 * (p % 32));
  }

  // Sized by the letters, which bound the words from above: one pass over them fewer.
  const int bits =
      std::clamp(static_cast<int>(std::bit_width(sequence.Length())) - kBucketBitsBelow, 1,
                 std::min(2 * word, 30));
  shift_ = 64 - bits;
  const std::size_t bucket_count = std::size_t{1} << bits;
  // Sequences of a few thousand letters already: the tests of long diagonals go through both.
  const bool large = sequence.Length() >= (std::uint64_t{1} << 12);

  // The entries reach their buckets in two steps, as one random write each would miss the
  // cache every time: first into parts (the high bits of the bucket number), few enough that
  // the place each part writes next stays in the cache; then each part, small enough to stay
  // in the cache itself, into its buckets. Both steps keep the order of positions, so a bucket
  // starts out sorted by position. The positions are split in two halves, each counted and
  // moved on its own thread; within a part the first half's entries come first.
  //
  // A few hundred parts of some 20,000 entries each (at 4 to 8 a bucket): the first step then
  // writes to as many places as the first-level cache holds lines, the second works on a part,
  // its copy and its counters within the second-level cache. Beyond 2^11 parts the sequence
  // has billions of letters, and the parts grow instead.
  const int part_bits = std::clamp(bits - kBucketBitsInPart, 1, 11);
  const int sub_bits = bits - part_bits;
  const std::size_t part_count = std::size_t{1} << part_bits;
  const std::uint64_t middle = sequence.Length() / 2;
  const auto positions_of = [&](int half, std::uint64_t& from, std::uint64_t& to) {
    from = half == 0 ? 0 : middle;
    to = half == 0 ? middle : sequence.Length();
  };
  std::vector<std::uint32_t> counts[2];
  const auto count = [&](int half) {
    std::vector<std::uint32_t>& counts_of_half = counts[half];
    counts_of_half.assign(part_count, 0);
    std::uint64_t from, to;
    positions_of(half, from, to);
    ForEachWordBlock(sequence, word, from, to,
                     [&](const std::uint32_t*, const std::uint64_t* words, std::size_t n) {
                       for (std::size_t i = 0; i < n; ++i) {
                         ++counts_of_half[Bucket(words[i]) >> sub_bits];
                       }
                     });
  };
  InTwo(count, large);
  // Each half's counters become where it writes next in each part.
  std::vector<std::uint32_t> part_starts(part_count + 1, 0);
  std::uint32_t total = 0;
  for (std::size_t p = 0; p < part_count; ++p) {
    part_starts[p] = total;
    const std::uint32_t first_half = counts[0][p];
    counts[0][p] = total;
    total += first_half;
    const std::uint32_t second_half = counts[1][p];
    counts[1][p] = total;
    total += second_half;
  }
  part_starts[part_count] = total;
  // Every entry is written below: the memory need not be cleared first.
  entries_ = std::make_unique_for_overwrite<Entry[]>(total);
  const auto fill = [&](int half) {
    std::uint32_t* const next = counts[half].data();
    Entry* const entries = entries_.get();
    std::uint64_t from, to;
    positions_of(half, from, to);
    ForEachWordBlock(
        sequence, word, from, to,
        [&](const std::uint32_t* positions, const std::uint64_t* words, std::size_t n) {
          for (std::size_t i = 0; i < n; ++i) {
            entries[next[Bucket(words[i]) >> sub_bits]++] = {Key(words[i]), positions[i]};
          }
        });
  };
  InTwo(fill, large);
  counts[0] = {};
  counts[1] = {};

  // Each half of the parts is spread into its buckets, which are sorted and their words
  // counted while they are in the cache. The second half marks its single words in a bit set
  // of its own, merged afterwards: an atomic update of the shared one would cost more than all
  // the rest of the marking.
  heads_.assign(bucket_count + 1, Head{0, 0});
  heads_[bucket_count].first = total;
  std::uint64_t repeats[2] = {0, 0};
  std::vector<std::uint64_t> other_unique;
  const std::uint64_t sub_mask = (std::uint64_t{1} << sub_bits) - 1;
  const int key_bits = std::min(2 * word, 32);
  const int fine_bits = std::min(kFineBits, key_bits);
  const int fine_shift = key_bits - fine_bits;
  const auto spread = [&](int half) {
    std::vector<std::uint64_t>* unique = &unique_;
    if (half == 1) {
      other_unique.assign(unique_.size(), 0);
      unique = &other_unique;
    }
    std::vector<Entry> scratch;
    // Within a bucket the entries are spread by the first bits of their keys as well, which
    // leaves the sort of a bucket little to do.
    std::vector<std::uint32_t> next(std::size_t{1} << (sub_bits + fine_bits));
    const std::size_t first = half == 0 ? 0 : part_count / 2;
    const std::size_t last = half == 0 ? part_count / 2 : part_count;
    for (std::size_t p = first; p < last; ++p) {
      Entry* const from = entries_.get() + part_starts[p];
      const std::size_t size = part_starts[p + 1] - part_starts[p];
      scratch.assign(from, from + size);
      // Past 16 letters the key is not the word, whose hash it is.
      const auto hash_of = [&](const Entry& e) {
        return Hash(word <= 16 ? e.key : WordAt(e.position));
      };
      const auto group = [&](std::uint64_t hash, const Entry& e) {
        return static_cast<std::size_t>(((hash >> shift_) & sub_mask) << fine_bits |
                                        e.key >> fine_shift);
      };
      std::fill(next.begin(), next.end(), 0);
      for (const Entry& e : scratch) ++next[group(hash_of(e), e)];
      std::uint32_t at = part_starts[p];
      const std::size_t fine_count = std::size_t{1} << fine_bits;
      for (std::size_t b = 0; b < (std::size_t{1} << sub_bits); ++b) {
        heads_[(p << sub_bits) + b].first = at;
        for (std::size_t g = b * fine_count; g < (b + 1) * fine_count; ++g) {
          const std::uint32_t size_of_group = next[g];
          next[g] = at - part_starts[p];
          at += size_of_group;
        }
      }
      Head* const heads = heads_.data() + (p << sub_bits);
      for (const Entry& e : scratch) {
        const std::uint64_t hash = hash_of(e);
        const std::size_t g = group(hash, e);
        from[next[g]++] = e;
        heads[g >> fine_bits].words |= WordBit(hash);
      }
      // The next part's first bound may not be set yet: the other thread sets it.
      const std::size_t last_bucket = ((p + 1) << sub_bits) - 1;
      for (std::size_t b = p << sub_bits; b <= last_bucket; ++b) {
        Entry* const bucket_first = entries_.get() + heads_[b].first;
        Entry* const bucket_last =
            entries_.get() + (b == last_bucket ? part_starts[p + 1] : heads_[b + 1].first);
        if (word <= 16) {
          repeats[half] += SortAndCountShort(bucket_first, bucket_last, max_repeats, *unique);
        } else {
          if (bucket_last - bucket_first > 1) SortBucket(bucket_first, bucket_last);
          repeats[half] += CountWords(bucket_first, bucket_last, max_repeats, *unique);
        }
      }
    }
  };
  InTwo(spread, large);
  for (std::size_t i = 0; i < other_unique.size(); ++i) unique_[i] |= other_unique[i];
  repeats_ = repeats[0] + repeats[1];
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
                                    std::uint64_t max_repeats,
                                    std::vector<std::uint64_t>& unique) const {
  std::uint64_t repeats = 0;
  while (first != last) {
    const Entry* end = first + 1;
    while (end != last && !Less(*first, *end)) ++end;
    const auto times = static_cast<std::uint64_t>(end - first);
    if (times == 1) unique[first->position / 64] |= std::uint64_t{1} << (first->position % 64);
    if (max_repeats != 0 && times > max_repeats) ++repeats;
    first = end;
  }
  return repeats;
}

}  // namespace corview
