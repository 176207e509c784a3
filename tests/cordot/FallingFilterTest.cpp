// The falling filter is the rising one seen in a mirror: mirror the columns, filter, mirror back.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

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
