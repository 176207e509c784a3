#include <gtest/gtest.h>

#include <cstdint>
#include <random>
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

// CollectPoints in both of its forms (the vector form only where the processor has it) against
// the plain visit, over single points at every offset of the vector form's 32-pixel blocks and
// over random rows of every density, from any first column.
class CollectPointsForms : public ::testing::TestWithParam<point_scan::Form> {
 protected:
  void SetUp() override { point_scan::UseForm(GetParam()); }
  void TearDown() override { point_scan::UseForm(point_scan::BestForm()); }

  static std::vector<std::int32_t> Collected(const std::vector<std::uint8_t>& row,
                                             std::int32_t first, std::int32_t last) {
    std::vector<std::int32_t> out(static_cast<std::size_t>(last - first) + kCollectSlack, -7);
    out.resize(CollectPoints(row.data(), first, last, out.data()));
    return out;
  }
};

TEST_P(CollectPointsForms, FindsWhatTheVisitFinds) {
  for (std::int32_t width = 1; width <= 100; ++width) {
    for (std::int32_t column = 0; column < width; ++column) {
      for (int byte = 0; byte < 3; ++byte) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3, 0xFF);
        row[static_cast<std::size_t>(column) * 3 + byte] = 0x7F;
        ASSERT_EQ(Collected(row, 0, width), std::vector<std::int32_t>{column})
            << "width " << width << ", column " << column << ", byte " << byte;
      }
    }
  }
  std::mt19937 rng(20261215);
  for (const int percent : {0, 1, 10, 30, 70, 100}) {
    for (int round = 0; round < 40; ++round) {
      const std::int32_t width = std::uniform_int_distribution<std::int32_t>(1, 300)(rng);
      std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3, 0xFF);
      for (std::int32_t c = 0; c < width; ++c) {
        if (std::uniform_int_distribution<int>(0, 99)(rng) < percent) {
          row[static_cast<std::size_t>(c) * 3 + static_cast<std::size_t>(c % 3)] =
              static_cast<std::uint8_t>(rng());
        }
      }
      const std::int32_t first = std::uniform_int_distribution<std::int32_t>(0, width)(rng);
      ASSERT_EQ(Collected(row, first, width), Visited(row, first, width))
          << percent << " %, width " << width << ", first " << first;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, CollectPointsForms,
                         ::testing::Values(point_scan::Form::kPlain, point_scan::Form::kVector),
                         [](const auto& form) {
                           return form.param == point_scan::Form::kPlain ? "plain" : "vector";
                         });

TEST(CollectPoints, UsesTheVectorFormWhereTheProcessorHasIt) {
  EXPECT_EQ(point_scan::ActiveForm(), point_scan::BestForm());
  point_scan::UseForm(point_scan::Form::kPlain);
  EXPECT_EQ(point_scan::ActiveForm(), point_scan::Form::kPlain);
  point_scan::UseForm(point_scan::Form::kVector);
  EXPECT_EQ(point_scan::ActiveForm(), point_scan::BestForm());
  point_scan::UseForm(point_scan::BestForm());
}

}  // namespace
}  // namespace corview
