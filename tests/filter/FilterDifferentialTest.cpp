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
#include "filter/FilterBands.h"

namespace corview {
namespace {

// Summed colours and a value one bit from white among them: only exact equality makes a run.
constexpr Colour kPalette[] = {kRed, 0xFF0000, kRed + 0xFF0000, 0xFFFFFE};

// CORVIEW_FILTER_SEED=<number> replays a failure; every failure names its seed.
std::uint32_t Seed() {
  const char* text = std::getenv("CORVIEW_FILTER_SEED");
  return text != nullptr ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : 20261215u;
}

std::int32_t Uniform(std::mt19937& rng, std::int32_t low, std::int32_t high) {
  return std::uniform_int_distribution<std::int32_t>(low, high)(rng);
}

// A sheet of noise and rising runs whose steps stray by a pixel now and then.
Sheet RandomSheet(std::mt19937& rng, std::int32_t width, std::int32_t height, double fill) {
  Sheet sheet;
  sheet.SetSize(width, height);
  const std::int32_t colours = Uniform(rng, 1, 4);
  const auto colour = [&] { return kPalette[Uniform(rng, 0, colours - 1)]; };
  const auto points = static_cast<std::int64_t>(fill * width * height) + 1;
  const std::int32_t jitter_percent = Uniform(rng, 0, 60);
  for (std::int64_t placed = 0; placed < points;) {
    std::int32_t c = Uniform(rng, 0, width - 1);
    std::int32_t r = Uniform(rng, 0, height - 1);
    if (Uniform(rng, 0, 2) == 0) {  // noise
      sheet.SetPixel(c, r, colour());
      ++placed;
      continue;
    }
    // A run either drifts (each stray step moves the rest of it) or wobbles by a pixel about
    // one diagonal, which makes steps match off the diagonal many times in a row.
    const Colour run_colour = colour();
    const bool wobble = Uniform(rng, 0, 1) == 0;
    const std::int32_t length = Uniform(rng, 1, std::max(width, height) + 2);
    for (std::int32_t i = 0; i < length && placed < points; ++i, ++placed) {
      const std::int32_t stray = Uniform(rng, 0, 99) < jitter_percent ? Uniform(rng, 0, 2) : -1;
      const std::int32_t right = stray == 0 || stray == 2 ? 1 : 0;
      const std::int32_t up = stray == 1 || stray == 2 ? 1 : 0;
      const Colour value = Uniform(rng, 0, 19) == 0 ? colour() : run_colour;
      if (wobble) {
        sheet.SetPixel(c + i + right, r - i - up, value);
      } else {
        sheet.SetPixel(c, r, value);
        c += 1 + right;
        r -= 1 + up;
      }
    }
  }
  return sheet;
}

std::string FirstDifference(const Sheet& a, const Sheet& b) {
  for (std::int32_t r = 0; r < a.Height(); ++r) {
    for (std::int32_t c = 0; c < a.Width(); ++c) {
      if (a.Pixel(c, r) != b.Pixel(c, r)) {
        std::ostringstream text;
        text << "first difference at (" << c << "," << r << "): " << a.Pixel(c, r) << " against "
             << b.Pixel(c, r);
        return text.str();
      }
    }
  }
  return "no difference";
}

struct Shape {
  std::int32_t width;
  std::int32_t height;
  double fill;
};

Shape RandomShape(std::mt19937& rng) {
  const double fill =
      Uniform(rng, 0, 1) == 0 ? 0.02 * Uniform(rng, 1, 5) : 0.1 * Uniform(rng, 1, 9);
  switch (Uniform(rng, 0, 5)) {
    case 0:
      return {1, 1, fill};
    case 1:
      return {1, Uniform(rng, 2, 40), fill};
    case 2:
      return {Uniform(rng, 2, 40), 1, fill};
    case 3:
      return {Uniform(rng, 2, 8), Uniform(rng, 2, 8), fill};
    default:
      return {Uniform(rng, 2, 70), Uniform(rng, 2, 70), fill};
  }
}

// N around and beyond the sheet's size, the degenerate values and a hex text.
std::string RandomN(std::mt19937& rng, const Shape& shape) {
  const std::int32_t size = std::max(shape.width, shape.height);
  switch (Uniform(rng, 0, 5)) {
    case 0:
      return IntToStr(Uniform(rng, -1, 1));
    case 1:
      return IntToStr(Uniform(rng, 2, 5));
    case 2:
      return std::string("$").append(std::to_string(Uniform(rng, 2, 9)));
    case 3:
      return IntToStr(Uniform(rng, size - 1, size + 2));
    case 4:
      return "2147483647";
    default:
      return IntToStr(Uniform(rng, 2, size + 2));
  }
}

bool CheckAgainstReference(const Sheet& original, const std::string& n, bool tolerant,
                           const std::string& what) {
  Sheet fast = original;
  Sheet reference = original;
  const FilterMode mode = tolerant ? FilterMode::kTolerant : FilterMode::kStrict;
  FilterSheet(fast, mode, StrToInt(n));
  FilterSheetReference(reference, mode, StrToInt(n));
  EXPECT_TRUE(fast == reference) << what << ", N '" << n << "', "
                                 << (tolerant ? "tolerant" : "strict") << ": "
                                 << FirstDifference(fast, reference);
  return fast == reference;
}

TEST(FilterDifferential, FastMatchesReferenceOnSmallSheets) {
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
    for (const bool tolerant : {false, true}) {
      const FilterMode mode = tolerant ? FilterMode::kTolerant : FilterMode::kStrict;
      Sheet banded = original;
      Sheet reference = original;
      FilterSheetInBands(banded, mode, StrToInt(n), band);
      FilterSheetReference(reference, mode, StrToInt(n));
      ASSERT_TRUE(banded == reference)
          << "seed " << seed << ", sheet " << i << " (" << shape.width << " x " << shape.height
          << ", fill " << shape.fill << "), bands of " << band << ", N '" << n << "', "
          << (tolerant ? "tolerant" : "strict") << ": " << FirstDifference(banded, reference);
    }
  }
}

// Sheets of many rows and points, where the memo of a diagonal is reused over many rows, and
// one wider than a band of the sweep, whose runs cross the edge between its two bands.
TEST(FilterDifferential, FastMatchesReferenceOnLargeSheets) {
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
    Sheet filtered = original;
    FilterSheet(filtered, FilterMode::kStrict, n);
    ASSERT_TRUE(filtered == expected)
        << "seed " << seed << ", sheet " << i << " (" << shape.width << " x " << shape.height
        << "), N " << n << ": " << FirstDifference(filtered, expected);
  }
}

}  // namespace
}  // namespace corview
