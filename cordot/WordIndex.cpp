#include "cordot/WordIndex.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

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

// Sorts by word, then position: a bucket holds all positions of each of its words.
void WordIndex::SortBucket(Item* first, Item* last) {
  const auto less = [](const Item& a, const Item& b) {
    return a.word < b.word || (a.word == b.word && a.position < b.position);
  };
  // Most buckets hold a handful of words; only a repeat makes a long one.
  if (last - first > 32) {
    std::sort(first, last, less);
    return;
  }
  for (Item* next = first + 1; next < last; ++next) {
    const Item item = *next;
    Item* at = next;
    for (; at > first && less(item, at[-1]); --at) *at = at[-1];
    *at = item;
  }
}

// How the index is laid out for a sequence, decided before any word is counted.
struct WordIndex::Plan {
  int sub_bits;              // of a bucket's number within its part
  std::size_t part_count;    // 2^(the high bits of a bucket's number)
  std::size_t bucket_count;  // in all
  std::uint64_t middle;      // where the second half of the positions starts
  bool large;                // worth a second thread
  std::uint64_t length;      // of the sequence
  std::uint64_t sub_mask() const { return (std::uint64_t{1} << sub_bits) - 1; }
  void Half(int half, std::uint64_t& from, std::uint64_t& to) const {
    from = half == 0 ? 0 : middle;
    to = half == 0 ? middle : length;
  }
};

WordIndex::WordIndex(Sequence sequence, int word, std::uint64_t max_repeats)
    : word_(word), length_(sequence.Length()) {
  unique_.assign(sequence.Length() / 64 + 1, 0);
  // Two bits a letter; one word more so that a word can always be read from two. Letters
  // that are no base are kept as A (kNoBase & 3): no word holds them. Whole words of letters
  // are packed by the threads that count the words, each over its half; the rest here.
  static_assert((kNoBase & 3) == 0);
  const std::uint64_t whole = sequence.Length() / 32;
  letters_.resize(whole + 2);
  letters_[whole] = 0;
  letters_[whole + 1] = 0;
  for (std::uint64_t p = 32 * whole; p < sequence.Length(); ++p) {
    letters_[p / 32] |= std::uint64_t{sequence.codes[p] & 3u} << (62 - 2 * (p % 32));
  }

  // Sized by the letters, which bound the words from above: one pass over them fewer.
  const int bits =
      std::clamp(static_cast<int>(std::bit_width(sequence.Length())) - kBucketBitsBelow, 1,
                 std::min(2 * word, 30));
  shift_ = 64 - bits;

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
  const Plan plan{
      .sub_bits = bits - part_bits,
      .part_count = std::size_t{1} << part_bits,
      .bucket_count = std::size_t{1} << bits,
      // On a word of the letters, which each half packs, and of the bit set of single words,
      // which each half marks.
      .middle = sequence.Length() / 128 * 64,
      // Sequences of a few thousand letters already: the tests of long diagonals go through
      // both.
      .large = sequence.Length() >= (std::uint64_t{1} << 12),
      .length = sequence.Length(),
  };

  std::vector<std::uint32_t> next[2];  // per half and part: where the half writes next
  CountWords(sequence, plan, next);
  // Each half's counters become where it writes next in each part.
  std::vector<std::uint32_t> part_starts(plan.part_count + 1, 0);
  std::uint32_t total = 0;
  for (std::size_t p = 0; p < plan.part_count; ++p) {
    part_starts[p] = total;
    total += std::exchange(next[0][p], total);
    total += std::exchange(next[1][p], total);
  }
  part_starts[plan.part_count] = total;
  entries_.resize(total);  // every entry is written by FillParts
  FillParts(sequence, plan, next);
  LargeVector<std::uint8_t>().swap(sequence.codes);
  next[0] = {};
  next[1] = {};

  // Every head is set by OrderParts, by the half whose part holds it.
  heads_.resize(plan.bucket_count + 1);
  heads_[plan.bucket_count] = {total, 0};
  std::uint64_t repeats[2] = {0, 0};
  InTwo([&](int half) { repeats[half] = OrderParts(half, plan, part_starts, max_repeats); },
        plan.large);
  repeats_ = repeats[0] + repeats[1];
}

// Counts each half's words by part, packs the half's letters, and takes every word for single
// while its positions come in order; the words found more than once lose their marks when
// their buckets are put in order.
void WordIndex::CountWords(const Sequence& sequence, const Plan& plan,
                           std::vector<std::uint32_t> (&counts)[2]) {
  const std::uint8_t* const codes = sequence.codes.data();
  InTwo(
      [&](int half) {
        std::vector<std::uint32_t>& counts_of_half = counts[half];
        counts_of_half.assign(plan.part_count, 0);
        std::uint64_t from, to;
        plan.Half(half, from, to);
        for (std::uint64_t w = from / 32; w < to / 32; ++w) {
          std::uint64_t bits = 0;
          for (std::uint64_t i = 32 * w; i < 32 * w + 32; ++i) bits = bits << 2 | (codes[i] & 3u);
          letters_[w] = bits;
        }
        std::uint64_t* const unique = unique_.data();
        ForEachWordBlock(
            sequence, word_, from, to,
            [&](const std::uint32_t* positions, const std::uint64_t* words, std::size_t n) {
              for (std::size_t i = 0; i < n; ++i) {
                ++counts_of_half[Bucket(words[i]) >> plan.sub_bits];
                unique[positions[i] / 64] |= std::uint64_t{1} << (positions[i] % 64);
              }
            });
      },
      plan.large);
}

// Moves each half's positions into their parts, at the places `next` holds.
void WordIndex::FillParts(const Sequence& sequence, const Plan& plan,
                          std::vector<std::uint32_t> (&next)[2]) {
  InTwo(
      [&](int half) {
        std::uint32_t* const next_of_half = next[half].data();
        Entry* const entries = entries_.data();
        std::uint64_t from, to;
        plan.Half(half, from, to);
        ForEachWordBlock(
            sequence, word_, from, to,
            [&](const std::uint32_t* positions, const std::uint64_t* words, std::size_t n) {
              for (std::size_t i = 0; i < n; ++i) {
                entries[next_of_half[Bucket(words[i]) >> plan.sub_bits]++] = {positions[i]};
              }
            });
      },
      plan.large);
}

// Puts one half of the parts in order bucket by bucket, with the words read back from the
// letters, and counts their words while they are in the cache. A word found more than once
// loses its marks as single; the halves share the bit set, and the few marks taken out are
// taken out atomically. (Marking the single words here instead, part by part, walked the whole
// bit set once for every part, and took a sixth of this step.) Returns how many words of the
// half occur more than `max_repeats` times.
std::uint64_t WordIndex::OrderParts(int half, const Plan& plan,
                                    const std::vector<std::uint32_t>& part_starts,
                                    std::uint64_t max_repeats) {
  std::uint32_t largest_part = 0;
  for (std::size_t p = 0; p < plan.part_count; ++p) {
    largest_part = std::max(largest_part, part_starts[p + 1] - part_starts[p]);
  }
  std::vector<std::uint64_t> hashes(largest_part);  // of the words of the part's entries
  std::vector<std::uint32_t> positions(largest_part);
  std::vector<Item> items;
  // Per bucket of the part, side by side so that placing an entry touches one cache line: its
  // size, then where it is filled next; the WordBits of its words; and a bit for each of its
  // words by 6 more bits of their hash. Two words that meet on both bits mark the bucket (met),
  // which is then looked at for a word that occurs twice: a word met twice meets on both; two
  // words that differ do in about 1 bucket in 40 (on the 6 bits alone, 1 in 6).
  struct Filling {
    std::uint32_t next;
    std::uint32_t words;
    std::uint64_t seen;
  };
  std::vector<Filling> buckets(std::size_t{1} << plan.sub_bits);
  std::vector<std::uint8_t> met(buckets.size());
  const std::uint64_t sub_mask = plan.sub_mask();
  const auto bucket_in_part = [&](std::uint64_t hash) {
    return static_cast<std::size_t>((hash >> shift_) & sub_mask);
  };
  std::uint64_t repeats = 0;
  const std::size_t first = half == 0 ? 0 : plan.part_count / 2;
  const std::size_t last = half == 0 ? plan.part_count / 2 : plan.part_count;
  for (std::size_t p = first; p < last; ++p) {
    Entry* const part = entries_.data() + part_starts[p];
    const std::size_t size = part_starts[p + 1] - part_starts[p];
    std::fill(buckets.begin(), buckets.end(), Filling{0, 0, 0});
    std::fill(met.begin(), met.end(), 0);
    for (std::size_t i = 0; i < size; ++i) {
      // The positions of a part jump about the sequence: the letters of the words a few
      // entries on are asked for while these are read.
      if (i + 16 < size) __builtin_prefetch(&letters_[part[i + 16].position / 32]);
      positions[i] = part[i].position;
      hashes[i] = Hash(WordAt(positions[i]));
      ++buckets[bucket_in_part(hashes[i])].next;
    }
    std::uint32_t at = 0;
    for (Filling& bucket : buckets) at += std::exchange(bucket.next, at);
    // The positions of a part ascend, and so do they in each bucket as placed.
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint64_t hash = hashes[i];
      const std::size_t b = bucket_in_part(hash);
      Filling& bucket = buckets[b];
      part[bucket.next++].position = positions[i];
      const std::uint32_t word_bit = WordBit(hash);
      const std::uint64_t bit = std::uint64_t{1} << ((hash >> (shift_ - 11)) & 63);
      if ((bucket.seen & bit) != 0 && (bucket.words & word_bit) != 0) met[b] = 1;
      bucket.words |= word_bit;
      bucket.seen |= bit;
    }
    // Each bucket now ends where the next one starts. A short bucket need only keep the
    // positions of each word together, which it does as placed when its words all differ, as
    // they mostly do: then each of its words is single. Only a long bucket, or one where two
    // words met on a bit, is looked at word by word; sorting every bucket would cost more than
    // the rest of its way here.
    Head* const heads = heads_.data() + (p << plan.sub_bits);
    std::uint32_t bucket_first = 0;
    for (std::size_t b = 0; b < buckets.size(); ++b) {
      const std::uint32_t bucket_last = buckets[b].next;
      const std::uint32_t from = std::exchange(bucket_first, bucket_last);
      heads[b] = {part_starts[p] + from, buckets[b].words};
      const bool long_bucket = bucket_last - from > kLongBucket;
      if (!long_bucket && met[b] == 0) continue;
      repeats += OrderBucket(part + from, part + bucket_last, long_bucket, max_repeats, items);
    }
  }
  return repeats;
}

// Looks at a bucket word by word: where a word occurs more than once, sorts the bucket by word
// and takes the marks as single from that word's positions. `long_bucket`: sorted whatever
// its words. Returns how many of its words occur more than `max_repeats` times (0: none are
// counted); `items` is room the caller keeps.
std::uint64_t WordIndex::OrderBucket(Entry* first, Entry* last, bool long_bucket,
                                     std::uint64_t max_repeats, std::vector<Item>& items) {
  // The words are read back from the letters: few buckets come here.
  items.clear();
  for (const Entry* e = first; e != last; ++e) items.push_back({WordAt(e->position), e->position});
  bool repeated = long_bucket;
  for (std::size_t x = 0; x < items.size() && !repeated; ++x) {
    for (std::size_t y = x + 1; y < items.size(); ++y) repeated |= items[x].word == items[y].word;
  }
  if (!repeated) return 0;
  SortBucket(items.data(), items.data() + items.size());
  std::uint64_t repeats = 0;
  for (std::size_t k = 0; k < items.size();) {
    std::size_t end = k + 1;
    while (end != items.size() && items[end].word == items[k].word) ++end;
    const std::uint64_t times = end - k;
    if (max_repeats != 0 && times > max_repeats) ++repeats;
    for (; k < end; ++k) {
      const std::uint32_t position = items[k].position;
      first[k].position = position;
      if (times != 1) {
        std::atomic_ref<std::uint64_t>(unique_[position / 64])
            .fetch_and(~(std::uint64_t{1} << (position % 64)), std::memory_order_relaxed);
      }
    }
  }
  return repeats;
}

}  // namespace corview
