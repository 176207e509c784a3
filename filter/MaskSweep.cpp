#include "filter/MaskSweep.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "core/PointScan.h"

// Why a whole row can be decided at once, and how.
//
// Step k >= 1 of a point p = (c, r) tests rows r - k - 1 .. r - k forward and r + k .. r + k + 1
// backward (strict: row r - k, row r + k): never p's own row. Forward runs read the untouched
// sheet above p, backward runs the final state below it (filter/FastFilter.cpp gives the
// argument), so the points of one row do not depend on each other, and a sweep from the bottom
// row up may decide a row in any order, all of it at once.
//
// A run of value v from p: step k forward matches when one of (c + k, r - k),
// (c + k + 1, r - k), (c + k, r - k - 1), (c + k + 1, r - k - 1) holds v. With pairs[y] the mask
// of the columns x where (x, y) or (x + 1, y) holds v, that is bit c + k of
// pairs[r - k] | pairs[r - k - 1]. Step k backward tests (c - k, r + k) and its left, lower and
// lower left neighbours: bit c - k - 1 of pairs[r + k] | pairs[r + k + 1]. Strict steps test one
// pixel: bit c + k of values[r - k], bit c - k of values[r + k]. So for the 64 points of a
// word, forward[a] = the points whose first a - 1 forward steps match is forward[a - 1] ANDed
// with one shifted word, and likewise backward[b]. The run through p reaches N exactly when
// forward length + backward length - 1 >= N, that is when p is in forward[a] and in
// backward[N + 1 - a] for some a; which is what the step-by-step scan finds, whose caps only
// stop it once the answer is known.
//
// Masks of the rows r - N .. r + N are kept, as a ring, for every value met in the band, over
// the band and N + 1 columns either side. A row's masks are taken from the sheet once, N rows
// before the row is decided: its columns in and right of the band are then untouched, its
// columns left of the band final, as the runs want them. When the row is decided, its erased
// points leave its masks, so that the rows above see it final.

namespace corview {
namespace {

// 64 bits of a mask row from bit `at` on; `at` >= 0, and the row has a word to spare past it.
inline std::uint64_t Bits(const std::uint64_t* row, std::int64_t at) {
  const auto shift = static_cast<unsigned>(at & 63);
  const std::uint64_t* word = row + (at >> 6);
  return (word[0] >> shift) | ((word[1] << 1) << (63 - shift));
}

inline void Erase(std::uint8_t* p) { p[0] = p[1] = p[2] = 0xFF; }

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
    for (std::int32_t y = height_ - 1; y > height_ - 1 - n_; --y) {
      if (y >= 0 && !Enter(y)) return height_ - 1;
    }
    for (std::int32_t r = height_ - 1; r >= 0; --r) {
      const std::int32_t entering = r - n_;
      if (entering >= 0) {
        if (!Enter(entering)) return r;
      } else {
        for (std::size_t v = 0; v < count_; ++v) ClearRow(v, entering);
      }
      for (std::size_t v = 0; v < count_; ++v) Decide(v, r);
    }
    return -1;
  }

 private:
  struct Value {
    std::uint32_t key = 0;
    std::vector<std::uint64_t> points;  // the ring of rows: which pixels hold the value
    std::vector<std::uint64_t> pairs;   // tolerant: which pixels or their right neighbours do
  };

  std::uint64_t* Row(std::vector<std::uint64_t>& ring, std::int32_t y) const {
    return ring.data() + static_cast<std::size_t>(static_cast<std::uint32_t>(y) & (ring_ - 1)) *
                             words_;
  }

  void ClearRow(std::size_t v, std::int32_t y) {
    std::fill_n(Row(values_[v].points, y), words_, 0);
    if (tolerant_) std::fill_n(Row(values_[v].pairs, y), words_, 0);
  }

  // Takes row y's masks from the sheet; false when the band holds more values than are kept.
  bool Enter(std::int32_t y) {
    const std::int32_t from = std::max(0, first_ - margin_);
    const std::int32_t to = std::min(width_, last_ + margin_);
    const std::uint8_t* row = data_ + y * stride_;
    const std::int64_t bit = std::int64_t{from} - first_ + margin_;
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
      for (std::size_t v = 0; v < count_; ++v) Pair(v, y);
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
      const std::uint32_t key = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                std::uint32_t{p[2]} << 16;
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
    if (tolerant_) value.pairs.assign(ring_ * words_, 0);
  }

  void Pair(std::size_t v, std::int32_t y) {
    const std::uint64_t* points = Row(values_[v].points, y);
    std::uint64_t* pairs = Row(values_[v].pairs, y);
    for (std::size_t w = 0; w + 1 < words_; ++w) {
      pairs[w] = points[w] | points[w] >> 1 | points[w + 1] << 63;
    }
    pairs[words_ - 1] = points[words_ - 1] | points[words_ - 1] >> 1;
  }

  // The step masks of a word whose first bit is `at`: forward step a, backward step b.
  std::uint64_t Forward(std::size_t v, std::int32_t r, std::int64_t at, std::int32_t a) {
    Value& value = values_[v];
    if (!tolerant_) return Bits(Row(value.points, r - a), at + a);
    return Bits(Row(value.pairs, r - a), at + a) | Bits(Row(value.pairs, r - a - 1), at + a);
  }
  std::uint64_t Backward(std::size_t v, std::int32_t r, std::int64_t at, std::int32_t b) {
    Value& value = values_[v];
    if (!tolerant_) return Bits(Row(value.points, r + b), at - b);
    return Bits(Row(value.pairs, r + b), at - b - 1) |
           Bits(Row(value.pairs, r + b + 1), at - b - 1);
  }

  void Decide(std::size_t v, std::int32_t r) {
    std::uint64_t* points = Row(values_[v].points, r) + margin_ / 64;
    std::uint8_t* row = data_ + r * stride_;
    const std::int32_t tail = (last_ - first_) % 64;
    const std::uint64_t last_word = tail == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << tail) - 1;
    bool erased = false;
    for (std::int32_t w = 0; w < band_words_; ++w) {
      std::uint64_t here = points[w];
      if (w == band_words_ - 1) here &= last_word;
      if (here == 0) continue;
      const std::int64_t at = std::int64_t{margin_} + 64 * std::int64_t{w};
      // forward[a]: the points whose forward length is at least a, for a up to `reached`.
      std::uint64_t forward[kMaxLength + 1];
      forward[1] = here;
      std::int32_t reached = 1;
      for (std::int32_t a = 1; a < n_; ++a) {
        const std::uint64_t next = forward[a] & Forward(v, r, at, a);
        if (next == 0) break;
        forward[a + 1] = next;
        reached = a + 1;
      }
      std::uint64_t keep = reached == n_ ? forward[n_] : 0;
      std::uint64_t backward = here & ~keep;
      for (std::int32_t b = 1; b < n_ && backward != 0; ++b) {
        backward &= Backward(v, r, at, b);
        if (n_ - b <= reached) keep |= backward & forward[n_ - b];
        backward &= ~keep;
      }
      std::uint64_t gone = here & ~keep;
      if (gone == 0) continue;
      points[w] &= ~gone;
      erased = true;
      for (; gone != 0; gone &= gone - 1) {
        const std::int32_t c = first_ + 64 * w + std::countr_zero(gone);
        Erase(row + std::ptrdiff_t{c} * 3);
      }
    }
    if (erased && tolerant_) Pair(v, r);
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

std::int32_t MaskSweep::SweepBand(std::int32_t first, std::int32_t last) {
  return impl_->SweepBand(first, last);
}

}  // namespace corview
