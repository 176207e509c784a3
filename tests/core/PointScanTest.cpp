/*
 * Tests the scans that look for non-white pixels in rows of three bytes per pixel, where white is
 * three bytes of 0xFF. ForEachPoint is checked first against known columns, and then serves as the
 * reference for CollectPoints. CollectPoints and MarkValues run once per form, plain and vector.
 * The form in use is shared state outside the tests, so whoever changes it has to set it back to
 * BestForm afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/PointScan.h"

namespace corview {
namespace {

// Keeps the columns in the order of the calls, so comparing the result also catches a wrong order
// or a column visited twice. The columns count from the start of the row, not from first.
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
        // 0xFE differs from white in the lowest bit only, the smallest change a byte can show.
        row[static_cast<std::size_t>(column) * 3 + byte] = 0xFE;
        EXPECT_EQ(Visited(row, 0, width), std::vector<std::int32_t>{column})
            << "width " << width << ", column " << column << ", byte " << byte;
        EXPECT_TRUE(AnyPoint(row.data(), static_cast<std::size_t>(width)));
        // Starting just past the point must find nothing. With the point in the last column the
        // range is empty, which is allowed.
        const std::vector<std::int32_t> beyond = Visited(row, column + 1, width);
        EXPECT_TRUE(beyond.empty()) << "width " << width << ", column " << column;
      }
    }
    const std::vector<std::uint8_t> white(static_cast<std::size_t>(width) * 3, 0xFF);
    EXPECT_TRUE(Visited(white, 0, width).empty()) << "width " << width;
    EXPECT_FALSE(AnyPoint(white.data(), static_cast<std::size_t>(width)));
  }
}

// Begins at column 3 to show that a range starting inside the row neither visits earlier columns
// nor shifts the numbers.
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
  // Selects the form for the code under test, not just for this object. Without the reset in
  // TearDown, later tests would run in whichever form came last, and the check of ActiveForm at
  // the end of these tests could fail.
  void SetUp() override { point_scan::UseForm(GetParam()); }
  void TearDown() override { point_scan::UseForm(point_scan::BestForm()); }

  static std::vector<std::int32_t> Collected(const std::vector<std::uint8_t>& row,
                                             std::int32_t first, std::int32_t last) {
    // The buffer holds kCollectSlack entries more than the range has columns, room that
    // CollectPoints is given beyond the possible results. It is filled with -7, which is no
    // column, so an entry that is counted but not written shows up. The resize then cuts it to the
    // returned count.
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
  // The fixed seed makes a failure repeatable.
  std::mt19937 rng(20261215);
  for (const int percent : {0, 1, 10, 30, 70, 100}) {
    for (int round = 0; round < 40; ++round) {
      const std::int32_t width = std::uniform_int_distribution<std::int32_t>(1, 300)(rng);
      std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3, 0xFF);
      for (std::int32_t c = 0; c < width; ++c) {
        if (std::uniform_int_distribution<int>(0, 99)(rng) < percent) {
          // Changes just one of the pixel's bytes, a different one from column to column. The
          // random byte can itself be 0xFF, which leaves the pixel white, so the expected columns
          // come from Visited and not from a list of the pixels chosen here.
          row[static_cast<std::size_t>(c) * 3 + static_cast<std::size_t>(c % 3)] =
              static_cast<std::uint8_t>(rng());
        }
      }
      // Can equal width, which makes the range empty.
      const std::int32_t first = std::uniform_int_distribution<std::int32_t>(0, width)(rng);
      ASSERT_EQ(Collected(row, first, width), Visited(row, first, width))
          << percent << " %, width " << width << ", first " << first;
    }
  }
}

// The vector suite can run on any processor: a request for kVector ends up in BestForm, as the
// last test checks.
INSTANTIATE_TEST_SUITE_P(Forms, CollectPointsForms,
                         ::testing::Values(point_scan::Form::kPlain, point_scan::Form::kVector),
                         [](const auto& form) {
                           return form.param == point_scan::Form::kPlain ? "plain" : "vector";
                         });

// MarkValues in both forms against a pixel-by-pixel expectation: random rows of three values
// (two differ in one byte, one is a bit from white), any range, any first bit; and a point of a
// value not asked for, at every place of a row, is reported.
class MarkValuesForms : public CollectPointsForms {};

TEST_P(MarkValuesForms, MarksEachValueAndReportsOthers) {
  // The lowest byte of a key is the pixel's first byte in the row, so 0x0100FF is stored as FF 00
  // 01. All three keys start with FF, as white does, so the first byte alone decides nothing.
  static constexpr std::uint32_t kKeys[] = {0x0000FF, 0x0100FF, 0xFEFFFF};
  const auto put = [](std::vector<std::uint8_t>& row, std::int32_t c, std::uint32_t key) {
    for (int i = 0; i < 3; ++i) {
      row[static_cast<std::size_t>(c) * 3 + static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(key >> (8 * i));
    }
  };
  // Gives each key a zeroed mask in which column c has bit c - first + bit. The size leaves at
  // least one word past the last bit used: 70 columns from bit 7 end at bit 76 in word 1, and 77 /
  // 64 + 2 makes 3 words. As whole masks are compared, a stray mark in the spare word is noticed.
  const auto mark = [](const std::vector<std::uint8_t>& row, std::int32_t first, std::int32_t last,
                       std::int64_t bit, std::vector<std::vector<std::uint64_t>>& masks) {
    masks.assign(
        3, std::vector<std::uint64_t>(static_cast<std::size_t>((bit + last - first) / 64 + 2), 0));
    std::uint64_t* out[] = {masks[0].data(), masks[1].data(), masks[2].data()};
    return MarkValues(row.data(), first, last, kKeys, 3, out, bit);
  };
  std::mt19937 rng(20261215);
  const auto uniform = [&](std::int32_t low, std::int32_t high) {
    return std::uniform_int_distribution<std::int32_t>(low, high)(rng);
  };
  for (const int percent : {0, 1, 20, 70, 100}) {
    for (int round = 0; round < 60; ++round) {
      const std::int32_t width = uniform(1, 300);
      std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3, 0xFF);
      for (std::int32_t c = 0; c < width; ++c) {
        if (uniform(0, 99) < percent) put(row, c, kKeys[uniform(0, 2)]);
      }
      const std::int32_t first = uniform(0, width);
      const std::int32_t last = uniform(first, width);
      // Goes past 128 so that marking also starts in the second and third word, and in the middle
      // of a word.
      const std::int64_t bit = uniform(0, 130);
      std::vector<std::vector<std::uint64_t>> masks;
      // Must be true, because each pixel is either white or one of the three keys.
      ASSERT_TRUE(mark(row, first, last, bit, masks));
      std::vector<std::vector<std::uint64_t>> expected(masks.size(),
                                                       std::vector<std::uint64_t>(masks[0].size()));
      for (std::int32_t c = first; c < last; ++c) {
        for (std::size_t i = 0; i < 3; ++i) {
          // With first 4 and bit 130, column 10 lands on 136, which is bit 8 of word 2.
          const std::size_t at = static_cast<std::size_t>(c - first + bit);
          if (row[static_cast<std::size_t>(c) * 3] == (kKeys[i] & 0xFF) &&
              row[static_cast<std::size_t>(c) * 3 + 1] == ((kKeys[i] >> 8) & 0xFF) &&
              row[static_cast<std::size_t>(c) * 3 + 2] == kKeys[i] >> 16) {
            expected[i][at / 64] |= std::uint64_t{1} << (at % 64);
          }
        }
      }
      ASSERT_EQ(masks, expected) << percent << " %, width " << width << ", columns " << first
                                 << " to " << last << ", bit " << bit;
    }
  }
  for (std::int32_t width : {5, 70, 140}) {
    for (std::int32_t c = 0; c < width; ++c) {
      std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3, 0xFF);
      for (std::int32_t k = 0; k < width; k += 3) put(row, k, kKeys[0]);
      // Stored as FF 01 00, this differs from the first key in the middle byte alone. It replaces
      // whatever column c held, including a key.
      put(row, c, 0x0001FF);
      std::vector<std::vector<std::uint64_t>> masks;
      EXPECT_FALSE(mark(row, 0, width, 7, masks)) << "width " << width << ", column " << c;
      // The same row passes once the range starts after the foreign pixel, so only pixels within
      // the range may cause the false result.
      EXPECT_TRUE(mark(row, c + 1, width, 7, masks)) << "width " << width << ", column " << c;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, MarkValuesForms,
                         ::testing::Values(point_scan::Form::kPlain, point_scan::Form::kVector),
                         [](const auto& form) {
                           return form.param == point_scan::Form::kPlain ? "plain" : "vector";
                         });

// The first check relies on every earlier test having put the best form back. Asking for kVector
// is expected to give BestForm, whether or not the processor has the vector form, and the last
// line restores the form for tests that follow.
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
