#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

#include "filter/Filter.h"
#include "filter/PointScan.h"
#include "platform/Numbers.h"

// How the fast filter gets the result of the column-by-column scan from a row-by-row sweep.
//
// Let a point p = (c, r) be decided as the column scan decides it: its forward run tests only
// positions right of c and above r, its backward run only positions left of c and below r
// (every test position of step k >= 1 lies in columns c + k .. c + k + 1 and rows
// r - k - 1 .. r - k, or in columns c - k - 1 .. c - k and rows r + k .. r + k + 1). The
// column scan reaches p after every column left of c is done and before any column right of c
// is touched, so p's forward run reads the untouched sheet and its backward run reads the
// final state of the points below-left of it. p's decision is therefore a function of the
// untouched sheet and of the decisions of the points strictly below and left of it; those in
// turn depend only on points further below. A point's own pixel changes only when the point
// itself is decided.
//
// Sweeping the rows from the bottom up (any order within a row) evaluates the same function
// with the same inputs: when row r is swept, every row below it is decided for good, and no
// row above it has been touched, so the forward runs still see the untouched sheet. By
// induction over the rows from the bottom, every point gets the same decision as in the
// column scan, in both modes. The rows lie one after another in memory, so the sweep reads
// the sheet front to back once, and the few rows a run reaches stay in the cache.
//
// Strict mode goes further: a point remains exactly when its whole diagonal line of equal
// pixels in the untouched sheet is at least N long (the points below-left on its line are
// erased only when that line is too short, and then the point goes too). That does not depend
// on any order, so two threads may take the upper and the lower half of the sheet, as long as
// neither erases a row that the other still reads; such erasures wait until both are done.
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

// The last point met on one rising diagonal (column + row). Diagonals share entries modulo
// the width: only the diagonals through the current row are looked up, and those differ
// modulo the width.
struct DiagonalMemo {
  std::int32_t diagonal = -1;
  std::int32_t row = 0;
  Key key = kNoKey;
  std::int32_t forward = 0;    // its forward length, capped at N; 0 when not worked out
  std::int32_t down_left = 0;  // strict: the length of its line down-left of it, capped at N
};

// Rows [first, last) of the sheet, decided from the bottom up. Rows [last, warm_end) below
// them are swept first without deciding anything, only to learn their lines. Erasures in
// rows [hold_first, hold_last) are collected in `held` instead of being made.
struct Band {
  std::int32_t first;
  std::int32_t last;
  std::int32_t warm_end;
  std::int32_t hold_first;
  std::int32_t hold_last;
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
        memo_(static_cast<std::size_t>(sheet.Width())) {}

  void Run(const Band& band, std::vector<std::uint8_t*>& held) {
    for (std::int32_t r = band.warm_end - 1; r >= band.first; --r) {
      const bool decide = r < band.last;
      const bool hold = r >= band.hold_first && r < band.hold_last;
      std::uint8_t* row = data_ + r * stride_;
      const std::uint8_t* end = row + stride_;
      // The memo entry of the diagonal through (0, r), and the column where entries wrap.
      const std::int32_t base = r % width_;
      for (const std::uint8_t* from = row;;) {
        const std::uint8_t* hit = FirstNonWhiteByte(from, end);
        if (hit == end) break;
        const auto c = static_cast<std::int32_t>((hit - row) / 3);
        std::uint8_t* p = row + std::ptrdiff_t{c} * 3;
        from = p + 3;
        const std::int32_t slot = base + c < width_ ? base + c : base + c - width_;
        if (!Decide(memo_[static_cast<std::size_t>(slot)], c, r, KeyAt(p), decide)) {
          if (hold) {
            held.push_back(p);
          } else {
            Erase(p);
          }
        }
      }
    }
  }

 private:
  // Records the point (c, r) in its diagonal's memo; returns false when it is to be erased.
  bool Decide(DiagonalMemo& memo, std::int32_t c, std::int32_t r, Key key, bool decide) const {
    const std::int32_t diagonal = c + r;
    const bool same = memo.diagonal == diagonal && memo.key == key;
    bool keep = true;
    std::int32_t forward = 0;
    std::int32_t down_left = 0;
    if constexpr (kTolerant) {
      forward = ForwardLength(memo, same, c, r, key);
      if (forward < n_) keep = forward + (BackwardLength(c, r, key, n_ - forward + 1) - 1) >= n_;
    } else {
      down_left = same && memo.row == r + 1 ? std::min(n_, memo.down_left + 1) : 1;
      if (down_left < n_ && decide) {
        forward = ForwardLength(memo, same, c, r, key);
        keep = forward + (down_left - 1) >= n_;
      }
    }
    memo = {diagonal, r, key, forward, down_left};
    return keep || !decide;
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
  // at N. Steps whose test positions all lie on the sheet go without bounds checks.
  std::int32_t Forward(std::int32_t c, std::int32_t r, Key key, std::int32_t f) const {
    const std::uint8_t* seed = data_ + r * stride_ + std::ptrdiff_t{c} * 3;
    const std::ptrdiff_t up = -stride_;
    const std::ptrdiff_t step = 3 + up;
    const std::int32_t inside = kTolerant ? std::min(width_ - 2 - c, r - 1)  //
                                          : std::min(width_ - 1 - c, r);
    for (; f < n_ && f <= inside; ++f) {
      const std::uint8_t* p = seed + f * step;
      if (KeyAt(p) == key) continue;
      if (kTolerant && (KeyAt(p + 3) == key || KeyAt(p + up) == key || KeyAt(p + up + 3) == key)) {
        continue;
      }
      return f;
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
  std::int32_t BackwardLength(std::int32_t c, std::int32_t r, Key key, std::int32_t limit) const {
    const std::uint8_t* seed = data_ + r * stride_ + std::ptrdiff_t{c} * 3;
    const std::ptrdiff_t down = stride_;
    const std::ptrdiff_t step = down - 3;
    const std::int32_t inside = kTolerant ? std::min(c - 1, height_ - 2 - r)  //
                                          : std::min(c, height_ - 1 - r);
    std::int32_t b = 1;
    for (; b < limit && b <= inside; ++b) {
      const std::uint8_t* p = seed + b * step;
      if (KeyAt(p) == key) continue;
      if (kTolerant &&
          (KeyAt(p - 3) == key || KeyAt(p + down) == key || KeyAt(p + down - 3) == key)) {
        continue;
      }
      return b;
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
};

// Below this many pixels a second thread costs more than it saves.
constexpr std::int64_t kTwoThreadPixels = std::int64_t{1} << 22;

std::size_t CountPoints(const Sheet& sheet, std::int32_t first_row, std::int32_t last_row) {
  std::size_t count = 0;
  const std::uint8_t* p = sheet.Row(first_row);
  const std::uint8_t* end = sheet.Row(last_row);
  while ((p = FirstNonWhiteByte(p, end)) != end) {
    ++count;
    const auto offset = static_cast<std::size_t>(p - sheet.Row(first_row));
    p = sheet.Row(first_row) + (offset / 3 + 1) * 3;
  }
  return count;
}

void FilterStrict(Sheet& sheet, std::int32_t n) {
  const std::int32_t height = sheet.Height();
  std::vector<std::uint8_t*> none;
  // The halves meet at `split`; each reads at most n rows into the other.
  const bool split_up = std::int64_t{sheet.Width()} * height >= kTwoThreadPixels &&
                        n < height / 8 && std::thread::hardware_concurrency() >= 2;
  if (!split_up) {
    Sweep<false>(sheet, n).Run({0, height, height, 0, 0}, none);
    return;
  }
  const std::int32_t split = height / 2;
  const Band upper{0, split, split + n, split - n, split};
  const Band lower{split, height, height, split, split + n};
  // Everything that can fail is done before the first pixel changes.
  Sweep<false> upper_sweep(sheet, n);
  Sweep<false> lower_sweep(sheet, n);
  std::vector<std::uint8_t*> upper_held;
  std::vector<std::uint8_t*> lower_held;
  upper_held.reserve(CountPoints(sheet, upper.hold_first, upper.hold_last));
  lower_held.reserve(CountPoints(sheet, lower.hold_first, lower.hold_last));
  std::thread upper_thread;
  try {
    upper_thread = std::thread([&] { upper_sweep.Run(upper, upper_held); });
  } catch (const std::exception&) {
    upper_sweep.Run(upper, upper_held);  // no second thread to be had: one after the other
  }
  lower_sweep.Run(lower, lower_held);
  if (upper_thread.joinable()) upper_thread.join();
  for (std::uint8_t* p : upper_held) Erase(p);
  for (std::uint8_t* p : lower_held) Erase(p);
}

}  // namespace

void FilterSheet(Sheet& sheet, std::string_view min_length_text, bool tolerant) {
  if (sheet.Empty()) return;
  const std::uint8_t* end = sheet.Row(sheet.Height());
  if (FirstNonWhiteByte(sheet.Data(), end) == end) return;  // no point: N is never looked at
  const std::int32_t n = StrToInt(min_length_text);
  if (n <= 1) return;
  if (tolerant) {
    std::vector<std::uint8_t*> none;
    Sweep<true>(sheet, n).Run({0, sheet.Height(), sheet.Height(), 0, 0}, none);
  } else {
    FilterStrict(sheet, n);
  }
}

}  // namespace corview
