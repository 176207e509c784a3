#include "filter/MaskSweep.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "core/PointScan.h"
#include "filter/FilterBands.h"

// Why a whole row can be decided at once, and how.
//
// Step k >= 1 of a point p = (c, r) tests rows r - k - 1 .. r - k forward and r + k .. r + k + 1
// backward (strict: row r - k, row r + k): never p's own row. Forward runs read the untouched
// sheet above p, backward runs the final state below it (filter/FastFilter.cpp gives the
// argument), so the points of one row do not depend on each other, and a sweep from the bottom
// row up may decide a row in any order, all of it at once.
//
// A run of value v from p: step k forward matches when one of (c + k, r - k),
// (c + k + 1, r - k), (c + k, r - k - 1), (c + k + 1, r - k - 1) holds v, the 2 x 2 block whose
// lower left pixel is (c + k, r - k). Step k backward tests (c - k, r + k) and its left, lower
// and lower left neighbours, the block whose lower left pixel is (c - k - 1, r + k + 1). With
// blocks[y] the mask of the columns x where the block with lower left pixel (x, y) holds v,
// forward step k is bit c + k of blocks[r - k], backward step k bit c - k - 1 of
// blocks[r + k + 1]. Strict steps test one pixel: bit c + k of points[r - k], bit c - k of
// points[r + k]. So for the 64 points of a word, forward[a], the points whose first a - 1
// forward steps match, is forward[a - 1] ANDed with one shifted word, and likewise backward[b].
// The run through p reaches N exactly when forward length + backward length - 1 >= N, that is
// when p is in forward[a] and in backward[N + 1 - a] for some a; which is what the step-by-step
// scan finds, whose caps only stop it once the answer is known.
//
// Masks of the rows r - N .. r + N are kept, as a ring, for every value met in the band, over
// the band and a margin of more than N columns either side. A row's points are taken from the
// sheet once, N rows before the row is decided: its columns in and right of the band are then
// untouched, its columns left of the band final, as the runs want them. When the row is
// decided, its erased points leave its mask. blocks[y] is made from the untouched rows y and
// y - 1 when row y - 1 is taken, for the forward runs of the rows below, and again from the
// final rows once row y - 1 is decided, for the backward runs of the rows above.
//
// Below one point in 32 pixels the per-point sweeps are faster, as the masks cost about the
// same whatever the density: a band whose bottom 16 rows are that sparse goes to them at once,
// and every 256 rows the band counts its points again (in one row of 16, as the baseline
// processor has no instruction for it) and hands its rows above to them when they are.

namespace corview {
namespace {

// 64 bits of a mask row from bit `at` on; `at` >= 0, and the row has a word to spare past it.
inline std::uint64_t Bits(const std::uint64_t* row, std::int64_t at) {
  const auto shift = static_cast<unsigned>(at & 63);
  const std::uint64_t* word = row + (at >> 6);
  return (word[0] >> shift) | ((word[1] << 1) << (63 - shift));
}

inline void Erase(std::uint8_t* p) { p[0] = p[1] = p[2] = 0xFF; }

// The rows a band looks at first, from the bottom, before it makes any mask.
constexpr std::int32_t kFirstLookRows = 16;

// Whether the columns [first, last) of the rows from `top` down hold fewer than one point in 32
// pixels.
bool FewPoints(const std::uint8_t* data, std::ptrdiff_t stride, std::int32_t height,
               std::int32_t first, std::int32_t last, std::int32_t top) {
  std::int64_t points = 0;
  for (std::int32_t y = top; y < height; ++y) {
    ForEachPoint(data + y * stride, first, last, [&](std::int32_t) { ++points; });
  }
  return points * 32 < std::int64_t{height - top} * (last - first);
}

}  // namespace

class MaskSweep::Impl {
 public:
  Impl(Sheet& sheet, FilterMode mode, std::int32_t n, std::int32_t band_columns)
      : data_(sheet.Data()),
        width_(sheet.Width()),
        height_(sheet.Height()),
        stride_(static_cast<std::ptrdiff_t>(sheet.RowBytes())),
        tolerant_(mode == FilterMode::kTolerant),
        n_(n),
        margin_(64 * ((n + 64) / 64)),
        ring_(std::bit_ceil(static_cast<std::uint32_t>(2 * n + 2))),
        words_(static_cast<std::size_t>(2 * margin_ / 64 + (band_columns + 63) / 64 + 2)) {
    values_.reserve(kMaxMarkKeys);
  }

  std::int32_t SweepBand(std::int32_t first, std::int32_t last) {
    first_ = first;
    last_ = last;
    band_words_ = (last - first + 63) / 64;
    count_ = 0;
    if (Sparse(std::max(0, height_ - kFirstLookRows))) return height_ - 1;
    for (std::int32_t y = height_ - 1; y > height_ - 1 - n_; --y) {
      if (y >= 0 && !Enter(y)) return height_ - 1;
    }
    std::int64_t points = 0;  // decided since the last look at the density
    for (std::int32_t r = height_ - 1; r >= 0; --r) {
      const std::int32_t entering = r - n_;
      if (entering >= 0) {
        if (!Enter(entering)) return r;
      } else {
        for (std::size_t v = 0; v < count_; ++v) {
          ClearRow(v, entering);
          if (tolerant_) Block(v, entering + 1);
        }
      }
      const bool count = r % 16 == 0;
      for (std::size_t v = 0; v < count_; ++v) points += Decide(v, r, count);
      if ((height_ - r) % kLookRows == 0) {
        if (points * 32 * 16 < std::int64_t{kLookRows} * (last - first)) return r - 1;
        points = 0;
      }
    }
    return -1;
  }

 private:
  static constexpr std::int32_t kLookRows = 256;

  // Whether the band's rows from `top` down are sparse, counted before any mask is made, so
  // that a sparse band, or one of only a few rows, costs the masks nothing.
  bool Sparse(std::int32_t top) const {
    return FewPoints(data_, stride_, height_, first_, last_, top);
  }

  struct Value {
    std::uint32_t key = 0;
    std::vector<std::uint64_t> points;  // the ring of rows: which pixels hold the value
    std::vector<std::uint64_t> blocks;  // tolerant: the 2 x 2 blocks that hold it
  };

  std::uint64_t* Row(std::vector<std::uint64_t>& ring, std::int32_t y) const {
    return ring.data() +
           static_cast<std::size_t>(static_cast<std::uint32_t>(y) & (ring_ - 1)) * words_;
  }

  void ClearRow(std::size_t v, std::int32_t y) {
    std::fill_n(Row(values_[v].points, y), words_, 0);
    if (tolerant_) std::fill_n(Row(values_[v].blocks, y), words_, 0);
  }

  // Takes row y's masks from the sheet; false when the band holds more values than are kept.
  bool Enter(std::int32_t y) {
    const std::int32_t from = std::max(0, first_ - margin_);
    const std::int32_t to = std::min(width_, last_ + margin_);
    const std::uint8_t* row = data_ + y * stride_;
    const std::int64_t bit = std::int64_t{from} - first_ + margin_;
    // The sweep reads the sheet only here, a row at a time going up, where the processor's own
    // prefetching does not look: the next row is fetched while this one is marked.
    if (y > 0) {
      const std::uint8_t* next = row - stride_;
      for (std::ptrdiff_t at = std::ptrdiff_t{from} * 3; at < std::ptrdiff_t{to} * 3; at += 64) {
        PrefetchLine(next + at);
      }
    }
    for (;;) {
      std::uint32_t keys[kMaxMarkKeys];
      std::uint64_t* masks[kMaxMarkKeys];
      for (std::size_t v = 0; v < count_; ++v) {
        std::fill_n(Row(values_[v].points, y), words_, 0);
        keys[v] = values_[v].key;
        masks[v] = Row(values_[v].points, y);
      }
      if (MarkValues(row, from, to, keys, count_, masks, bit)) break;
      try {
        if (!AddValuesOf(row, from, to, keys)) return false;
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
    if (tolerant_) {
      for (std::size_t v = 0; v < count_; ++v) Block(v, y + 1);
    }
    return true;
  }

  // Adds the values of the row's points that are not kept yet; false when there are too many.
  bool AddValuesOf(const std::uint8_t* row, std::int32_t from, std::int32_t to,
                   const std::uint32_t* keys) {
    const std::size_t known = count_;
    bool room = true;
    ForEachPoint(row, from, to, [&](std::int32_t c) {
      const std::uint8_t* p = row + std::ptrdiff_t{c} * 3;
      const std::uint32_t key =
          std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
      if (std::find(keys, keys + known, key) != keys + known) return;
      for (std::size_t v = known; v < count_; ++v) {
        if (values_[v].key == key) return;
      }
      if (count_ == kMaxMarkKeys) {
        room = false;
        return;
      }
      AddValue(key);
    });
    return room;
  }

  // A value first met in this band: none of the rows in the ring holds it.
  void AddValue(std::uint32_t key) {
    if (count_ == values_.size()) values_.emplace_back();
    Value& value = values_[count_++];
    value.key = key;
    value.points.assign(ring_ * words_, 0);
    if (tolerant_) value.blocks.assign(ring_ * words_, 0);
  }

  // blocks[y] from the points of rows y and y - 1 as they stand.
  void Block(std::size_t v, std::int32_t y) {
    const std::uint64_t* lower = Row(values_[v].points, y);
    const std::uint64_t* upper = Row(values_[v].points, y - 1);
    std::uint64_t* blocks = Row(values_[v].blocks, y);
    for (std::size_t w = 0; w + 1 < words_; ++w) {
      const std::uint64_t both = lower[w] | upper[w];
      blocks[w] = both | both >> 1 | (lower[w + 1] | upper[w + 1]) << 63;
    }
    const std::uint64_t both = lower[words_ - 1] | upper[words_ - 1];
    blocks[words_ - 1] = both | both >> 1;
  }

  // The per-point strict sweep erases a short line only at its top, so the points of one that
  // leaves its band to the right wait for it in place. A line too short is erased whole: its
  // points down-left of (first, r) that are still there go with the point at the band's edge.
  // Their marks left of the band may stay: the runs that would meet them stop at that point.
  void EraseLineLeftOfBand(std::int32_t r, std::uint32_t key) {
    for (std::int32_t c = first_ - 1, y = r + 1; c >= 0 && y < height_; --c, ++y) {
      std::uint8_t* p = data_ + y * stride_ + std::ptrdiff_t{c} * 3;
      if ((std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16) != key) {
        return;
      }
      Erase(p);
    }
  }

  // Decides the points of value v in row r; returns how many there were when `count` is set.
  std::int64_t Decide(std::size_t v, std::int32_t r, bool count) {
    Value& value = values_[v];
    std::uint64_t* points = Row(value.points, r) + margin_ / 64;
    std::uint8_t* row = data_ + r * stride_;
    // The mask rows of forward step a and backward step b, and how far each is shifted.
    std::vector<std::uint64_t>& steps = tolerant_ ? value.blocks : value.points;
    const std::int32_t out = tolerant_ ? 1 : 0;
    const std::uint64_t* ahead[kMaxLength];
    const std::uint64_t* behind[kMaxLength];
    for (std::int32_t k = 1; k < n_; ++k) {
      ahead[k] = Row(steps, r - k);
      behind[k] = Row(steps, r + k + out);
    }
    const std::int32_t tail = (last_ - first_) % 64;
    const std::uint64_t last_word = tail == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << tail) - 1;
    std::int64_t found = 0;
    for (std::int32_t w = 0; w < band_words_; ++w) {
      std::uint64_t here = points[w];
      if (w == band_words_ - 1) here &= last_word;
      if (here == 0) continue;
      if (count) found += std::popcount(here);
      const std::int64_t at = std::int64_t{margin_} + 64 * std::int64_t{w};
      // forward[a]: the points whose forward length is at least a, for a up to `reached`.
      std::uint64_t forward[kMaxLength + 1];
      forward[1] = here;
      std::int32_t reached = 1;
      for (std::int32_t a = 1; a < n_; ++a) {
        const std::uint64_t next = forward[a] & Bits(ahead[a], at + a);
        if (next == 0) break;
        forward[a + 1] = next;
        reached = a + 1;
      }
      std::uint64_t keep = reached == n_ ? forward[n_] : 0;
      std::uint64_t backward = here & ~keep;
      for (std::int32_t b = 1; b < n_ && backward != 0; ++b) {
        backward &= Bits(behind[b], at - b - out);
        if (n_ - b <= reached) keep |= backward & forward[n_ - b];
        backward &= ~keep;
      }
      std::uint64_t gone = here & ~keep;
      if (gone == 0) continue;
      if (w == 0 && (gone & 1) != 0 && !tolerant_) EraseLineLeftOfBand(r, value.key);
      points[w] &= ~gone;
      for (; gone != 0; gone &= gone - 1) {
        const std::int32_t c = first_ + 64 * w + std::countr_zero(gone);
        Erase(row + std::ptrdiff_t{c} * 3);
      }
    }
    if (tolerant_) Block(v, r + 1);
    return found;
  }

  std::uint8_t* data_;
  std::int32_t width_;
  std::int32_t height_;
  std::ptrdiff_t stride_;
  bool tolerant_;
  std::int32_t n_;
  std::int32_t margin_;  // columns of masks either side of the band, a multiple of 64, > N
  std::uint32_t ring_;   // rows of masks kept, a power of two > 2 N + 1
  std::size_t words_;    // words of one mask row
  std::vector<Value> values_;
  std::size_t count_ = 0;  // values met in the band so far, the first of values_
  std::int32_t first_ = 0;
  std::int32_t last_ = 0;
  std::int32_t band_words_ = 0;
};

MaskSweep::MaskSweep(Sheet& sheet, FilterMode mode, std::int32_t min_length,
                     std::int32_t band_columns)
    : impl_(std::make_unique<Impl>(sheet, mode, min_length, band_columns)) {}

MaskSweep::~MaskSweep() = default;

bool MaskSweep::TooSparse(const Sheet& sheet) {
  return FewPoints(sheet.Data(), static_cast<std::ptrdiff_t>(sheet.RowBytes()), sheet.Height(), 0,
                   sheet.Width(), std::max(0, sheet.Height() - kFirstLookRows));
}

std::int32_t MaskSweep::SweepBand(std::int32_t first, std::int32_t last) {
  return impl_->SweepBand(first, last);
}

}  // namespace corview
