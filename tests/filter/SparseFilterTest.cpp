// The filter over a sheet's points where it differs in kind from the one over a buffer: runs
// longer than its cursors reach, diagonals that share a memo entry, grids far larger than their
// points, and what it leaves in the array. Every example of the filter's table and the random
// sheets of the differential tests run it as well (FilterSheetSparse).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/Numbers.h"
#include "core/Sheet.h"
#include "core/SparsePoints.h"
#include "filter/Filter.h"
#include "filter/SparseFilter.h"
#include "tests/filter/RandomSheets.h"
#include "tests/filter/SparseOnSheet.h"

namespace corview {
namespace {

using filter_test::FirstDifference;
using filter_test::RandomN;
using filter_test::RandomShape;
using filter_test::RandomSheet;
using filter_test::Seed;
using filter_test::Shape;
using filter_test::Uniform;

constexpr FilterMode kModes[] = {FilterMode::kStrict, FilterMode::kTolerant};

const char* Name(FilterMode mode) { return mode == FilterMode::kTolerant ? "tolerant" : "strict"; }

void ExpectSameAsReference(const Sheet& original, std::int32_t n, const std::string& what) {
  for (const FilterMode mode : kModes) {
    Sheet sparse = original;
    Sheet reference = original;
    FilterSheetSparse(sparse, mode, n);
    FilterSheetReference(reference, mode, n);
    EXPECT_TRUE(sparse == reference)
        << what << ", N " << n << ", " << Name(mode) << ": " << FirstDifference(sparse, reference);
  }
}

// Runs that reach further than the columns the walk keeps cursors on, so that steps go by
// binary search, and N so large that memos of long lines carry every point.
TEST(SparseFilter, RunsBeyondTheCursorsMatchTheReference) {
  const std::uint32_t seed = Seed();
  std::mt19937 rng(seed + 10);
  const Shape kShapes[] = {{700, 500, 0.01}, {400, 400, 0.05}, {1, 900, 0.3}, {900, 1, 0.3}};
  for (const Shape& shape : kShapes) {
    const Sheet sheet = RandomSheet(rng, shape.width, shape.height, shape.fill);
    std::ostringstream what;
    what << "seed " << seed << ", " << shape.width << " x " << shape.height;
    for (const std::int32_t n : {119, 121, 122, 123, 250, 499, 2147483647}) {
      ExpectSameAsReference(sheet, n, what.str());
    }
  }
}

// A memo entry serves every diagonal that is a multiple of the table's size away: with at most
// 16 points the table has 64 entries, so lines on the diagonals d, d + 64, d + 128 and d + 192
// meet in one, each taking it over from the others column after column.
TEST(SparseFilter, DiagonalsSharingAMemoEntryMatchTheReference) {
  const std::uint32_t seed = Seed();
  std::mt19937 rng(seed + 11);
  constexpr Colour kColours[] = {kRed, 0xFF0000};
  for (int i = 0; i < 300; ++i) {
    Sheet sheet;
    sheet.SetSize(8, 300);
    const std::int32_t diagonal = Uniform(rng, 7, 40);
    for (std::int32_t line = 0; line < 4; ++line) {
      const std::int32_t first = Uniform(rng, 0, 3);
      const std::int32_t length = Uniform(rng, 1, 4);
      const Colour colour = kColours[Uniform(rng, 0, 1)];
      for (std::int32_t c = first; c < first + length; ++c) {
        const std::int32_t up = Uniform(rng, 0, 5) == 0 ? 1 : 0;  // now and then a step off
        sheet.SetPixel(c, diagonal + 64 * line - c - up, colour);
      }
    }
    std::ostringstream what;
    what << "seed " << seed << ", sheet " << i;
    for (std::int32_t n = 2; n <= 5; ++n) ExpectSameAsReference(sheet, n, what.str());
  }
}

// Two threads share the rows: the result must not depend on where they are split, nor on how
// far the one walk gets ahead of the other within what the split allows.
TEST(SparseFilter, EverySplitBetweenTwoThreadsMatchesTheReference) {
  const std::uint32_t seed = Seed();
  std::mt19937 rng(seed + 13);
  for (int i = 0; i < 150; ++i) {
    Shape shape = RandomShape(rng);
    if (shape.height < 2) std::swap(shape.width, shape.height);
    const Sheet sheet = RandomSheet(rng, shape.width, shape.height, shape.fill);
    const std::int32_t n = StrToInt(RandomN(rng, shape));
    for (const FilterMode mode : kModes) {
      Sheet reference = sheet;
      FilterSheetReference(reference, mode, n);
      const std::vector<SparsePoint> original = PointsOf(sheet);
      for (std::int32_t split = 1; split < shape.height; ++split) {
        std::vector<SparsePoint> points = original;
        FilterSparsePointsInBands(points, shape.width, shape.height, mode, n, split);
        std::string difference;
        for (const SparsePoint& p : points) {
          const Colour expected = reference.Pixel(static_cast<std::int32_t>(p.column),
                                                  static_cast<std::int32_t>(p.row));
          if (p.colour != expected && difference.empty()) {
            difference = "(" + std::to_string(p.column) + "," + std::to_string(p.row) + ")";
          }
        }
        ASSERT_EQ(difference, "") << "seed " << seed << ", sheet " << i << " (" << shape.width
                                  << " x " << shape.height << "), N " << n << ", " << Name(mode)
                                  << ", split at row " << split;
      }
    }
  }
}

// The points of a small sheet, moved by (dx, dy).
std::vector<SparsePoint> Moved(std::vector<SparsePoint> points, std::uint32_t dx,
                               std::uint32_t dy) {
  for (SparsePoint& p : points) {
    p.column += dx;
    p.row += dy;
  }
  return points;
}

// A run never reaches past the sheet's edge: there the outside value stops it, on the larger
// grid a white pixel, and neither equals a point's value. So the same points anywhere in a grid
// a million times larger (up to the largest a header can name), against any of its edges or
// none, keep and lose the same points; and the array keeps its order, each point its place and,
// unless erased, its colour.
TEST(SparseFilterProperty, SamePointsInAMillionTimesLargerGridGiveTheSameResult) {
  const std::uint32_t seed = Seed();
  std::mt19937 rng(seed + 12);
  constexpr std::int64_t kLargest = 2147483647;
  for (int i = 0; i < 400; ++i) {
    const Shape shape = RandomShape(rng);
    const Sheet sheet = RandomSheet(rng, shape.width, shape.height, shape.fill);
    const std::int32_t n = StrToInt(RandomN(rng, shape));
    const FilterMode mode = kModes[Uniform(rng, 0, 1)];
    const std::vector<SparsePoint> original = PointsOf(sheet);
    std::vector<SparsePoint> small = original;
    FilterSparsePoints(small, shape.width, shape.height, mode, n);

    const auto large_width =
        static_cast<std::int32_t>(std::min(kLargest, std::int64_t{shape.width} * 1000000));
    const auto large_height =
        static_cast<std::int32_t>(std::min(kLargest, std::int64_t{shape.height} * 1000000));
    const auto right = static_cast<std::uint32_t>(large_width - shape.width);
    const auto bottom = static_cast<std::uint32_t>(large_height - shape.height);
    struct Place {
      const char* name;
      std::uint32_t dx;
      std::uint32_t dy;
    };
    const Place kPlaces[] = {{"top left", 0, 0},
                             {"bottom right", right, bottom},
                             {"top right", right, 0},
                             {"bottom left", 0, bottom},
                             {"middle", right / 2, bottom / 3}};
    for (const Place& place : kPlaces) {
      std::vector<SparsePoint> large = Moved(original, place.dx, place.dy);
      FilterSparsePoints(large, large_width, large_height, mode, n);
      const std::vector<SparsePoint> expected = Moved(small, place.dx, place.dy);
      std::string difference;
      for (std::size_t j = 0; j < large.size() && difference.empty(); ++j) {
        if (large[j].column != expected[j].column || large[j].row != expected[j].row ||
            large[j].colour != expected[j].colour) {
          difference = "point " + std::to_string(j) + " (" + std::to_string(original[j].column) +
                       "," + std::to_string(original[j].row) + ")";
        }
      }
      EXPECT_EQ(difference, "") << "seed " << seed << ", sheet " << i << " (" << shape.width
                                << " x " << shape.height << "), N " << n << ", " << Name(mode)
                                << ", " << place.name;
    }
    for (std::size_t j = 0; j < small.size(); ++j) {
      ASSERT_TRUE(small[j].column == original[j].column && small[j].row == original[j].row &&
                  (small[j].colour == original[j].colour || small[j].colour == kWhite))
          << "seed " << seed << ", sheet " << i << ", point " << j;
    }
  }
}

// Lines along the full diagonal of the largest grid and across its corners: lengths near
// 2^31 and positions at the last column and row, where sums of coordinates pass 2^31.
TEST(SparseFilter, LinesAtTheCornersOfTheLargestGrid) {
  constexpr std::uint32_t kLast = 2147483646;  // the last column and row
  struct Case {
    const char* name;
    std::vector<SparsePoint> points;
    std::int32_t n;
    FilterMode mode;
    std::vector<bool> kept;
  };
  const auto line = [](std::uint32_t column, std::uint32_t row, std::uint32_t length) {
    std::vector<SparsePoint> points;
    for (std::uint32_t k = 0; k < length; ++k) points.push_back({column + k, row - k, kRed});
    return points;
  };
  const Case kCases[] = {
      // Three points up the diagonal into the top right corner, N 3: they stay.
      {"top right strict", line(kLast - 2, 2, 3), 3, FilterMode::kStrict, {true, true, true}},
      {"top right tolerant", line(kLast - 2, 2, 3), 3, FilterMode::kTolerant, {true, true, true}},
      {"top right N 4", line(kLast - 2, 2, 3), 4, FilterMode::kTolerant, {false, false, false}},
      // From the bottom left corner.
      {"bottom left", line(0, kLast, 3), 3, FilterMode::kTolerant, {true, true, true}},
      {"bottom left N 4", line(0, kLast, 3), 4, FilterMode::kStrict, {false, false, false}},
      // At the bottom right corner, the largest diagonal.
      {"bottom right",
       {{kLast - 1, kLast, kRed}, {kLast, kLast - 1, kRed}, {kLast, kLast, kRed}},
       2,
       FilterMode::kStrict,
       {true, true, false}},
      {"bottom right tolerant",
       {{kLast - 1, kLast, kRed}, {kLast, kLast - 1, kRed}, {kLast, kLast, kRed}},
       3,
       FilterMode::kTolerant,
       {false, false, false}},
  };
  for (const Case& c : kCases) {
    std::vector<SparsePoint> points = c.points;
    FilterSparsePoints(points, 2147483647, 2147483647, c.mode, c.n);
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(points[i].colour != kWhite, c.kept[i]) << c.name << ", point " << i;
    }
  }
}

}  // namespace
}  // namespace corview
