#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/Numbers.h"
#include "core/Sheet.h"
#include "filter/Filter.h"
#include "filter/FilterBands.h"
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

// The fast filter sweeps wide sheets in bands of columns: with bands from one column up,
// every run crosses band edges, forward and backward, in both modes.
TEST(FilterDifferential, FastMatchesReferenceInBandsOfAnyWidth) {
  const std::uint32_t seed = Seed();
  std::mt19937 rng(seed + 3);
  for (int i = 0; i < 600; ++i) {
    const Shape shape = RandomShape(rng);
    const Sheet original = RandomSheet(rng, shape.width, shape.height, shape.fill);
    const std::string n = RandomN(rng, shape);
    const std::int32_t band = Uniform(rng, 1, 4) == 4 ? Uniform(rng, 5, 40) : Uniform(rng, 1, 3);
    // Stripes of a few rows, so that lines cross from one stripe into the next.
    const std::int32_t stripe = Uniform(rng, 0, 2) == 0 ? 0 : Uniform(rng, 2, 7);
    for (const bool tolerant : {false, true}) {
      const FilterMode mode = tolerant ? FilterMode::kTolerant : FilterMode::kStrict;
      Sheet banded = original;
      Sheet reference = original;
      FilterSheetInBands(banded, mode, StrToInt(n), band, stripe);
      FilterSheetReference(reference, mode, StrToInt(n));
      ASSERT_TRUE(banded == reference)
          << "seed " << seed << ", sheet " << i << " (" << shape.width << " x " << shape.height
          << ", fill " << shape.fill << "), bands of " << band << ", N '" << n << "'"
          << ", stripes of " << stripe << " rows, " << (tolerant ? "tolerant" : "strict") << ": "
          << FirstDifference(banded, reference);
    }
  }
}

// Sheets of many rows and points, where the memo of a diagonal is reused over many rows, and
// one wider than a band of the sweep, whose runs cross the edge between its two bands.
TEST(FilterDifferential, FastAndSparseMatchReferenceOnLargeSheets) {
  const std::uint32_t seed = Seed();
  std::mt19937 rng(seed + 1);
  const Shape kShapes[] = {
      {2100, 2100, 0.03}, {4100, 1100, 0.01}, {kFilterBandColumns + 900, 24, 0.1}};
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

// Noise and rising runs in rows [top, bottom) of the sheet, in the given values.
void Scatter(std::mt19937& rng, Sheet& sheet, std::int32_t top, std::int32_t bottom, double fill,
             const std::vector<Colour>& values) {
  const auto pick = [&] {
    return values[static_cast<std::size_t>(
        Uniform(rng, 0, static_cast<std::int32_t>(values.size()) - 1))];
  };
  const auto points = static_cast<std::int64_t>(fill * sheet.Width() * (bottom - top));
  for (std::int64_t placed = 0; placed < points;) {
    std::int32_t c = Uniform(rng, 0, sheet.Width() - 1);
    std::int32_t r = Uniform(rng, top, bottom - 1);
    const Colour value = pick();
    for (std::int32_t i = Uniform(rng, 1, 12); i > 0 && r >= top; --i, ++placed) {
      sheet.SetPixel(c, r, value);
      c += 1 + (Uniform(rng, 0, 9) == 0 ? 1 : 0);
      r -= 1 + (Uniform(rng, 0, 9) == 0 ? 1 : 0);
    }
  }
}

// The bit masks keep a few values a band and leave sparse bands to the per-point sweeps: on
// sheets whose lower rows are dense in two values and whose upper rows are sparse, or hold
// more values than the masks keep, every band changes sweeps part way up, and the result
// stays the step-by-step scan's.
TEST(FilterDifferential, BandsThatChangeSweepsPartWayUp) {
  const std::uint32_t seed = Seed();
  std::mt19937 rng(seed + 4);
  std::vector<Colour> many;
  for (Colour i = 1; i <= 12; ++i) many.push_back(kRed + (i << 8));
  struct Case {
    const char* what;
    std::int32_t width, height, split;  // dense below the split
    double upper_fill;
    std::vector<Colour> upper_values;
  };
  const Case kCases[] = {
      {"sparse above", 150, 800, 500, 0.01, {kRed}},
      {"twelve values above", 150, 90, 45, 0.2, many},
  };
  for (const Case& c : kCases) {
    Sheet original;
    original.SetSize(c.width, c.height);
    Scatter(rng, original, c.split, c.height, 0.25, {kRed, 0xFF0000});
    Scatter(rng, original, 0, c.split, c.upper_fill, c.upper_values);
    for (const std::int32_t n : {3, 5, 12, 30}) {
      for (const std::int32_t band : {c.width, 37}) {
        for (const bool tolerant : {false, true}) {
          const FilterMode mode = tolerant ? FilterMode::kTolerant : FilterMode::kStrict;
          Sheet fast = original;
          Sheet reference = original;
          FilterSheetInBands(fast, mode, n, band);
          FilterSheetReference(reference, mode, n);
          EXPECT_TRUE(fast == reference)
              << c.what << ", seed " << seed << ", N " << n << ", bands of " << band
              << (tolerant ? ", tolerant: " : ", strict: ") << FirstDifference(fast, reference);
        }
      }
    }
  }
}

// A rising line of ten points across the edge between the sweep's first two bands, cut at
// every place: with N = 10 it stays whole, with N = 11 it goes whole, in both modes.
TEST(FilterDifferential, LinesAcrossTheEdgeOfABand) {
  for (std::int32_t left = 1; left <= 9; ++left) {  // points left of the edge
    for (const std::int32_t n : {10, 11}) {
      for (const bool tolerant : {false, true}) {
        Sheet sheet;
        sheet.SetSize(kFilterBandColumns + 20, 12);
        for (std::int32_t i = 0; i < 10; ++i) {
          sheet.SetPixel(kFilterBandColumns - left + i, 10 - i, kRed);
        }
        FilterSheet(sheet, tolerant ? FilterMode::kTolerant : FilterMode::kStrict, n);
        for (std::int32_t i = 0; i < 10; ++i) {
          EXPECT_EQ(sheet.Pixel(kFilterBandColumns - left + i, 10 - i), n == 10 ? kRed : kWhite)
              << left << " left of the edge, point " << i << ", N " << n
              << (tolerant ? ", tolerant" : ", strict");
        }
      }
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
    using Filter = void (*)(Sheet&, FilterMode, std::int32_t);
    const std::pair<const char*, Filter> kFilters[] = {{"fast", FilterSheet},
                                                       {"sparse", FilterSheetSparse}};
    for (const auto& [name, filter] : kFilters) {
      Sheet filtered = original;
      filter(filtered, FilterMode::kStrict, n);
      ASSERT_TRUE(filtered == expected)
          << name << ", seed " << seed << ", sheet " << i << " (" << shape.width << " x "
          << shape.height << "), N " << n << ": " << FirstDifference(filtered, expected);
    }
  }
}

}  // namespace
}  // namespace corview
