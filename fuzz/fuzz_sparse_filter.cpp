// Runs the filter over a sheet's points and the step-by-step reference over the same sheet in
// one buffer (small, few colours, decoded from the input) and checks that they erase the same
// points, or fail alike. The points are filtered once on their own grid and once moved into the
// largest grid a header can name, against an edge or corner the input picks, where runs end as
// they do at the small sheet's edges, and once split between two threads at a row the input
// picks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/Numbers.h"
#include "core/SparsePoints.h"
#include "filter/Filter.h"
#include "filter/SparseFilter.h"
#include "fuzz/FuzzSupport.h"

namespace {

using corview::Sheet;
using corview::SparsePoint;

// The minimum length as the user may type it: mostly small numbers, now and then a form that
// takes the full conversion rule, a number too large for the sheet, or no number at all.
std::string MinLengthText(std::uint8_t pick) {
  static const char* const kOdd[] = {"5 ", "abc", "", " 3", "$4", "-1", "2147483647", "0x10"};
  if (pick >= 240) return kOdd[pick % 8];
  return std::to_string(static_cast<int>(pick % 16) - 2);
}

// The sheet's points, column by column, each from the top.
std::vector<SparsePoint> PointsOf(const Sheet& sheet) {
  std::vector<SparsePoint> points;
  for (std::int32_t c = 0; c < sheet.Width(); ++c) {
    for (std::int32_t r = 0; r < sheet.Height(); ++r) {
      if (sheet.Pixel(c, r) != corview::kWhite) {
        points.push_back(
            {static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(r), sheet.Pixel(c, r)});
      }
    }
  }
  return points;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corview::fuzz::ByteSource in(data, size);
  const std::string text = MinLengthText(in.Next());
  const std::uint8_t flags = in.Next();
  const corview::FilterMode mode =
      (flags & 1) != 0 ? corview::FilterMode::kTolerant : corview::FilterMode::kStrict;
  const Sheet original = corview::fuzz::DecodeSheet(in, 40, 40);
  const std::vector<SparsePoint> points = PointsOf(original);

  // As the command runs: N converted only when there is a point.
  Sheet reference = original;
  std::int32_t n = 0;
  std::string error;
  try {
    if (!points.empty()) n = corview::StrToInt(text);
  } catch (const corview::Error& e) {
    error = e.what();
  }
  if (!error.empty()) return 0;  // nothing runs, nothing changes, in either form
  if (!points.empty()) corview::FilterSheetReference(reference, mode, n);

  // Against the right or bottom edge of the largest grid, or both, or neither.
  constexpr std::int32_t kLargest = 2147483647;
  const std::uint32_t dx =
      (flags & 2) != 0 ? static_cast<std::uint32_t>(kLargest - original.Width()) : 0;
  const std::uint32_t dy =
      (flags & 4) != 0 ? static_cast<std::uint32_t>(kLargest - original.Height()) : 0;
  std::vector<SparsePoint> small = points;
  std::vector<SparsePoint> large = points;
  for (SparsePoint& p : large) {
    p.column += dx;
    p.row += dy;
  }
  // And split between two threads at a row the input picks.
  std::vector<SparsePoint> banded = points;
  const std::int32_t split = (flags >> 3) % original.Height();
  corview::FilterSparsePoints(small, original.Width(), original.Height(), mode, n);
  corview::FilterSparsePoints(large, kLargest, kLargest, mode, n);
  corview::FilterSparsePointsInBands(banded, original.Width(), original.Height(), mode, n, split);

  for (std::size_t i = 0; i < points.size(); ++i) {
    const SparsePoint& p = points[i];
    const corview::Colour expected =
        reference.Pixel(static_cast<std::int32_t>(p.column), static_cast<std::int32_t>(p.row));
    if (expected != p.colour && expected != corview::kWhite) std::abort();
    if (small[i].column != p.column || small[i].row != p.row || small[i].colour != expected) {
      std::abort();
    }
    if (large[i].column != p.column + dx || large[i].row != p.row + dy ||
        large[i].colour != expected) {
      std::abort();
    }
    if (banded[i].column != p.column || banded[i].row != p.row || banded[i].colour != expected) {
      std::abort();
    }
  }
  return 0;
}
