#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/PointScan.h"

namespace corview {
namespace {

std::vector<std::int32_t> Visited(const std::vector<std::uint8_t>& row, std::int32_t first,
                                  std::int32_t last) {
  std::vector<std::int32_t> columns;
  ForEachPoint(row.data(), first, last, [&](std::int32_t c) { columns.push_back(c); });
  return columns;
}

// A pixel is a point as soon as any one of its three bytes is not 0xFF, wherever it falls
// in the blocks the scan works on, and only the pixels asked for are visited.
TEST(PointScan, FindsEveryPixelWithAByteNotFF) {
  for (std::int32_t width = 1; width <= 40; ++width) {
    for (std::int32_t column = 0; column < width; ++column) {
      for (int byte = 0; byte < 3; ++byte) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3, 0xFF);
        row[static_cast<std::size_t>(column) * 3 + byte] = 0xFE;
        EXPECT_EQ(Visited(row, 0, width), std::vector<std::int32_t>{column})
            << "width " << width << ", column " << column << ", byte " << byte;
        EXPECT_TRUE(AnyPoint(row.data(), static_cast<std::size_t>(width)));
        const std::vector<std::int32_t> beyond = Visited(row, column + 1, width);
        EXPECT_TRUE(beyond.empty()) << "width " << width << ", column " << column;
      }
    }
    const std::vector<std::uint8_t> white(static_cast<std::size_t>(width) * 3, 0xFF);
    EXPECT_TRUE(Visited(white, 0, width).empty()) << "width " << width;
    EXPECT_FALSE(AnyPoint(white.data(), static_cast<std::size_t>(width)));
  }
}

TEST(PointScan, VisitsAFullRowLeftToRight) {
  std::vector<std::uint8_t> row(37 * 3, 0x00);
  std::vector<std::int32_t> all;
  for (std::int32_t c = 3; c < 37; ++c) all.push_back(c);
  EXPECT_EQ(Visited(row, 3, 37), all);
}

}  // namespace
}  // namespace corview
