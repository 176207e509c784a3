#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

#include "core/Numbers.h"
#include "core/Sheet.h"
#include "filter/Filter.h"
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

// The fast filter and the one over the sheet's points, each against the step-by-step scan.
bool CheckAgainstReference(const Sheet& original, const std::string& n, bool tolerant,
                           const std::string& what) {
  Sheet fast = original;
  Sheet sparse = original;
  Sheet reference = original;
  const FilterMode mode = tolerant ? FilterMode::kTolerant : FilterMode::kStrict;
  FilterSheet(fast, mode, StrToInt(n));
  FilterSheetSparse(sparse, mode, StrToInt(n));
  FilterSheetReference(reference, mode, StrToInt(n));
  const std::string how = what + ", N '" + n + "', " + (tolerant ? "tolerant" : "strict") + ": ";
  EXPECT_TRUE(fast == reference) << "fast, " << how << FirstDifference(fast, reference);
  EXPECT_TRUE(sparse == reference) << "sparse, " << how << FirstDifference(sparse, reference);
  return fast == reference && sparse == reference;
}

TEST(FilterDifferential, FastAndSparseMatchReferenceOnSmallSheets) {
  const std::uint32_t seed = Seed();
  std::mt19937 rng(seed);
  for (int i = 0; i < 2500; ++i) {
    const Shape shape = RandomShape(rng);
    const Sheet sheet = RandomSheet(rng, shape.width, shape.height, shape.fill);
    const std::string n = RandomN(rng, shape);
    std::ostringstream what;
    what << "seed " << seed << ", sheet " << i << " (" << shape.width << " x " << shape.height
         << ", fill " << shape.fill << ")";
    if (!CheckAgainstReference(sheet, n, false, what.str())) return;
    if (!CheckAgainstReference(sheet, n, true, what.str())) return;
  }
}

// Large enough for the strict mode to split the sheet between two threads.
TEST(FilterDifferential, FastAndSparseMatchReferenceOnLargeSheets) {
  const std::uint32_t seed = Seed();
  std::mt19937 rng(seed + 1);
  const Shape kShapes[] = {{2100, 2100, 0.03}, {4100, 1100, 0.01}};
  for (const Shape& shape : kShapes) {
    const Sheet sheet = RandomSheet(rng, shape.width, shape.height, shape.fill);
    std::ostringstream what;
    what << "seed " << seed << ", " << shape.width << " x " << shape.height;
    for (const char* n : {"5", "30"}) {
      CheckAgainstReference(sheet, n, false, what.str());
      CheckAgainstReference(sheet, n, true, what.str());
    }
  }
}

// The length of the unbroken line of (c, r)'s value along the rising diagonal through it.
std::int32_t LineLength(const Sheet& sheet, std::int32_t c, std::int32_t r) {
  const Colour value = sheet.Pixel(c, r);
  std::int32_t length = 1;
  for (std::int32_t k = 1; sheet.Pixel(c + k, r - k) == value; ++k) ++length;
  for (std::int32_t k = 1; sheet.Pixel(c - k, r + k) == value; ++k) ++length;
  return length;
}

TEST(FilterProperty, StrictKeepsExactlyTheLinesOfAtLeastN) {
  const std::uint32_t seed = Seed();
  std::mt19937 rng(seed + 2);
  for (int i = 0; i < 1000; ++i) {
    const Shape shape = RandomShape(rng);
    const Sheet original = RandomSheet(rng, shape.width, shape.height, shape.fill);
    const std::int32_t n = Uniform(rng, -1, std::max(shape.width, shape.height) + 1);
    Sheet expected = original;
    for (std::int32_t r = 0; r < original.Height(); ++r) {
      for (std::int32_t c = 0; c < original.Width(); ++c) {
        if (original.Pixel(c, r) != kWhite && LineLength(original, c, r) < n) {
          expected.SetPixel(c, r, kWhite);
        }
      }
    }
    for (const auto filter : {FilterSheet, FilterSheetSparse}) {
      Sheet filtered = original;
      filter(filtered, FilterMode::kStrict, n);
      ASSERT_TRUE(filtered == expected)
          << (filter == FilterSheet ? "fast" : "sparse") << ", seed " << seed << ", sheet " << i
          << " (" << shape.width << " x " << shape.height << "), N " << n << ": "
          << FirstDifference(filtered, expected);
    }
  }
}

}  // namespace
}  // namespace corview
