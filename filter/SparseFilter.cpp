#include "filter/SparseFilter.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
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
// Memory: the points, kSlots column slots and a memo table of at most kMaxMemo entries.

namespace corview {
namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;  // no column, no diagonal (both stay below it)
constexpr std::int64_t kReach = 120;         // columns either side of the walk with a cursor
constexpr std::size_t kSlots = 256;          // more than 2 * kReach + 1, a power of two
constexpr std::size_t kMinMemo = 64;
constexpr std::size_t kMaxMemo = std::size_t{1} << 18;  // 5 MiB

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

// A column within reach of the walk: where its points lie, and its cursor.
struct ColumnSlot {
  std::uint32_t column = kNone;
  std::uint32_t cursor_for = kNone;  // the column of the walk the cursor was set for
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t cursor = 0;
};

// Enough entries that the diagonals of the columns within a run's reach rarely share one, and
// never more than the grid has diagonals or four per point.
std::size_t MemoSize(std::size_t points, std::int32_t width, std::int32_t height) {
  const std::uint64_t diagonals = std::uint64_t(width) + std::uint64_t(height);
  const std::uint64_t wanted = std::min<std::uint64_t>(diagonals, std::uint64_t(points) * 4);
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
        memo_(MemoSize(points.size(), width, height)),
        memo_mask_(memo_.size() - 1) {}

  void Run() {
    for (SparsePoint& p : points_) {
      if (p.colour == kWhite) continue;  // not a point
      column_ = p.column;
      row_ = p.row;
      diagonal_ = std::int64_t{p.column} + p.row;
      colour_ = p.colour;
      if (!Decide()) p.colour = kWhite;
    }
  }

 private:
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

  std::int64_t RowAt(std::size_t i) const { return points_[i].row; }

  // Whether a point of the seed's value lies in column x at a row from `low` to `high`, which
  // are at most two apart and not above the row c + r - x - 1.
  bool Holds(std::int64_t x, std::int64_t low, std::int64_t high) {
    const std::int64_t reach = x - column_;
    if (reach > kReach || reach < -kReach) return HoldsFar(x, low, high);
    if (x < 0) return false;
    if (x > registered_) Register(x);
    ColumnSlot& slot = slots_[static_cast<std::size_t>(x) & (kSlots - 1)];
    if (slot.column != x) return false;
    std::size_t i = slot.cursor;
    if (slot.cursor_for != column_) {
      slot.cursor_for = static_cast<std::uint32_t>(column_);
      i = slot.begin;
    }
    i = Advance(i, slot.end, diagonal_ - x - 1);
    slot.cursor = i;
    for (; i < slot.end && RowAt(i) < low; ++i) {
    }
    for (; i < slot.end && RowAt(i) <= high; ++i) {
      if (points_[i].colour == colour_) return true;
    }
    return false;
  }

  // The first index from i on, below end, whose row is at least `row`: a few steps, then
  // galloping, so that a cursor never costs more than the log of the points it passes.
  std::size_t Advance(std::size_t i, std::size_t end, std::int64_t row) const {
    for (int step = 0; step < 4; ++step, ++i) {
      if (i >= end || RowAt(i) >= row) return i;
    }
    std::size_t low = i;  // RowAt(low - 1) < row
    std::size_t stride = 4;
    while (low + stride < end && RowAt(low + stride) < row) {
      low += stride + 1;
      stride *= 2;
    }
    const std::size_t high = std::min(low + stride, end);
    const auto first = points_.begin() + static_cast<std::ptrdiff_t>(low);
    const auto last = points_.begin() + static_cast<std::ptrdiff_t>(high);
    return low + static_cast<std::size_t>(std::partition_point(first, last,
                                                               [row](const SparsePoint& p) {
                                                                 return std::int64_t{p.row} < row;
                                                               }) -
                                          first);
  }

  // Gives every column up to x a slot, passing the points once over the whole walk.
  void Register(std::int64_t x) {
    while (frontier_ < points_.size() && points_[frontier_].column <= x) {
      const std::uint32_t column = points_[frontier_].column;
      std::size_t end = frontier_ + 1;
      std::size_t stride = 1;
      while (end < points_.size() && points_[end].column == column) {
        end = std::min(end + stride, points_.size());
        stride *= 2;
      }
      // The column ends in (end - stride / 2 .. end]; the points there are sorted by column.
      const auto from = points_.begin() + static_cast<std::ptrdiff_t>(frontier_);
      const auto to = points_.begin() + static_cast<std::ptrdiff_t>(end);
      end = frontier_ +
            static_cast<std::size_t>(
                std::partition_point(
                    from, to, [column](const SparsePoint& p) { return p.column == column; }) -
                from);
      slots_[column & (kSlots - 1)] = {column, kNone, frontier_, end, frontier_};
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

}  // namespace

void FilterSparsePoints(std::span<SparsePoint> points, std::int32_t width, std::int32_t height,
                        FilterMode mode, std::int32_t min_length) {
  if (points.empty() || min_length <= 1) return;
  if (mode == FilterMode::kTolerant) {
    Walk<true>(points, width, height, min_length).Run();
  } else {
    Walk<false>(points, width, height, min_length).Run();
  }
}

}  // namespace corview
