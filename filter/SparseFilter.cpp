#include "filter/SparseFilter.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <thread>
#include <vector>

#include "core/Colour.h"

// Why a walk over the points gives the column scan's result on the same sheet in one buffer.
//
// The scan visits the pixels column by column, each column from the top, and does nothing at a
// white pixel. The points are sorted in exactly that order, so taking them one by one seeds the
// same runs in the same order, and each seed's decision depends only on the answers of its step
// tests: does position (x, y) hold the seed's value now? Only a listed point can: a position that
// is not listed is white, a position outside the grid reads the outside value, and neither equals
// a seed, which is a point's value. An erasure turns the point's colour white here as it turns
// the pixel white there, at the same moment of the walk. So every test is answered from the
// points as they stand, the answers are the scan's, and so are the decisions. What follows only
// finds those answers faster.
//
// Finding a position. Every test position (x, y) of any step of the point (c, r) lies within one
// of the point's diagonal: x + y is c + r - 1, c + r or c + r + 1. While the walk goes down
// column c, c + r grows, and with it the rows it can ask of any one column x: one cursor per
// column within kReach of c, set at the first point at or below row c + r - x - 1, only ever
// moves down its column, so a column is passed once per column of the walk that asks of it, and
// a test looks at the one to three points from the cursor on. The columns near c are found by
// column modulo kSlots, tagged with the column itself, filled by a frontier that moves once along
// the points; positions further away (only runs longer than kReach need them) by binary search.
//
// Remembered runs. The last point q met on each rising diagonal is kept with its lengths, in a
// table indexed by the diagonal modulo its size and tagged with the whole diagonal: a shared
// entry loses a memo, never gives a wrong one. The walk meets a diagonal's points from the lower
// left, so q = (c - k, r + k) lies on the diagonal of p = (c, r), k columns left of it; it helps
// only when it has p's value.
// - Forward: step k + j of q tests the very positions of step j of p, on the sheet as it was
//   (forward runs read only columns the walk has yet to reach), and step k of q matches, p being
//   there. So when q's forward length f(q) exceeds k, f(p) is f(q) - k if f(q) < N, and at least
//   N - k otherwise, leaving at most k steps to test.
// - Backward (tolerant): step k + j of p tests the very positions of step j of q (j >= 1), all in
//   columns left of c - k, which the walk had finished before it met q and has not changed since.
//   So once p's own steps 1 .. k match, p's run goes on as q's did: where q's stopped at a failed
//   step b(q) below its cap, p's stops at step k + b(q) or at its own cap before that; where q's
//   reached its cap N - f(q) + 1, so does p's, since f(q) <= k + f(p) (equal when f(q) > k and
//   f(q) < N, by the forward rule).
// - Strict: the order of the walk does not matter at all. A point stays exactly when its whole
//   line of equal pixels along the diagonal is at least N long: the points on it down-left of p
//   are erased only when that line is too short, and then p goes too. So the length of the line
//   down-left of p is carried from q when q is p's neighbour (k = 1) with p's value; when the
//   entry is q's but q is not that neighbour, p's down-left neighbour is not a point, and the
//   length is 1; only a lost entry makes p measure it with a backward run on the sheet as it
//   stands, which a point erased on its line makes too short, rightly, since p's line then is.
//
// Two threads (FilterSparsePointsInBands only; FilterSparsePoints walks on one, as the two
// walks go column by column in lockstep and the waiting one spins whenever the other is off its
// core: on a shared machine they took more processor time than one walk, and on large sheets
// more wall time too).
// p's decision depends on the sheet as it was right of c and on the decisions of
// the points in columns left of c below p (its backward run reads only rows below it); it
// changes only p. So a lower band of rows, walked column by column on its own, reads only its
// own points' decisions, and the sheet right of its column as it was; the upper band, walked
// the same way, needs the lower band's decisions in the columns left of its own. The upper walk
// enters column x only once the lower one is done with every column left of x: then all it
// reads of the lower band is final, and the lower walk, reading only columns right of its own,
// never sees a point the upper walk has erased. Each walk keeps its own memos, which hold only
// points of its own band; as a band is a range of rows, q and p in one band have p's
// down-left neighbour between them, in the band too.
//
// Memory beyond the points, per walk: kSlots column slots, 2 * kReach + 1 cursors and a memo
// table of at most kMaxMemo entries, sized by the points per column (see MemoSize), so that it
// stays in the cache however many diagonals the grid has.

namespace corview {
namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;  // no column, no diagonal (both stay below it)
constexpr std::int64_t kReach = 120;         // columns either side of the walk with a cursor
constexpr std::size_t kSlots = 256;          // more than 2 * kReach + 1, a power of two
constexpr std::size_t kMinMemo = 64;
constexpr std::size_t kMaxMemo = std::size_t{1} << 18;  // 5 MiB
constexpr std::uint64_t kMemoPerColumnPoint = 32;

// How far the walk of the lower band has got: every column below the value is done.
using Progress = std::atomic<std::int64_t>;
constexpr std::int64_t kAllDone = std::int64_t{1} << 40;

// The upper band's walk waits here for the lower one; a short spin first, as the lower walk is
// usually a column or so ahead.
void WaitUntil(const Progress& done, std::int64_t column) {
  for (int spins = 0; done.load(std::memory_order_acquire) < column; ++spins) {
    if (spins >= 64) std::this_thread::yield();
  }
}

// The last point met on one rising diagonal (column + row).
struct Memo {
  std::uint32_t diagonal = kNone;
  std::uint32_t column = 0;
  std::uint32_t colour = 0;
  std::int32_t forward = 0;  // its forward length capped at N; 0: not worked out
  // Strict: the length of its line down-left of it, itself counted, capped at N.
  // Tolerant: its backward length as its run found it, capped; 0: not worked out.
  std::int32_t back = 0;
};

// A column within reach of the walk: where its points lie.
struct ColumnSlot {
  std::uint32_t column = kNone;
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The place in one column within reach at which the walk, in column for_column, has got.
struct Cursor {
  std::uint32_t for_column = kNone;
  const SparsePoint* at = nullptr;
  const SparsePoint* end = nullptr;
};

// Enough entries that the diagonals met within a few columns of the walk rarely share one:
// a memo only ever serves a point a few columns on (the next point of a run is usually one
// column on), so the table follows the points per column, not the grid, and stays in the
// cache. Never more than the grid has diagonals or four per point.
std::size_t MemoSize(std::span<const SparsePoint> points, std::int32_t width, std::int32_t height) {
  const std::uint64_t diagonals = std::uint64_t(width) + std::uint64_t(height);
  const std::uint64_t columns = std::uint64_t{points.back().column} - points.front().column + 1;
  const std::uint64_t per_column = points.size() / columns + 1;
  const std::uint64_t wanted = std::min<std::uint64_t>(
      {diagonals, std::uint64_t(points.size()) * 4, per_column * kMemoPerColumnPoint});
  return std::clamp<std::size_t>(std::bit_ceil(std::max<std::uint64_t>(wanted, 1)), kMinMemo,
                                 kMaxMemo);
}

template <bool kTolerant>
class Walk {
 public:
  Walk(std::span<SparsePoint> points, std::int32_t width, std::int32_t height, std::int32_t n)
      : points_(points),
        width_(width),
        height_(height),
        n_(n),
        slots_(kSlots),
        cursors_(2 * kReach + 1),
        memo_(MemoSize(points, width, height)),
        memo_mask_(memo_.size() - 1) {}

  // Decides every point, column by column.
  void Run() {
    for (SparsePoint& p : points_) Visit(p);
  }

  // Decides the points in the rows [first_row, end_row), column by column. The walk of the
  // lower band tells how far it has got through `done` (every column below the value is
  // finished); the walk of the upper band waits on `wait_for` until the lower one is past the
  // column before its own.
  void RunBand(std::int64_t first_row, std::int64_t end_row, Progress* done,
               const Progress* wait_for) {
    std::int64_t column = -1;
    for (SparsePoint& p : points_) {
      if (p.column != column) {
        column = p.column;
        if (done != nullptr) done->store(column, std::memory_order_release);
        if (wait_for != nullptr) WaitUntil(*wait_for, column);
      }
      if (p.row >= first_row && p.row < end_row) Visit(p);
    }
    if (done != nullptr) done->store(kAllDone, std::memory_order_release);
  }

 private:
  [[gnu::always_inline]] void Visit(SparsePoint& p) {
    if (p.colour == kWhite) return;
    column_ = p.column;
    row_ = p.row;
    diagonal_ = std::int64_t{p.column} + p.row;
    colour_ = p.colour;
    if (!Decide()) p.colour = kWhite;
  }

  // Records the point in its diagonal's memo; false when it is to be erased.
  bool Decide() {
    Memo& memo = memo_[static_cast<std::size_t>(diagonal_) & memo_mask_];
    const bool known = memo.diagonal == static_cast<std::uint32_t>(diagonal_);
    const bool same = known && memo.colour == colour_;
    const std::int64_t k = column_ - std::int64_t{memo.column};
    bool keep = true;
    std::int64_t forward = 0;
    std::int64_t back = 0;
    if constexpr (kTolerant) {
      forward = ForwardLength(memo, same, k);
      if (forward < n_) {
        back = BackwardLength(memo, same, k, n_ - forward + 1);
        keep = forward + back - 1 >= n_;
      }
    } else {
      if (same && k == 1) {
        back = std::min<std::int64_t>(n_, std::int64_t{memo.back} + 1);
      } else if (known) {
        back = 1;
      } else {
        back = Backward(1, n_);
      }
      if (back < n_) {
        forward = ForwardLength(memo, same, k);
        keep = forward + back - 1 >= n_;
      }
    }
    memo = {static_cast<std::uint32_t>(diagonal_), static_cast<std::uint32_t>(column_), colour_,
            static_cast<std::int32_t>(forward), static_cast<std::int32_t>(back)};
    return keep;
  }

  std::int64_t ForwardLength(const Memo& memo, bool same, std::int64_t k) {
    std::int64_t known = 1;
    if (same && memo.forward > k) {
      if (memo.forward < n_) return memo.forward - k;
      known = n_ - k;
    }
    return Forward(known);
  }

  std::int64_t BackwardLength(const Memo& memo, bool same, std::int64_t k, std::int64_t limit) {
    if (!same || memo.back == 0 || k >= limit) return Backward(1, limit);
    const std::int64_t b = Backward(1, k + 1);
    if (b <= k) return b;
    // q's run stopped at a failed step below its cap, or reached its cap, and then so does p's:
    // f(q) <= k + f(p), so k + cap(q) >= cap(p).
    const std::int64_t cap = n_ - std::int64_t{memo.forward} + 1;
    return memo.back < cap ? std::min(k + memo.back, limit) : limit;
  }

  // The forward length of the point, given that its steps before `f` match; capped at N.
  std::int64_t Forward(std::int64_t f) {
    const std::int64_t c = column_;
    const std::int64_t r = row_;
    for (; f < n_; ++f) {
      const bool match = kTolerant
                             ? Holds(c + f, r - f - 1, r - f) || Holds(c + f + 1, r - f - 1, r - f)
                             : Holds(c + f, r - f, r - f);
      if (!match) return f;
    }
    return f;
  }

  // The backward length of the point on the sheet as it stands, given that its steps before `b`
  // match; capped at `limit`.
  std::int64_t Backward(std::int64_t b, std::int64_t limit) {
    const std::int64_t c = column_;
    const std::int64_t r = row_;
    for (; b < limit; ++b) {
      const bool match = kTolerant
                             ? Holds(c - b, r + b, r + b + 1) || Holds(c - b - 1, r + b, r + b + 1)
                             : Holds(c - b, r + b, r + b);
      if (!match) return b;
    }
    return b;
  }

  // Whether a point of the seed's value lies in column x at a row from `low` to `high`, which
  // are at most two apart and not above the row c + r - x - 1 (see the top).
  [[gnu::always_inline]] bool Holds(std::int64_t x, std::int64_t low, std::int64_t high) {
    const std::int64_t reach = x - column_;
    if (reach > kReach || reach < -kReach) [[unlikely]] {
      return HoldsFar(x, low, high);
    }
    Cursor& cursor = cursors_[static_cast<std::size_t>(reach + kReach)];
    if (cursor.for_column != column_) [[unlikely]] {
      SetCursor(cursor, x);
    }
    const SparsePoint* p = cursor.at;
    const SparsePoint* const end = cursor.end;
    const std::int64_t top = diagonal_ - x - 1;
    // Where the column goes on for a few points, without a branch that depends on the rows:
    // the rows are sorted, so those of the next four that lie above `top` are a prefix.
    if (end - p >= 4) [[likely]] {
      const auto above = [top](const SparsePoint& q) { return int{q.row < top}; };
      const int ahead = above(p[0]) + above(p[1]) + above(p[2]) + above(p[3]);
      p += ahead;
      if (ahead == 4) p = Advance(p, end, top);
    } else if (p != end && p->row < top) {
      p = Advance(p + 1, end, top);
    }
    cursor.at = p;
    if (end - p >= 3) [[likely]] {
      const auto holds = [&](const SparsePoint& q) {
        return int{q.row >= low} & int{q.row <= high} & int{q.colour == colour_};
      };
      return (holds(p[0]) | holds(p[1]) | holds(p[2])) != 0;
    }
    for (; p != end && p->row <= high; ++p) {
      if (p->row >= low && p->colour == colour_) return true;
    }
    return false;
  }

  // The first point from p on, before end, whose row is at least `row`: a few steps, then
  // galloping, so that a cursor never costs more than the log of the points it passes.
  static const SparsePoint* Advance(const SparsePoint* p, const SparsePoint* end,
                                    std::int64_t row) {
    for (int step = 0; step < 8; ++step, ++p) {
      if (p == end || p->row >= row) return p;
    }
    const auto before = [row](const SparsePoint& q) { return q.row < row; };
    std::ptrdiff_t stride = 8;  // p[-1] lies before row
    while (stride < end - p && before(p[stride])) {
      p += stride + 1;
      stride *= 2;
    }
    return std::partition_point(p, p + std::min(stride, end - p), before);
  }

  // Points the cursor of column x at the column's first point, for the column of the walk.
  void SetCursor(Cursor& cursor, std::int64_t x) {
    cursor.for_column = static_cast<std::uint32_t>(column_);
    cursor.at = cursor.end = nullptr;
    if (x < 0) return;
    if (x > registered_) Register(x);
    const ColumnSlot& slot = slots_[static_cast<std::size_t>(x) & (kSlots - 1)];
    if (slot.column != x) return;
    cursor.at = points_.data() + slot.begin;
    cursor.end = points_.data() + slot.end;
  }

  // Gives every column up to x a slot, passing the points once over the whole walk; a column's
  // end is found by galloping from its start.
  void Register(std::int64_t x) {
    const SparsePoint* const all = points_.data();
    const std::size_t count = points_.size();
    const auto in = [](std::uint32_t column) {
      return [column](const SparsePoint& q) { return q.column == column; };
    };
    while (frontier_ < count && all[frontier_].column <= x) {
      const std::uint32_t column = all[frontier_].column;
      std::size_t inside = frontier_;  // the last point known to lie in the column
      std::size_t outside = count;     // the first known not to, or the end
      for (std::size_t stride = 1; inside + stride < count; stride *= 2) {
        if (all[inside + stride].column != column) {
          outside = inside + stride;
          break;
        }
        inside += stride;
      }
      const auto end = static_cast<std::size_t>(
          std::partition_point(all + inside + 1, all + outside, in(column)) - all);
      slots_[column & (kSlots - 1)] = {column, frontier_, end};
      frontier_ = end;
    }
    registered_ = x;
  }

  // A column beyond the cursors' reach: binary search over all the points.
  bool HoldsFar(std::int64_t x, std::int64_t low, std::int64_t high) const {
    if (x < 0 || x >= width_ || high < 0 || low >= height_) return false;
    const auto before = [x, low](const SparsePoint& p) {
      return std::int64_t{p.column} < x ||
             (std::int64_t{p.column} == x && std::int64_t{p.row} < low);
    };
    for (auto it = std::partition_point(points_.begin(), points_.end(), before);
         it != points_.end() && it->column == x && it->row <= high; ++it) {
      if (it->colour == colour_) return true;
    }
    return false;
  }

  std::span<SparsePoint> points_;
  std::int64_t width_;
  std::int64_t height_;
  std::int64_t n_;
  std::vector<ColumnSlot> slots_;
  std::vector<Cursor> cursors_;  // by column minus the walk's column, plus kReach
  std::vector<Memo> memo_;
  std::size_t memo_mask_;
  std::size_t frontier_ = 0;      // the first point whose column has no slot yet
  std::int64_t registered_ = -1;  // every column up to this one has its slot
  // The point being decided.
  std::int64_t column_ = 0;
  std::int64_t row_ = 0;
  std::int64_t diagonal_ = 0;
  Colour colour_ = kWhite;
};

template <bool kTolerant>
void FilterWalks(std::span<SparsePoint> points, std::int32_t width, std::int32_t height,
                 std::int32_t n, std::int64_t split_row) {
  constexpr std::int64_t kNoEnd = std::int64_t{1} << 32;
  if (split_row > 0) {
    Walk<kTolerant> lower(points, width, height, n);
    Walk<kTolerant> upper(points, width, height, n);
    Progress done{-1};
    std::thread second;
    try {
      second = std::thread([&] { lower.RunBand(split_row, kNoEnd, &done, nullptr); });
    } catch (const std::exception&) {
      // No second thread to be had: one walk does it all, below.
    }
    if (second.joinable()) {
      upper.RunBand(0, split_row, nullptr, &done);
      second.join();
      return;
    }
  }
  Walk<kTolerant>(points, width, height, n).Run();
}

}  // namespace

void FilterSparsePoints(std::span<SparsePoint> points, std::int32_t width, std::int32_t height,
                        FilterMode mode, std::int32_t min_length) {
  FilterSparsePointsInBands(points, width, height, mode, min_length, 0);
}

void FilterSparsePointsInBands(std::span<SparsePoint> points, std::int32_t width,
                               std::int32_t height, FilterMode mode, std::int32_t min_length,
                               std::int32_t split_row) {
  if (points.empty() || min_length <= 1) return;
  if (mode == FilterMode::kTolerant) {
    FilterWalks<true>(points, width, height, min_length, split_row);
  } else {
    FilterWalks<false>(points, width, height, min_length, split_row);
  }
}

}  // namespace corview
