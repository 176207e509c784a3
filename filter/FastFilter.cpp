#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/PointScan.h"
#include "filter/Filter.h"
#include "filter/FilterBands.h"
#include "filter/MaskSweep.h"
#include "filter/SparseFilter.h"
#include "filter/StripePoints.h"

// How the fast filter gets the result of the column-by-column scan from a sweep over rows.
//
// Every test position of step k >= 1 of a point p = (c, r) lies in columns c + k .. c + k + 1
// and rows r - k - 1 .. r - k (forward) or in columns c - k - 1 .. c - k and rows
// r + k .. r + k + 1 (backward): forward runs read only what lies right of and above p,
// backward runs only what lies left of and below it. The column scan reaches p after every
// column left of c is done and before any column right of c is touched, so p's forward run
// reads the untouched sheet and its backward run reads the final state of the points
// below-left of p. p's decision is thus a function of the untouched sheet and of the
// decisions of the points strictly below-left of it, which in turn depend only on points
// further below. A point's pixel changes only when that point itself is decided.
//
// Any order that decides p after every point strictly below-left of it, and before anything
// strictly above-right of it has changed, evaluates the same function with the same inputs,
// and by induction from the bottom row up it gives every point the same decision. Sweeping
// the rows from the bottom up, each from left to right, is such an order, and it reads the
// sheet's memory front to back once while the few rows a run reaches stay in the cache. So
// is the same sweep over bands of columns taken from the left, which keeps the memory beside
// the sheet to a fixed size on a sheet of any width.
//
// The same holds within one row: no run of a point reads its own row, so a row's points can be
// decided in any order, all at once. Where N is small and a band holds few values, the sweep
// does so on bit masks, 64 points at a time (filter/MaskSweep.cpp); the per-point sweeps below
// take the rest, and a band from the row where the masks stop paying on.
//
// A second thread taking alternate rows was tried: it made sparse sheets 1.6 times slower and
// dense ones no faster in strict mode; only dense tolerant sheets gained 1.2 times, at twice
// the processor time. The sweep runs on one thread.
//
// In strict mode the order does not matter at all: a point remains exactly when its whole
// diagonal line of equal pixels in the untouched sheet is at least N long (the points
// below-left on its line are erased only when that line is too short, and then the point
// goes too).
//
// The tolerant sweep remembers run lengths per diagonal. For a point p met earlier on a
// diagonal and a point q of the same value k rows above it on that diagonal, step k + j of p
// tests the very positions of step j of q, and step k of p matches (q is there). So when p's
// forward length exceeds k, q's forward length is p's minus k, exactly when p's was below N,
// and at least N - k otherwise, leaving at most k steps to test. This holds for any k, so the
// memo need only hold the last point whose forward length was worked out.

namespace corview {
namespace {

// A pixel's three bytes as they lie in memory, the first byte lowest.
using Key = std::uint32_t;
constexpr Key kNoKey = 0xFFFFFFFF;  // a value no pixel has

inline Key KeyAt(const std::uint8_t* p) { return Key{p[0]} | Key{p[1]} << 8 | Key{p[2]} << 16; }
inline void Erase(std::uint8_t* p) { p[0] = p[1] = p[2] = 0xFF; }

// Step tests read the pixels they test in one load, with a byte or two of the next pixel
// along the row: callers make sure that pixel lies in the same row.
inline bool OneHolds(const std::uint8_t* p, Key key) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return ((w ^ key) & 0xFFFFFF) == 0;
  } else {
    return KeyAt(p) == key;
  }
}
// Whether either of the two pixels from p holds key.
inline bool PairHolds(const std::uint8_t* p, Key key) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return (((w ^ key) & 0xFFFFFF) == 0) | ((((w >> 24) ^ key) & 0xFFFFFF) == 0);
  } else {
    return (KeyAt(p) == key) | int{KeyAt(p + 3) == key};
  }
}

// The last point on one rising diagonal (column + row) whose forward length was worked out.
// The diagonals through two neighbouring rows of a band of B columns are B + 1 in number, so
// B + 1 entries, shared modulo B + 1, hold all that are still to be looked up; an entry that
// another diagonal took over is told by its `diagonal` and only costs a walk.
struct DiagonalMemo {
  std::int32_t diagonal = -1;
  std::int32_t row = 0;
  Key key = kNoKey;
  std::int32_t forward = 0;  // its forward length, capped at N
};

// The tolerant mode, where a run may stray from the diagonal by a pixel at every step.
class TolerantSweep {
  static constexpr std::size_t kPiece = 128;

 public:
  TolerantSweep(Sheet& sheet, std::int32_t n, std::int32_t band_columns, std::int32_t stripe_rows)
      : data_(sheet.Data()),
        width_(sheet.Width()),
        height_(sheet.Height()),
        stride_(static_cast<std::ptrdiff_t>(sheet.RowBytes())),
        n_(n),
        band_(std::min(width_, band_columns)),
        memo_(static_cast<std::size_t>(band_) + 1),
        points_(sheet, band_, stripe_rows) {}

  // The band [first, last), at most band_columns wide, from row `top` up, each row from the
  // left; the rows below `top` are done. A band depends only on the bands left of it, which
  // are done, and on the untouched ones right of it; within the band the rows below are done
  // and the rows above untouched, as the column order wants.
  void SweepBand(std::int32_t first, std::int32_t last, std::int32_t top) {
    const std::int32_t span = last - first;
    std::fill(memo_.begin(), memo_.begin() + span + 1, DiagonalMemo{});
    points_.Start(first, last);
    // Where a point's first forward step reads, in the rows above it.
    const std::ptrdiff_t step_one = 3 - stride_;
    for (std::int32_t r = top; r >= 0; --r) {
      std::uint8_t* row = data_ + r * stride_;
      // The memo entry of the diagonal through (first, r), and the column where entries wrap.
      const std::int32_t base = r % (span + 1);
      const auto slot = [&](std::int32_t c) {
        const std::int32_t i = base + (c - first);
        return static_cast<std::size_t>(i <= span ? i : i - span - 1);
      };
      // Before any point of the row is decided, what they read first is asked for at once:
      // their own pixels' lines and those of their first forward step, both in the stripe.
      const std::span<const std::int32_t> points = points_.Row(r);
      for (const std::int32_t c : points) {
        const std::uint8_t* p = row + std::ptrdiff_t{c} * 3;
        PrefetchLine(p);
        if (r >= 2) {
          PrefetchLine(p + step_one);
          PrefetchLine(p + step_one - stride_);
        }
      }
      // The points kept by their down-left neighbour (see Decide) are told apart from the rest
      // first, a piece of the row at a time and without a branch on each; then the rest are
      // decided. The neighbour was decided before the point, and erased it would be white; its
      // load ends one byte into column c, inside the row. Deciding each point as it came, with a
      // branch on a test that goes either way (a third of a run's points and all noise are not
      // kept so), the sweep took about a tenth longer.
      const bool row_below = r + 1 < height_;
      for (std::size_t at = 0; at < points.size(); at += kPiece) {
        const std::size_t end = std::min(points.size(), at + kPiece);
        std::int32_t open_columns[kPiece];
        Key open_keys[kPiece];
        std::size_t open = 0;
        for (std::size_t i = at; i < end; ++i) {
          const std::int32_t c = points[i];
          const Key key = KeyAt(row + std::ptrdiff_t{c} * 3);
          open_columns[open] = c;
          open_keys[open] = key;
          // For c = 0 the load reads the end of row r, inside the sheet; the test discards it.
          const bool kept =
              row_below && ((c > 0) & OneHolds(row + stride_ + std::ptrdiff_t{c - 1} * 3, key));
          open += !kept;
        }
        for (std::size_t j = 0; j < open; ++j) {
          const std::int32_t c = open_columns[j];
          if (!Decide(memo_[slot(c)], c, r, open_keys[j])) Erase(row + std::ptrdiff_t{c} * 3);
        }
      }
    }
  }

 private:
  // Returns false when the point (c, r), not kept by its down-left neighbour, is to be erased;
  // its forward length is recorded in its diagonal's memo. The memo starts empty in every band.
  //
  // A point whose down-left neighbour q holds its value and was kept is kept without a run,
  // and SweepBand keeps it without calling this: q's first forward step is the point itself,
  // so the point's forward length is q's less one (or at least N - 1), and its backward steps
  // 2, 3, ... test what q's steps 1, 2, ... tested, below-left of q, which was final when q
  // was decided; its step 1 finds q. So its backward length is at least q's plus one, within
  // a cap one higher, and its combined length at least q's, which reached N. Most points of a
  // run are kept so, and walk nowhere: their forward lengths, which the memo would pass on to
  // the points above, are needed only where a point is not kept so, and the memo's last entry
  // on the diagonal serves that point too. (Working every forward length out, as the sweep
  // once did, took 7 to 14 % longer on a sparse sheet.)
  bool Decide(DiagonalMemo& memo, std::int32_t c, std::int32_t r, Key key) const {
    const std::int32_t diagonal = c + r;
    const bool same = memo.diagonal == diagonal && memo.key == key;
    const std::int32_t forward = ForwardLength(memo, same, c, r, key);
    memo = {diagonal, r, key, forward};
    return forward >= n_ || forward + BackwardLength(c, r, key, n_ - forward + 1) - 1 >= n_;
  }

  std::int32_t ForwardLength(const DiagonalMemo& memo, bool same, std::int32_t c, std::int32_t r,
                             Key key) const {
    std::int32_t known = 1;
    if (same) {
      const std::int32_t k = memo.row - r;
      if (memo.forward > k) {
        if (memo.forward < n_) return memo.forward - k;
        known = n_ - k;
      }
    }
    return Forward(c, r, key, known);
  }

  bool Holds(std::int32_t c, std::int32_t r, Key key) const {
    return static_cast<std::uint32_t>(c) < static_cast<std::uint32_t>(width_) &&
           static_cast<std::uint32_t>(r) < static_cast<std::uint32_t>(height_) &&
           KeyAt(data_ + r * stride_ + std::ptrdiff_t{c} * 3) == key;
  }

  // The forward length of the point (c, r), given that its first `f` - 1 steps match; capped
  // at N. Step f tests (c + f, r - f) and its right, upper and upper right neighbours. Steps
  // whose loads stay inside their rows go without bounds checks.
  std::int32_t Forward(std::int32_t c, std::int32_t r, Key key, std::int32_t f) const {
    const std::uint8_t* seed = data_ + r * stride_ + std::ptrdiff_t{c} * 3;
    const std::ptrdiff_t up = -stride_;
    const std::ptrdiff_t step = 3 + up;
    const std::int32_t inside = std::min(width_ - 3 - c, r - 1);
    for (; f < n_ && f <= inside; ++f) {
      const std::uint8_t* p = seed + f * step;
      // Both pairs are tested, without a branch between them (int: clang would want ||).
      if (!(PairHolds(p, key) | int{PairHolds(p + up, key)})) return f;
    }
    for (; f < n_; ++f) {
      if (Holds(c + f, r - f, key) || Holds(c + f + 1, r - f, key) ||
          Holds(c + f, r - f - 1, key) || Holds(c + f + 1, r - f - 1, key)) {
        continue;
      }
      return f;
    }
    return f;
  }

  // The backward length of the point (c, r) on the sheet as it stands, capped at `limit`.
  // Step b tests (c - b, r + b) and its left, lower and lower left neighbours; their loads
  // end at most at column c - b + 1, inside the row.
  std::int32_t BackwardLength(std::int32_t c, std::int32_t r, Key key, std::int32_t limit) const {
    const std::uint8_t* seed = data_ + r * stride_ + std::ptrdiff_t{c} * 3;
    const std::ptrdiff_t down = stride_;
    const std::ptrdiff_t step = down - 3;
    const std::int32_t inside = std::min(c - 1, height_ - 2 - r);
    std::int32_t b = 1;
    for (; b < limit && b <= inside; ++b) {
      const std::uint8_t* p = seed + b * step;
      if (!(PairHolds(p - 3, key) | int{PairHolds(p - 3 + down, key)})) return b;
    }
    for (; b < limit; ++b) {
      if (Holds(c - b, r + b, key) || Holds(c - b - 1, r + b, key) ||
          Holds(c - b, r + b + 1, key) || Holds(c - b - 1, r + b + 1, key)) {
        continue;
      }
      return b;
    }
    return b;
  }

  std::uint8_t* data_;
  std::int32_t width_;
  std::int32_t height_;
  std::ptrdiff_t stride_;
  std::int32_t n_;
  std::int32_t band_;
  std::vector<DiagonalMemo> memo_;
  StripePoints points_;
};

// Strict mode needs no runs at all: a point goes exactly when the whole line of its value
// through it is shorter than N. Sweeping a band from the bottom row up, each point learns the
// length of its line down-left of it from the point below-left, which the row below recorded;
// when the point above-right does not continue the line, the point is the line's top, the
// length is the line's whole length, and a line shorter than N is erased then, the top and
// the points below it. The points of a line are erased only once its top is met, so until
// then the line below stands as it was. A line that crosses into a band from the band to its
// left is counted on the sheet: its points there are still in place, as its top was not met.
class StrictSweep {
 public:
  StrictSweep(Sheet& sheet, std::int32_t n, std::int32_t band_columns, std::int32_t stripe_rows)
      : data_(sheet.Data()),
        width_(sheet.Width()),
        height_(sheet.Height()),
        stride_(static_cast<std::ptrdiff_t>(sheet.RowBytes())),
        n_(n),
        band_(std::min(width_, band_columns)),
        below_(static_cast<std::size_t>(band_)),
        here_(static_cast<std::size_t>(band_)),
        points_(sheet, band_, stripe_rows) {}

  // The band [first, last), at most band_columns wide, from row `top` up; the rows below
  // `top` are done, and their lines are counted on the sheet.
  void SweepBand(std::int32_t first, std::int32_t last, std::int32_t top) {
    points_.Start(first, last);
    for (std::int32_t r = top; r >= 0; --r) {
      std::uint8_t* row = data_ + r * stride_;
      const bool lengths_below = r < top;
      const bool has_above = r > 0;
      for (const std::int32_t c : points_.Row(r)) {
        std::uint8_t* p = row + std::ptrdiff_t{c} * 3;
        const Key key = KeyAt(p);
        std::int32_t length = 1;  // of the line from p down-left, p counted, capped at N
        if (c > first && lengths_below) {
          if (OneHolds(p + stride_ - 3, key)) {
            length = std::min(n_, below_[static_cast<std::size_t>(c - 1 - first)] + 1);
          }
        } else if (c > 0) {
          length = DownLeftOnSheet(c, r, key);
        }
        here_[static_cast<std::size_t>(c - first)] = length;
        // Loads of four bytes end at most one byte into the next row, inside the sheet.
        const bool continues = has_above && c + 1 < width_ && OneHolds(p - stride_ + 3, key);
        if (!continues && length < n_) EraseLine(p, length);
      }
      std::swap(below_, here_);
    }
  }

 private:
  std::int32_t DownLeftOnSheet(std::int32_t c, std::int32_t r, Key key) const {
    std::int32_t length = 1;
    for (; length < n_ && c - length >= 0 && r + length < height_; ++length) {
      if (KeyAt(data_ + (r + length) * stride_ + std::ptrdiff_t{c - length} * 3) != key) break;
    }
    return length;
  }

  // Erases the line of `length` points whose top is at p.
  void EraseLine(std::uint8_t* p, std::int32_t length) const {
    for (std::int32_t k = 0; k < length; ++k, p += stride_ - 3) Erase(p);
  }

  std::uint8_t* data_;
  std::int32_t width_;
  std::int32_t height_;
  std::ptrdiff_t stride_;
  std::int32_t n_;
  std::int32_t band_;
  std::vector<std::int32_t> below_;  // the lengths recorded at the points of the row below
  std::vector<std::int32_t> here_;   // and of this row, by column in the band
  StripePoints points_;
};

// False when the sweep's memory cannot be had; the sheet is then unchanged. Where N is small
// enough and the sheet not too sparse for them, each band goes to the masks first, and to the
// per-point sweep only from the row where the masks gave up.
template <typename SweepKind>
bool SweepSheet(Sheet& sheet, FilterMode mode, std::int32_t n, std::int32_t band_columns,
                std::int32_t stripe_rows) {
  const bool by_masks = MaskSweep::Pays(mode, n, sheet.Height()) && !MaskSweep::TooSparse(sheet);
  const std::int32_t band = std::min(
      sheet.Width(), by_masks ? std::min(band_columns, MaskSweep::kBandColumns) : band_columns);
  std::unique_ptr<SweepKind> sweep;
  std::unique_ptr<MaskSweep> masks;
  try {
    sweep = std::make_unique<SweepKind>(sheet, n, band, stripe_rows);
    if (by_masks) masks = std::make_unique<MaskSweep>(sheet, mode, n, band);
  } catch (const std::bad_alloc&) {
    if (!sweep) return false;
  }
  for (std::int32_t first = 0; first < sheet.Width(); first += band) {
    const std::int32_t last = std::min(first + band, sheet.Width());
    const std::int32_t top = masks ? masks->SweepBand(first, last) : sheet.Height() - 1;
    if (top >= 0) sweep->SweepBand(first, last, top);
  }
  return true;
}

}  // namespace

void FilterSheet(Sheet& sheet, FilterMode mode, std::int32_t min_length) {
  FilterSheetInBands(sheet, mode, min_length, kFilterBandColumns);
}

void FilterSheetInBands(Sheet& sheet, FilterMode mode, std::int32_t min_length,
                        std::int32_t band_columns, std::int32_t stripe_rows) {
  if (sheet.Empty() || min_length <= 1) return;
  if (!sheet.IsDense()) {
    FilterSparsePoints(sheet.Sparse().Points(), sheet.Width(), sheet.Height(), mode, min_length);
    sheet.Sparse().DropWhite();
    return;
  }
  const std::int32_t band = std::max(band_columns, 1);
  const bool swept = mode == FilterMode::kTolerant
                         ? SweepSheet<TolerantSweep>(sheet, mode, min_length, band, stripe_rows)
                         : SweepSheet<StrictSweep>(sheet, mode, min_length, band, stripe_rows);
  // The step-by-step scan needs no memory of its own.
  if (!swept) FilterSheetReference(sheet, mode, min_length);
}

}  // namespace corview
