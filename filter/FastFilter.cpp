#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "core/PointScan.h"
#include "filter/Filter.h"
#include "filter/SparseFilter.h"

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
// is a sweep in which two threads take alternate rows, the thread on row r never passing the
// column that the thread on row r + 1 has finished: what lies below-left of the point it is
// at is decided, and what the other thread has changed lies below or left of it.
//
// In strict mode the order does not matter at all: a point remains exactly when its whole
// diagonal line of equal pixels in the untouched sheet is at least N long (the points
// below-left on its line are erased only when that line is too short, and then the point
// goes too).
//
// Run lengths are remembered per diagonal. For the last point p met on a diagonal and a point
// q of the same value k rows above it on that diagonal, step k + j of p tests the very
// positions of step j of q, and step k of p matches (q is there). So when p's forward length
// exceeds k, q's forward length is p's minus k, exactly when p's was below N, and at least
// N - k otherwise, leaving at most k steps to test. Strict mode also carries the length of the
// line down-left of each point, so no point reads its lower neighbours at all.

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

// The last point met on one rising diagonal (column + row). The diagonals through two
// neighbouring rows are W + 1 in number, so W + 1 entries, shared modulo W + 1, hold all that
// are still to be looked up.
struct DiagonalMemo {
  std::int32_t diagonal = -1;
  std::int32_t row = 0;
  Key key = kNoKey;
  std::int32_t forward = 0;    // its forward length, capped at N
  std::int32_t down_left = 0;  // strict: the length of its line down-left of it, capped at N
};

// How far a thread has got: rows counted from the bottom times W, plus the columns done in
// the row it is on. On a cache line of its own.
struct alignas(64) Progress {
  std::atomic<std::int64_t> done{0};
};

template <bool kTolerant>
class Sweep {
 public:
  Sweep(Sheet& sheet, std::int32_t n)
      : data_(sheet.Data()),
        width_(sheet.Width()),
        height_(sheet.Height()),
        stride_(static_cast<std::ptrdiff_t>(sheet.RowBytes())),
        n_(n),
        memo_(static_cast<std::size_t>(sheet.Width()) + 1),
        points_{std::vector<std::int32_t>(static_cast<std::size_t>(sheet.Width())),
                std::vector<std::int32_t>(static_cast<std::size_t>(sheet.Width()))} {}

  // Decides the rows lane, lane + lanes, ... counted from the bottom. With two lanes, each
  // waits for the other to be done with the row below up to one column past its own piece.
  void Run(int lane, int lanes) {
    Progress& mine = progress_[lane];
    const Progress& other = progress_[1 - lane];
    std::vector<std::int32_t>& points = points_[static_cast<std::size_t>(lane)];
    for (std::int32_t from_bottom = lane; from_bottom < height_; from_bottom += lanes) {
      const std::int32_t r = height_ - 1 - from_bottom;
      const std::int64_t row_start = std::int64_t{from_bottom} * width_;
      std::uint8_t* row = data_ + r * stride_;
      // The memo entry of the diagonal through (0, r), and the column where entries wrap.
      const std::int32_t base = r % (width_ + 1);
      const auto slot = [&](std::int32_t c) {
        return static_cast<std::size_t>(base + c <= width_ ? base + c : base + c - width_ - 1);
      };
      // The row's points first, so that their memo entries, which the sweep's stream of rows
      // keeps pushing out of the cache on a sparse sheet, are all on their way at once.
      std::size_t count = 0;
      ForEachPoint(row, 0, width_, [&](std::int32_t c) { points[count++] = c; });
      for (std::size_t i = 0; i < count; ++i) Prefetch(&memo_[slot(points[i])]);
      std::size_t next = 0;
      for (std::int32_t c = 0; c < width_; c += kPiece) {
        const std::int32_t piece_end = std::min(c + kPiece, width_);
        if (lanes == 2 && from_bottom > 0) {
          const std::int64_t needed = row_start - width_ + std::min(piece_end + 1, width_);
          for (int spins = 0; other.done.load(std::memory_order_acquire) < needed; ++spins) {
            if (spins >= 64) std::this_thread::yield();
          }
        }
        PrefetchAbove(r, c);
        for (; next < count && points[next] < piece_end; ++next) {
          const std::int32_t column = points[next];
          std::uint8_t* p = row + std::ptrdiff_t{column} * 3;
          if (!Decide(memo_[slot(column)], column, r, KeyAt(p))) Erase(p);
        }
        mine.done.store(row_start + piece_end, std::memory_order_release);
      }
    }
  }

 private:
  static constexpr std::int32_t kPiece = 160;  // pixels

  // The forward runs of a row read the rows just above it and, when they continue a known
  // run, the rows N - 1 and N above. Fetching those rows a little ahead of the sweep, while
  // it is still below them, keeps the runs from waiting on memory; each row is fetched about
  // once, as the sweep's own reads are.
  void PrefetchAbove(std::int32_t r, std::int32_t column) const {
    const std::ptrdiff_t first = column == 0 ? 0 : (std::ptrdiff_t{column} + kPiece) * 3;
    const std::ptrdiff_t last = std::min((std::ptrdiff_t{column} + 2 * kPiece) * 3, stride_);
    for (const std::int32_t above : {r - 2, r - n_ - 1}) {
      if (above < 0) continue;
      const std::uint8_t* row = data_ + above * stride_;
      for (std::ptrdiff_t offset = first; offset < last; offset += 64) Prefetch(row + offset);
    }
  }

  static void Prefetch(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
    asm volatile("" : : "r"(p));  // or the optimiser drops loops of prefetches as idle
#else
    (void)p;
#endif
  }

  // Records the point (c, r) in its diagonal's memo; returns false when it is to be erased.
  bool Decide(DiagonalMemo& memo, std::int32_t c, std::int32_t r, Key key) const {
    const std::int32_t diagonal = c + r;
    const bool same = memo.diagonal == diagonal && memo.key == key;
    bool keep = true;
    std::int32_t forward = 0;  // 0: not worked out
    std::int32_t down_left = 0;
    if constexpr (kTolerant) {
      forward = ForwardLength(memo, same, c, r, key);
      if (forward < n_) keep = forward + (BackwardLength(c, r, key, n_ - forward + 1) - 1) >= n_;
    } else {
      down_left = same && memo.row == r + 1 ? std::min(n_, memo.down_left + 1) : 1;
      if (down_left < n_) {
        forward = ForwardLength(memo, same, c, r, key);
        keep = forward + (down_left - 1) >= n_;
      }
    }
    memo = {diagonal, r, key, forward, down_left};
    return keep;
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
  // at N. Step f tests (c + f, r - f), under tolerance also its right, upper and upper right
  // neighbours. Steps whose loads stay inside their rows go without bounds checks.
  std::int32_t Forward(std::int32_t c, std::int32_t r, Key key, std::int32_t f) const {
    const std::uint8_t* seed = data_ + r * stride_ + std::ptrdiff_t{c} * 3;
    const std::ptrdiff_t up = -stride_;
    const std::ptrdiff_t step = 3 + up;
    const std::int32_t inside = kTolerant ? std::min(width_ - 3 - c, r - 1)  //
                                          : std::min(width_ - 2 - c, r);
    for (; f < n_ && f <= inside; ++f) {
      const std::uint8_t* p = seed + f * step;
      // Both pairs are tested, without a branch between them (int: clang would want ||).
      const bool match =
          kTolerant ? PairHolds(p, key) | int{PairHolds(p + up, key)} : OneHolds(p, key);
      if (!match) return f;
    }
    for (; f < n_; ++f) {
      if (Holds(c + f, r - f, key)) continue;
      if (kTolerant && (Holds(c + f + 1, r - f, key) || Holds(c + f, r - f - 1, key) ||
                        Holds(c + f + 1, r - f - 1, key))) {
        continue;
      }
      return f;
    }
    return f;
  }

  // The backward length of the point (c, r) on the sheet as it stands, capped at `limit`.
  // Step b tests (c - b, r + b), under tolerance also its left, lower and lower left
  // neighbours; their loads end at most at column c - b + 1, inside the row.
  std::int32_t BackwardLength(std::int32_t c, std::int32_t r, Key key, std::int32_t limit) const {
    const std::uint8_t* seed = data_ + r * stride_ + std::ptrdiff_t{c} * 3;
    const std::ptrdiff_t down = stride_;
    const std::ptrdiff_t step = down - 3;
    const std::int32_t inside = kTolerant ? std::min(c - 1, height_ - 2 - r)  //
                                          : std::min(c, height_ - 1 - r);
    std::int32_t b = 1;
    for (; b < limit && b <= inside; ++b) {
      const std::uint8_t* p = seed + b * step;
      const bool match =
          kTolerant ? PairHolds(p - 3, key) | int{PairHolds(p - 3 + down, key)} : OneHolds(p, key);
      if (!match) return b;
    }
    for (; b < limit; ++b) {
      if (Holds(c - b, r + b, key)) continue;
      if (kTolerant && (Holds(c - b - 1, r + b, key) || Holds(c - b, r + b + 1, key) ||
                        Holds(c - b - 1, r + b + 1, key))) {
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
  std::vector<DiagonalMemo> memo_;
  std::vector<std::int32_t> points_[2];  // per lane: the columns of the points in its row
  Progress progress_[2];
};

// Below this many pixels a second thread costs more than it saves.
constexpr std::int64_t kTwoThreadPixels = std::int64_t{1} << 20;

// False when the memo and the lists of a row's points do not fit in memory (a sheet of a few rows
// and a vast width); the sheet is then unchanged.
template <bool kTolerant>
bool SweepSheet(Sheet& sheet, std::int32_t n) {
  std::unique_ptr<Sweep<kTolerant>> sweep;
  try {
    sweep = std::make_unique<Sweep<kTolerant>>(sheet, n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (std::int64_t{sheet.Width()} * sheet.Height() >= kTwoThreadPixels && sheet.Height() >= 2 &&
      std::thread::hardware_concurrency() >= 2) {
    std::thread second;
    try {
      second = std::thread([&sweep] { sweep->Run(1, 2); });
    } catch (const std::exception&) {
      // No second thread to be had: one does it all.
    }
    if (second.joinable()) {
      sweep->Run(0, 2);
      second.join();
      return true;
    }
  }
  sweep->Run(0, 1);
  return true;
}

}  // namespace

void FilterSheet(Sheet& sheet, FilterMode mode, std::int32_t min_length) {
  if (sheet.Empty() || min_length <= 1) return;
  if (!sheet.IsDense()) {
    FilterSparsePoints(sheet.Sparse().Points(), sheet.Width(), sheet.Height(), mode, min_length);
    sheet.Sparse().DropWhite();
    return;
  }
  const bool swept = mode == FilterMode::kTolerant ? SweepSheet<true>(sheet, min_length)
                                                   : SweepSheet<false>(sheet, min_length);
  // The step-by-step scan needs no memory of its own.
  if (!swept) FilterSheetReference(sheet, mode, min_length);
}

}  // namespace corview
