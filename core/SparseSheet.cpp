#include "core/SparseSheet.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <new>
#include <thread>
#include <utility>

#include "core/Errors.h"
#include "core/Numbers.h"
#include "core/Os.h"

namespace corview {
namespace {

// Up to this many logged writes are placed one by one with a search each; more are sorted
// and merged with the points in one pass.
constexpr std::size_t kFoldOneByOne = 8;
// Rounds of rows for ForEachPointIn hold about this many points.
constexpr std::size_t kRoundPoints = std::size_t{1} << 20;
// Every logged write and every point costs 12 bytes, and folding the log into earlier points
// takes up to twice the bytes of both (the merged points beside the old ones).
constexpr std::size_t kFoldBytesPerPoint = 2 * sizeof(SparsePoint);

std::uint64_t Key(std::uint32_t column, std::uint32_t row) {
  return std::uint64_t{column} << 32 | row;
}
std::uint64_t Key(const SparsePoint& p) { return Key(p.column, p.row); }
bool ByKey(const SparsePoint& a, const SparsePoint& b) { return Key(a) < Key(b); }

[[noreturn]] void ThrowOutOfMemory(std::size_t points) {
  throw SheetSizeError(
      "Zu wenig Arbeitsspeicher f\xFC"
      "r mehr als " +
      IntToStr(static_cast<std::int64_t>(points)) + " Punkte");
}

// The pixel's value after a logged write.
std::uint32_t Apply(std::uint32_t value, std::uint32_t word) {
  if ((word & 0x80000000) == 0) return word;
  const std::uint32_t colour = word & kWhite;
  return value == kWhite ? colour : (value + colour) & kWhite;
}

// The first index in [from, size) whose key is not below `key`: galloping from `from`, as the
// sought point usually lies close by.
std::size_t LowerBoundFrom(const SparsePoint* points, std::size_t from, std::size_t size,
                           std::uint64_t key) {
  std::size_t step = 1;
  std::size_t low = from;
  std::size_t high = from;
  while (high < size && Key(points[high]) < key) {
    low = high + 1;
    high = std::min(size, high + step);
    step *= 2;
  }
  return static_cast<std::size_t>(
      std::lower_bound(points + low, points + high, key,
                       [](const SparsePoint& p, std::uint64_t k) { return Key(p) < k; }) -
      points);
}

// Sorts points[0, n) by their key's bits below `shift`, the bits above being equal: an
// in-place most-significant-digit radix sort (American flag sort), 11 bits a level, each
// bucket then sorted on the next bits. It needs no second buffer: the first level moves every
// point once, and the buckets below it are small enough for the cache.
template <typename KeyOf>
void FlagSort(SparsePoint* points, std::size_t n, int shift, const KeyOf& key) {
  if (n < 64 || shift == 0) {
    std::sort(points, points + n,
              [&key](const SparsePoint& a, const SparsePoint& b) { return key(a) < key(b); });
    return;
  }
  // Fewer buckets for fewer points, so that a small bucket is not mostly empty counters.
  const int bits = std::min({11, shift, std::max(2, static_cast<int>(std::bit_width(n)) - 4)});
  shift -= bits;
  const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
  const auto digit = [&](const SparsePoint& p) {
    return static_cast<std::size_t>((key(p) >> shift) & mask);
  };
  std::vector<std::size_t> heads(std::size_t{1} << bits, 0);
  for (std::size_t i = 0; i < n; ++i) ++heads[digit(points[i])];
  std::vector<std::size_t> ends(heads.size());
  std::size_t sum = 0;
  for (std::size_t b = 0; b < heads.size(); ++b) {
    sum += std::exchange(heads[b], sum);
    ends[b] = sum;
  }
  const std::vector<std::size_t> starts = heads;
  for (std::size_t b = 0; b < heads.size(); ++b) {
    while (heads[b] < ends[b]) {
      SparsePoint moving = points[heads[b]];
      for (std::size_t d = digit(moving); d != b; d = digit(moving)) {
        std::swap(moving, points[heads[d]++]);
      }
      points[heads[b]++] = moving;
    }
  }
  for (std::size_t b = 0; b < heads.size(); ++b) {
    if (ends[b] - starts[b] > 1) FlagSort(points + starts[b], ends[b] - starts[b], shift, key);
  }
}

// Large logs are sorted in two steps that need little memory beside the log. First each chunk
// of the log is spread by band (the top bits of the keys) through a chunk-sized scratch array
// and copied back, in place. Then each band, gathered from every chunk, is sorted in the cache
// by a least-significant-digit radix sort, folded and appended to the result, and the log's
// pages that every band has left are given back as it goes, so that the result mostly takes the
// pages the log frees. Every step is stable, so the writes to one pixel keep their order; both
// steps run on two threads, the appends in band order. Sorting the whole log in place instead
// moves each point to a random place in the whole array, and a second array as large as the
// log costs as much again in fresh pages: both took longer on 10^8 points.
constexpr std::size_t kSpreadPoints = std::size_t{1} << 16;
// A band holds about this many points (768 KiB, with its scratch copy within the cache).
constexpr std::size_t kBandPoints = std::size_t{1} << 16;
// Bands of more points than this (points crowded into a few columns) leave the log to be sorted
// in place.
constexpr std::size_t kLargestBand = std::size_t{1} << 20;
// 24 MiB of points, the first step's scratch.
constexpr std::size_t kChunkPoints = std::size_t{1} << 21;
// The log's left pages are given back after every this many bands.
constexpr std::size_t kReleaseBands = 16;
// The log is given back in steps of this many bytes.
constexpr std::size_t kPageBytes = 4096;
// Below this many points a second thread costs more than it saves.
constexpr std::size_t kTwoThreadPoints = std::size_t{1} << 20;

class BandLayout {
 public:
  // `columns` and `rows` bound the points' positions; 0 when they are not known.
  BandLayout(const PointArray& points, std::uint32_t columns, std::uint32_t rows) {
    if (columns > 0 && rows > 0) {
      --columns;
      --rows;
    } else {
      for (const SparsePoint& p : points) {
        columns |= p.column;
        rows |= p.row;
      }
    }
    row_bits_ = std::bit_width(rows);
    const int key_bits = row_bits_ + std::bit_width(columns);
    const int band_bits =
        std::min({key_bits, 16, static_cast<int>(std::bit_width(points.Size() / kBandPoints))});
    shift_ = key_bits - band_bits;
    bands_ = std::size_t{1} << band_bits;
  }
  std::size_t Bands() const { return bands_; }
  // Bits of the key below the band's.
  int BandBits() const { return shift_; }
  std::uint64_t Key(const SparsePoint& p) const {
    return std::uint64_t{p.column} << row_bits_ | p.row;
  }
  // Kept in range even for a position outside the bound, which only a caller's fault writes.
  std::size_t Band(const SparsePoint& p) const {
    return std::min(static_cast<std::size_t>(Key(p) >> shift_), bands_ - 1);
  }

 private:
  int row_bits_ = 0;
  int shift_ = 0;
  std::size_t bands_ = 1;
};

// Sorts band[0, n) by the key's low `bits` bits, stably, through `scratch` (room for n);
// `counts` is the digits' counters, kept between calls.
template <typename KeyOf>
void RadixSortBand(SparsePoint* band, std::size_t n, SparsePoint* scratch, int bits,
                   const KeyOf& key, std::vector<std::size_t>& counts) {
  constexpr int kMaxDigitBits = 11;
  const int passes = (bits + kMaxDigitBits - 1) / kMaxDigitBits;
  if (passes == 0 || n < 2) return;
  const int digit_bits = (bits + passes - 1) / passes;
  const std::size_t buckets = std::size_t{1} << digit_bits;
  const std::uint64_t mask = buckets - 1;
  counts.assign(static_cast<std::size_t>(passes) * buckets, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t k = key(band[i]);
    for (int pass = 0; pass < passes; ++pass) {
      ++counts[static_cast<std::size_t>(pass) * buckets + ((k >> (pass * digit_bits)) & mask)];
    }
  }
  SparsePoint* from = band;
  SparsePoint* to = scratch;
  for (int pass = 0; pass < passes; ++pass) {
    std::size_t* count = counts.data() + static_cast<std::size_t>(pass) * buckets;
    const int shift = pass * digit_bits;
    // A digit that all points share moves nothing.
    if (count[(key(from[0]) >> shift) & mask] == n) continue;
    std::size_t sum = 0;
    for (std::size_t b = 0; b < buckets; ++b) sum += std::exchange(count[b], sum);
    for (std::size_t i = 0; i < n; ++i) {
      to[count[(key(from[i]) >> shift) & mask]++] = from[i];
    }
    std::swap(from, to);
  }
  if (from != band) std::memcpy(band, from, n * sizeof(SparsePoint));
}

// Runs work(worker) on the first worker, and on the second on a thread of its own where the
// work is large enough for one and a thread can be had. Exceptions are the caller's.
template <typename Worker, typename Work>
void OnTwoThreads(bool large, Worker (&workers)[2], const Work& work) {
  std::thread second;
  if (large && std::thread::hardware_concurrency() >= 2) {
    try {
      second = std::thread([&] { work(workers[1]); });
    } catch (...) {
      // No second thread to be had: the first does all the work.
    }
  }
  work(workers[0]);
  if (second.joinable()) second.join();
}

// Sorts `log` by (column, row), keeping the order of the writes to one pixel, and lets
// `fold_band(band, size)` shorten each sorted band in place to the size it returns. False when
// the memory for it cannot be had or the points crowd into too few bands; the log then still
// holds the same writes, with those to one pixel in their order.
template <typename FoldBand>
bool SortInBands(PointArray& log, const BandLayout& layout, const FoldBand& fold_band) {
  const std::size_t n = log.Size();
  const std::size_t bands = layout.Bands();
  const std::size_t chunks = (n + kChunkPoints - 1) / kChunkPoints;
  const bool large = n >= kTwoThreadPoints;
  const auto key = [&layout](const SparsePoint& p) { return layout.Key(p); };
  struct Worker {
    std::vector<SparsePoint> scratch;
    std::vector<std::size_t> counts;
  };
  Worker workers[2];
  PointArray result;
  // pieces[c * (bands + 1) + b]: where band b starts in chunk c, from the chunk's start.
  std::vector<std::size_t> pieces;
  std::vector<std::size_t> band_sizes(bands, 0);
  try {
    if (!result.Reserve(n)) return false;
    pieces.resize(chunks * (bands + 1));
    for (Worker& worker : workers) {
      worker.scratch.resize(std::min(n, kChunkPoints));
      worker.counts.reserve(6 << 11);  // the radix sort's counters for 62 bits
      if (!large) break;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }

  std::atomic<std::size_t> next{0};
  OnTwoThreads(large, workers, [&](Worker& worker) {
    for (std::size_t c; (c = next.fetch_add(1)) < chunks;) {
      SparsePoint* chunk = log.Data() + c * kChunkPoints;
      const std::size_t size = std::min(kChunkPoints, n - c * kChunkPoints);
      std::size_t* starts = pieces.data() + c * (bands + 1);
      for (std::size_t i = 0; i < size; ++i) ++starts[layout.Band(chunk[i]) + 1];
      for (std::size_t b = 1; b <= bands; ++b) starts[b] += starts[b - 1];
      SparsePoint* spread = worker.scratch.data();
      for (std::size_t i = 0; i < size; ++i) spread[starts[layout.Band(chunk[i])]++] = chunk[i];
      std::memcpy(chunk, spread, size * sizeof(SparsePoint));
      // The spread moved each band's start to its end.
      std::memmove(starts + 1, starts, bands * sizeof(std::size_t));
      starts[0] = 0;
    }
  });
  std::size_t largest = 0;
  for (std::size_t c = 0; c < chunks; ++c) {
    const std::size_t* starts = pieces.data() + c * (bands + 1);
    for (std::size_t b = 0; b < bands; ++b) band_sizes[b] += starts[b + 1] - starts[b];
  }
  for (const std::size_t size : band_sizes) largest = std::max(largest, size);
  if (largest > kLargestBand) return false;
  try {
    for (Worker& worker : workers) {
      if (worker.scratch.size() < 2 * largest) worker.scratch.resize(2 * largest);
      if (!large) break;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }

  // From here on nothing fails: the log is consumed as the result grows.
  next = 0;
  std::atomic<std::size_t> appended{0};
  std::size_t out = 0;
  std::vector<std::size_t> released(chunks, 0);  // bytes given back from each chunk's start
  OnTwoThreads(large, workers, [&](Worker& worker) {
    for (std::size_t b; (b = next.fetch_add(1)) < bands;) {
      SparsePoint* band = worker.scratch.data();
      std::size_t size = 0;
      for (std::size_t c = 0; c < chunks; ++c) {
        const std::size_t* starts = pieces.data() + c * (bands + 1);
        const std::size_t piece = starts[b + 1] - starts[b];
        std::memcpy(band + size, log.Data() + c * kChunkPoints + starts[b],
                    piece * sizeof(SparsePoint));
        size += piece;
      }
      RadixSortBand(band, size, band + largest, layout.BandBits(), key, worker.counts);
      const std::size_t kept = fold_band(band, size);
      for (std::size_t seen; (seen = appended.load(std::memory_order_acquire)) != b;) {
        appended.wait(seen, std::memory_order_acquire);
      }
      std::memcpy(result.Data() + out, band, kept * sizeof(SparsePoint));
      out += kept;
      if ((b + 1) % kReleaseBands == 0 && b + 1 < bands) {
        for (std::size_t c = 0; c < chunks; ++c) {
          // Whole pages only, so a page that a later band still reads is kept.
          const std::size_t done =
              pieces[c * (bands + 1) + b + 1] * sizeof(SparsePoint) / kPageBytes * kPageBytes;
          auto* from = reinterpret_cast<unsigned char*>(log.Data() + c * kChunkPoints);
          os::DiscardMemory(from + released[c], done - released[c]);
          released[c] = done;
        }
      }
      appended.store(b + 1, std::memory_order_release);
      appended.notify_all();
    }
  });
  log.Release();
  result.Resize(out);
  log = std::move(result);
  return true;
}

// Sorts by (column, row), not keeping the order of equal keys, in place.
void SortByKey(PointArray& points) {
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
  for (const SparsePoint& p : points) {
    columns |= p.column;
    rows |= p.row;
  }
  const int row_bits = std::bit_width(rows);
  const auto key = [row_bits](const SparsePoint& p) {
    return std::uint64_t{p.column} << row_bits | p.row;
  };
  FlagSort(points.Data(), points.Size(), row_bits + std::bit_width(columns), key);
}

}  // namespace

// --- PointArray ---

PointArray::~PointArray() { Release(); }

PointArray::PointArray(const PointArray& other) { *this = other; }

PointArray& PointArray::operator=(const PointArray& other) {
  if (this == &other) return *this;
  Release();
  if (other.size_ > 0) {
    if (!Reserve(other.size_)) ThrowOutOfMemory(other.size_);
    std::memcpy(data_, other.data_, other.size_ * sizeof(SparsePoint));
    size_ = other.size_;
  }
  return *this;
}

PointArray::PointArray(PointArray&& other) noexcept { *this = std::move(other); }

PointArray& PointArray::operator=(PointArray&& other) noexcept {
  if (this == &other) return *this;
  Release();
  data_ = std::exchange(other.data_, nullptr);
  size_ = std::exchange(other.size_, 0);
  capacity_ = std::exchange(other.capacity_, 0);
  mapped_ = std::exchange(other.mapped_, 0);
  return *this;
}

bool PointArray::Reserve(std::size_t count) {
  if (count <= capacity_) return true;
  if (count > SIZE_MAX / sizeof(SparsePoint)) return false;
  const std::size_t bytes = count * sizeof(SparsePoint);
  void* p = data_ == nullptr ? os::MapMemory(bytes) : os::RemapMemory(data_, mapped_, bytes);
  if (p == nullptr) return false;
  data_ = static_cast<SparsePoint*>(p);
  mapped_ = os::MappedSize(bytes);
  capacity_ = mapped_ / sizeof(SparsePoint);
  return true;
}

void PointArray::Release() {
  os::UnmapMemory(data_, mapped_);
  data_ = nullptr;
  size_ = capacity_ = mapped_ = 0;
}

// --- SparseSheet ---

void SparseSheet::GrowLog() {
  if (limit_ == 0) limit_ = std::max<std::size_t>(os::PhysicalMemory() / kFoldBytesPerPoint, 1);
  std::size_t held = points_.Size() + log_.Size();
  if (held >= limit_ && log_.Size() > 0) {
    // Writes to the same pixel, and erased points, take no room once folded in.
    Fold();
    DropWhite();
    held = points_.Size();
  }
  if (held >= limit_) ThrowOutOfMemory(held);
  const std::size_t allowed = log_.Size() + (limit_ - held);
  const std::size_t wanted = std::max<std::size_t>(log_.Size() * 2, 4096);
  if (!log_.Reserve(std::min(wanted, allowed))) ThrowOutOfMemory(held);
  log_room_ = std::min(log_.Capacity(), allowed);
}

void SparseSheet::Fold() const {
  if (log_.Size() == 0) return;
  if (log_.Size() <= kFoldOneByOne) {
    for (const SparsePoint& write : log_) FoldOne(write);
    log_.Truncate(0);
  } else {
    FoldSorted();
  }
  log_ordered_ = false;
  log_room_ = 0;
}

std::size_t SparseSheet::Find(std::uint32_t column, std::uint32_t row) const {
  return static_cast<std::size_t>(
      std::lower_bound(points_.begin(), points_.end(), Key(column, row),
                       [](const SparsePoint& p, std::uint64_t k) { return Key(p) < k; }) -
      points_.begin());
}

void SparseSheet::FoldOne(const SparsePoint& write) const {
  const std::size_t i = Find(write.column, write.row);
  if (i < points_.Size() && points_[i].column == write.column && points_[i].row == write.row) {
    const std::uint32_t before = points_[i].colour;
    const std::uint32_t after = Apply(before, write.colour);
    white_ += (after == kWhite ? 1 : 0) - (before == kWhite ? 1 : 0);
    points_[i].colour = after;
    return;
  }
  const std::uint32_t value = Apply(kWhite, write.colour);
  if (value == kWhite) return;
  if (!points_.Reserve(points_.Size() + 1)) ThrowOutOfMemory(points_.Size());
  points_.Append(SparsePoint{});
  std::memmove(points_.Data() + i + 1, points_.Data() + i,
               (points_.Size() - 1 - i) * sizeof(SparsePoint));
  points_[i] = {write.column, write.row, value};
}

void SparseSheet::FoldSorted() const {
  // The value of the pixel of writes[j] after the writes to it from j on, which end at `next`.
  const auto fold_run = [](const SparsePoint* writes, std::size_t count, std::size_t j,
                           std::uint32_t value, std::size_t& next) {
    const std::uint64_t key = Key(writes[j]);
    for (; j < count && Key(writes[j]) == key; ++j) value = Apply(value, writes[j].colour);
    next = j;
    return value;
  };
  // Folded in place onto a white sheet: a pixel's points never outnumber its writes.
  const auto fold_onto_white = [&fold_run](SparsePoint* writes, std::size_t count) {
    std::size_t out = 0;
    for (std::size_t j = 0; j < count;) {
      const SparsePoint first = writes[j];
      const std::uint32_t value = fold_run(writes, count, j, kWhite, j);
      if (value != kWhite) writes[out++] = {first.column, first.row, value};
    }
    return out;
  };
  const bool onto_white = points_.Size() == 0;
  bool sorted = false;
  if (log_.Size() >= kSpreadPoints) {
    const BandLayout layout(log_, columns_, rows_);
    sorted = onto_white ? SortInBands(log_, layout, fold_onto_white)
                        : SortInBands(log_, layout,
                                      [](const SparsePoint*, std::size_t size) { return size; });
  }
  if (!sorted && log_ordered_) {
    std::stable_sort(log_.begin(), log_.end(), ByKey);
  } else if (!sorted) {
    SortByKey(log_);
  }
  const SparsePoint* writes = log_.Data();
  const std::size_t count = log_.Size();
  if (onto_white) {
    if (!sorted) log_.Truncate(fold_onto_white(log_.Data(), count));
    points_ = std::move(log_);
    white_ = 0;
    return;
  }
  PointArray merged;
  if (!merged.Reserve(points_.Size() + count)) ThrowOutOfMemory(points_.Size() + count);
  std::size_t i = 0;
  for (std::size_t j = 0; j < count;) {
    const std::uint64_t key = Key(writes[j]);
    for (; i < points_.Size() && Key(points_[i]) < key; ++i) {
      if (points_[i].colour != kWhite) merged.Append(points_[i]);
    }
    std::uint32_t value = kWhite;
    if (i < points_.Size() && Key(points_[i]) == key) value = points_[i++].colour;
    const SparsePoint first = writes[j];
    value = fold_run(writes, count, j, value, j);
    if (value != kWhite) merged.Append({first.column, first.row, value});
  }
  for (; i < points_.Size(); ++i) {
    if (points_[i].colour != kWhite) merged.Append(points_[i]);
  }
  points_ = std::move(merged);
  white_ = 0;
  log_.Release();
}

Colour SparseSheet::Pixel(std::uint32_t column, std::uint32_t row) const {
  Fold();
  const std::size_t i = Find(column, row);
  if (i < points_.Size() && points_[i].column == column && points_[i].row == row) {
    return points_[i].colour;
  }
  return kWhite;
}

bool SparseSheet::HasPoints() const { return Count() > 0; }

std::size_t SparseSheet::Count() const {
  Fold();
  return points_.Size() - white_;
}

std::span<SparsePoint> SparseSheet::Points() {
  Fold();
  if (white_ > 0) DropWhite();
  return {points_.Data(), points_.Size()};
}

std::span<const SparsePoint> SparseSheet::Points() const {
  return const_cast<SparseSheet*>(this)->Points();
}

void SparseSheet::DropWhite() {
  Fold();
  const SparsePoint* end = std::remove_if(points_.begin(), points_.end(),
                                          [](const SparsePoint& p) { return p.colour == kWhite; });
  points_.Truncate(static_cast<std::size_t>(end - points_.begin()));
  white_ = 0;
}

void SparseSheet::Adopt(PointArray&& points) {
  Clear();
  points_ = std::move(points);
  SortByKey(points_);
}

void SparseSheet::Crop(std::int32_t width, std::int32_t height) {
  Fold();
  Bound(width, height);
  const auto columns = static_cast<std::uint32_t>(width);
  const auto rows = static_cast<std::uint32_t>(height);
  points_.Truncate(Find(columns, 0));
  const SparsePoint* end =
      std::remove_if(points_.begin(), points_.end(),
                     [rows](const SparsePoint& p) { return p.row >= rows || p.colour == kWhite; });
  points_.Truncate(static_cast<std::size_t>(end - points_.begin()));
  white_ = 0;
}

void SparseSheet::Clear() {
  points_.Release();
  log_.Release();
  white_ = 0;
  log_ordered_ = false;
  log_room_ = 0;
}

bool operator==(const SparseSheet& a, const SparseSheet& b) {
  const std::span<const SparsePoint> x = a.Points();
  const std::span<const SparsePoint> y = b.Points();
  return x.size() == y.size() &&
         std::equal(x.begin(), x.end(), y.begin(), [](const SparsePoint& p, const SparsePoint& q) {
           return p.column == q.column && p.row == q.row && p.colour == q.colour;
         });
}

// --- RowWindows ---

SparseSheet::RowWindows::RowWindows(const SparseSheet& sheet, std::int32_t first_column,
                                    std::int32_t last_column, std::int32_t first_row,
                                    std::int32_t last_row)
    : next_row_(first_row), last_row_(last_row), rows_per_round_(1) {
  const std::span<const SparsePoint> points = sheet.Points();
  points_ = points.data();
  const std::size_t size = points.size();
  if (first_column >= last_column || first_row >= last_row) {
    next_row_ = last_row_;
    return;
  }
  const auto top = static_cast<std::uint32_t>(first_row);
  const auto bottom = static_cast<std::uint32_t>(last_row);
  std::size_t total = 0;
  std::size_t at =
      LowerBoundFrom(points_, 0, size, Key(static_cast<std::uint32_t>(first_column), top));
  while (at < size && points_[at].column < static_cast<std::uint32_t>(last_column)) {
    const std::uint32_t column = points_[at].column;
    if (points_[at].row < top) {
      at = LowerBoundFrom(points_, at, size, Key(column, top));
      continue;
    }
    const std::size_t end = LowerBoundFrom(points_, at, size, Key(column, bottom));
    if (at < end) columns_.push_back({at, end});
    total += end - at;
    at = LowerBoundFrom(points_, end, size, Key(column + 1, top));
  }
  const std::int64_t rows = last_row_ - next_row_;
  rows_per_round_ = total <= kRoundPoints
                        ? rows
                        : std::max<std::int64_t>(1, rows * static_cast<std::int64_t>(kRoundPoints) /
                                                        static_cast<std::int64_t>(total));
}

bool SparseSheet::RowWindows::NextRound(std::vector<SparsePoint>& round) {
  round.clear();
  if (columns_.empty() || next_row_ >= last_row_) return false;
  const std::int64_t round_end = std::min(next_row_ + rows_per_round_, last_row_);
  for (Cursor& cursor : columns_) {
    for (; cursor.at < cursor.end && points_[cursor.at].row < round_end; ++cursor.at) {
      round.push_back(points_[cursor.at]);
    }
  }
  std::erase_if(columns_, [](const Cursor& c) { return c.at == c.end; });
  std::sort(round.begin(), round.end(), [](const SparsePoint& a, const SparsePoint& b) {
    return Key(a.row, a.column) < Key(b.row, b.column);
  });
  next_row_ = round_end;
  return true;
}

}  // namespace corview
