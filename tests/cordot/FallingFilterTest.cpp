// The falling filter is the rising one seen in a mirror: mirror the columns, filter, mirror back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/Sheet.h"
#include "filter/Filter.h"

namespace corview {
namespace {

constexpr Colour kPalette[] = {kRed, 0xFF0000, kRed + 0xFF0000};

std::int32_t Uniform(std::mt19937& rng, std::int32_t low, std::int32_t high) {
  return std::uniform_int_distribution<std::int32_t>(low, high)(rng);
}

Sheet MirrorColumns(const Sheet& sheet) {
  Sheet mirror = sheet;
  for (std::int32_t r = 0; r < sheet.Height(); ++r) {
    for (std::int32_t c = 0; c < sheet.Width(); ++c) {
      mirror.SetPixel(sheet.Width() - 1 - c, r, sheet.Pixel(c, r));
    }
  }
  return mirror;
}

// Noise and falling runs (down and to the right) that stray by a pixel now and then.
Sheet RandomSheet(std::mt19937& rng) {
  Sheet sheet;
  sheet.SetSize(Uniform(rng, 1, 40), Uniform(rng, 1, 40));
  const std::int32_t colours = Uniform(rng, 1, 3);
  const auto colour = [&] { return kPalette[Uniform(rng, 0, colours - 1)]; };
  const std::int32_t runs = Uniform(rng, 0, 12);
  for (std::int32_t i = 0; i < runs; ++i) {
    std::int32_t c = Uniform(rng, 0, sheet.Width() - 1), r = Uniform(rng, 0, sheet.Height() - 1);
    const Colour value = colour();
    for (std::int32_t step = Uniform(rng, 1, 12); step > 0; --step) {
      sheet.SetPixel(c, r, value);
      c += 1 + (Uniform(rng, 0, 4) == 0 ? 1 : 0);
      r += 1 + (Uniform(rng, 0, 4) == 0 ? 1 : 0);
    }
  }
  for (std::int32_t i = Uniform(rng, 0, sheet.Width() * sheet.Height() / 4); i > 0; --i) {
    sheet.SetPixel(Uniform(rng, 0, sheet.Width() - 1), Uniform(rng, 0, sheet.Height() - 1),
                   colour());
  }
  return sheet;
}

TEST(FallingFilter, IsMirrorFilterMirrorOnRandomSheets) {
  std::mt19937 rng(20261215u);
  for (int round = 0; round < 600; ++round) {
    const Sheet sheet = RandomSheet(rng);
    const FilterMode mode = round % 2 == 0 ? FilterMode::kStrict : FilterMode::kTolerant;
    const std::int32_t n = Uniform(rng, -1, 8);
    Sheet expected = MirrorColumns(sheet);
    FilterSheet(expected, mode, n);
    expected = MirrorColumns(expected);
    Sheet falling = sheet;
    FilterSheet(falling, mode, n, FilterDirection::kFalling);
    ASSERT_TRUE(falling == expected) << "round " << round << " N=" << n
                                     << (mode == FilterMode::kStrict ? " strict" : " tolerant");
  }
}

// A sheet of points a million pixels a side, with falling runs and noise in three colours:
// the falling filter keeps what the rising one keeps on its mirror. Its points are visited
// once, as the sheet lists them: visiting them row by row looked up every column that holds a
// point once a row, which took minutes on sheets of millions of points.
TEST(FallingFilter, SheetOfPointsIsMirrorFilterMirror) {
  constexpr std::int32_t kSide = 1000000;
  const auto points_of = [](const Sheet& sheet, bool mirrored) {
    std::vector<std::int64_t> points;
    sheet.ForEachPointIn(0, kSide, 0, kSide, [&](std::int32_t c, std::int32_t r, Colour v) {
      const std::int64_t column = mirrored ? kSide - 1 - c : c;
      points.push_back((column << 44) | (std::int64_t{r} << 24) | v);
    });
    std::sort(points.begin(), points.end());
    return points;
  };
  for (const FilterMode mode : {FilterMode::kStrict, FilterMode::kTolerant}) {
    std::mt19937 rng(11);
    Sheet sheet, mirror;
    for (Sheet* s : {&sheet, &mirror}) {
      s->ForceForm(SheetForm::kSparse);
      s->SetSize(kSide, kSide);
    }
    const auto plot = [&](std::int32_t c, std::int32_t r, Colour value) {
      if (c >= kSide || r >= kSide) return;
      sheet.SetPixel(c, r, value);
      mirror.SetPixel(kSide - 1 - c, r, value);
    };
    for (int run = 0; run < 300; ++run) {
      std::int32_t c = Uniform(rng, 0, kSide - 1), r = Uniform(rng, 0, kSide - 1);
      const Colour value = kPalette[Uniform(rng, 0, 2)];
      for (std::int32_t step = Uniform(rng, 1, 12); step > 0; --step) {
        plot(c, r, value);
        c += 1 + (Uniform(rng, 0, 4) == 0 ? 1 : 0);
        r += 1 + (Uniform(rng, 0, 4) == 0 ? 1 : 0);
      }
    }
    for (int i = 0; i < 3000; ++i) {
      plot(Uniform(rng, 0, kSide - 1), Uniform(rng, 0, kSide - 1), kPalette[Uniform(rng, 0, 2)]);
    }
    ASSERT_FALSE(sheet.IsDense());
    FilterSheet(mirror, mode, 4);
    FilterSheet(sheet, mode, 4, FilterDirection::kFalling);
    const std::vector<std::int64_t> kept = points_of(sheet, false);
    EXPECT_EQ(kept, points_of(mirror, true))
        << (mode == FilterMode::kStrict ? "strict" : "tolerant");
    EXPECT_GT(kept.size(), 300u);
  }
}

TEST(FallingFilter, RisingDirectionIsTodaysFilter) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    const Sheet sheet = RandomSheet(rng);
    const FilterMode mode = round % 2 == 0 ? FilterMode::kStrict : FilterMode::kTolerant;
    Sheet expected = sheet, rising = sheet;
    FilterSheet(expected, mode, 3);
    FilterSheet(rising, mode, 3, FilterDirection::kRising);
    ASSERT_TRUE(rising == expected) << "round " << round;
  }
}

}  // namespace
}  // namespace corview
