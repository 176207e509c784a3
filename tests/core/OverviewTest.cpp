#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/Overview.h"
#include "core/Sheet.h"

namespace corview {
namespace {

// The reduction as it is defined: every pixel of every block, rows from the top, each from the
// left, the first that is not white.
std::vector<Colour> PlainReduction(const Sheet& sheet, std::int64_t factor) {
  std::vector<Colour> image;
  for (std::int64_t y = 0; y * factor < sheet.Height(); ++y) {
    for (std::int64_t x = 0; x * factor < sheet.Width(); ++x) {
      Colour first = kWhite;
      for (std::int64_t r = y * factor; r < (y + 1) * factor && first == kWhite; ++r) {
        for (std::int64_t c = x * factor; c < (x + 1) * factor && first == kWhite; ++c) {
          const Colour pixel =
              sheet.Pixel(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r));
          if (pixel != kWhite && pixel != kOutside) first = pixel;
        }
      }
      image.push_back(first);
    }
  }
  return image;
}

std::vector<Colour> StreamedReduction(const Sheet& sheet, std::int64_t factor) {
  std::vector<Colour> image;
  std::int64_t next_row = 0;
  ForEachReducedRow(sheet, factor, [&](std::int64_t y, std::span<const Colour> row) {
    EXPECT_EQ(y, next_row++);
    EXPECT_EQ(static_cast<std::int64_t>(row.size()), ReducedSide(sheet.Width(), factor));
    image.insert(image.end(), row.begin(), row.end());
  });
  return image;
}

// A random sheet: `density` of its pixels are points, in a few colours so that which point of
// a block comes first shows.
Sheet RandomSheet(std::mt19937& random, std::int32_t width, std::int32_t height, double density,
                  SheetForm form = SheetForm::kAuto) {
  Sheet sheet;
  sheet.ForceForm(form);
  sheet.SetSize(width, height);
  std::bernoulli_distribution is_point(density);
  std::uniform_int_distribution<Colour> colour(0, 5);
  for (std::int32_t r = 0; r < height; ++r) {
    for (std::int32_t c = 0; c < width; ++c) {
      if (is_point(random)) sheet.SetPixel(c, r, colour(random) * 0x030201);
    }
  }
  return sheet;
}

TEST(Overview, ReducedSideAndFitFactor) {
  EXPECT_EQ(ReducedSide(10, 3), 4);
  EXPECT_EQ(ReducedSide(9, 3), 3);
  EXPECT_EQ(ReducedSide(1, 1000), 1);
  EXPECT_EQ(ReducedSide(0, 5), 0);
  EXPECT_EQ(ReducedSide(INT32_MAX, 1), INT32_MAX);
  EXPECT_EQ(ReducedSide(INT32_MAX, INT64_MAX), 1);
  // The smallest factor whose image fits: 1000 / 300 needs 4 (3 would give 334).
  EXPECT_EQ(FitFactor(1000, 10, 300, 300), 4);
  EXPECT_EQ(FitFactor(10, 1000, 300, 300), 4);
  EXPECT_EQ(FitFactor(300, 300, 300, 300), 1);
  EXPECT_EQ(FitFactor(INT32_MAX, INT32_MAX, 1, 1), INT32_MAX);
  EXPECT_EQ(FitFactor(0, 0, 10, 10), 1);
}

// Against the plain model on random sheets, every factor up to past the longer side, with
// finest index blocks of several sizes: blocks cut by the sheet's edge, blocks that cut the
// index's blocks, 1-pixel-wide and 1-pixel-high sheets, empty and full ones.
TEST(Overview, EqualsThePlainReductionOnRandomSheets) {
  std::mt19937 random(20261215);
  struct Shape {
    std::int32_t width, height;
    double density;
  };
  const Shape kShapes[] = {{1, 1, 1.0},    {1, 57, 0.1},   {57, 1, 0.1},  {1, 40, 0.0},
                           {37, 23, 0.02}, {64, 64, 0.01}, {50, 70, 0.3}, {33, 65, 1.0},
                           {80, 3, 0.05},  {61, 59, 0.002}};
  const std::int64_t kMaxCells[] = {1, 3, 16, 100, 1 << 20};
  for (const Shape& shape : kShapes) {
    for (const SheetForm form : {SheetForm::kDense, SheetForm::kSparse}) {
      const Sheet sheet = RandomSheet(random, shape.width, shape.height, shape.density, form);
      for (const std::int64_t cells : kMaxCells) {
        Overview overview(cells);
        overview.Build(sheet);
        for (std::int64_t factor = 1; factor <= std::max(shape.width, shape.height) + 2; ++factor) {
          const std::vector<Colour> expected = PlainReduction(sheet, factor);
          const std::string row = std::string(sheet.IsDense() ? "dense " : "sparse ") +
                                  std::to_string(shape.width) + " x " +
                                  std::to_string(shape.height) + ", cells " +
                                  std::to_string(cells) + ", factor " + std::to_string(factor);
          ASSERT_EQ(overview.Reduce(sheet, factor), expected) << row;
          if (cells == 1) {
            ASSERT_EQ(StreamedReduction(sheet, factor), expected) << row;
          }
        }
      }
    }
  }
}

// A sheet of points with enough of them that its index is made by two threads, each taking a
// side of a cut between blocks: every factor's image equals the dense sheet's.
TEST(Overview, ASheetOfPointsIndexesLikeADenseOne) {
  std::mt19937 random(20261216);
  const Sheet dense = RandomSheet(random, 1500, 1000, 0.75, SheetForm::kDense);
  Sheet sparse = dense;
  sparse.ForceForm(SheetForm::kSparse);
  ASSERT_FALSE(sparse.IsDense());
  for (const std::int64_t cells : {std::int64_t{64}, std::int64_t{5000}}) {
    Overview from_dense(cells);
    from_dense.Build(dense);
    Overview from_sparse(cells);
    from_sparse.Build(sparse);
    for (const std::int64_t factor : {1, 3, 16, 37, 128, 1500}) {
      ASSERT_EQ(from_sparse.Reduce(sparse, factor), from_dense.Reduce(dense, factor))
          << "cells " << cells << ", factor " << factor;
    }
    ASSERT_EQ(StreamedReduction(sparse, 7), StreamedReduction(dense, 7)) << "cells " << cells;
  }
}

// A block whose first point lies in a lower row of the index's left block than in its right
// one: the row decides, not the block.
TEST(Overview, TheFirstRowWinsAcrossIndexBlocks) {
  Sheet sheet;
  sheet.SetSize(8, 8);
  sheet.SetPixel(1, 3, 0x10);  // left half, lower
  sheet.SetPixel(6, 1, 0x20);  // right half, higher: first
  sheet.SetPixel(0, 1, kWhite);
  Overview overview(4);  // blocks of 4
  overview.Build(sheet);
  EXPECT_EQ(overview.Reduce(sheet, 8), std::vector<Colour>{0x20});
  EXPECT_EQ(overview.Reduce(sheet, 7), (std::vector<Colour>{0x20, kWhite, kWhite, kWhite}));
  sheet.SetPixel(2, 1, 0x30);  // same row, further left: first
  overview.Build(sheet);
  EXPECT_EQ(overview.Reduce(sheet, 8), std::vector<Colour>{0x30});
  EXPECT_EQ(overview.Reduce(sheet, 6), (std::vector<Colour>{0x30, 0x20, kWhite, kWhite}));
}

// One block over three index blocks, the middle one empty: the sheet is read in two runs, and
// the right one's point lies a row higher than the left one's.
TEST(Overview, TheFirstRowWinsAcrossRunsOfOneBlock) {
  Sheet sheet;
  sheet.SetSize(12, 8);
  sheet.SetPixel(1, 2, 0x10);  // rows 1 and 2 are read in one go
  sheet.SetPixel(9, 1, 0x20);
  Overview overview(6);  // blocks of 4: 3 x 2 of them
  overview.Build(sheet);
  ASSERT_EQ(overview.FinestSide(), 4);
  EXPECT_EQ(overview.Reduce(sheet, 12), std::vector<Colour>{0x20});
  EXPECT_EQ(overview.Reduce(sheet, 12), PlainReduction(sheet, 12));
}

// A sheet of points is streamed a round of image rows at a time, a round about a million
// pixels: images this wide take one or two rows a round, and their blocks' points arrive
// column by column across the seams between rounds.
TEST(Overview, WideSheetOfPointsStreamsLikeADenseOne) {
  std::mt19937 random(20261217);
  const Sheet dense = RandomSheet(random, 1200001, 7, 0.01, SheetForm::kDense);
  Sheet sparse = dense;
  sparse.ForceForm(SheetForm::kSparse);
  sparse.SetPixel(1200000, 6, 0x42);  // the last row and column
  Sheet dense_too = dense;
  dense_too.SetPixel(1200000, 6, 0x42);
  for (const std::int64_t factor : {1, 2, 3}) {
    ASSERT_EQ(StreamedReduction(sparse, factor), StreamedReduction(dense_too, factor))
        << "factor " << factor;
  }
}

// Every way the index and the streamed image are made, against the plain model.
void ExpectPlainReductions(const Sheet& sheet, const std::string& stage) {
  Overview overview(64);
  overview.Build(sheet);
  for (const std::int64_t factor : {1, 2, 3, 7, 8, 13, 32, 50, 301}) {
    const std::vector<Colour> expected = PlainReduction(sheet, factor);
    ASSERT_EQ(overview.Reduce(sheet, factor), expected) << stage << ", factor " << factor;
    ASSERT_EQ(StreamedReduction(sheet, factor), expected) << stage << ", factor " << factor;
  }
}

// A sheet of points through what a session does to it: drawn, drawn over (summed colours, one
// sum white again), cut smaller, grown, and thinned as noise removal does, in place.
TEST(Overview, ASheetOfPointsFollowsEveryChange) {
  std::mt19937 random(20261218);
  Sheet sheet;
  sheet.ForceForm(SheetForm::kSparse);
  sheet.SetSize(300, 200);
  std::uniform_int_distribution<std::int32_t> column(0, 299);
  std::uniform_int_distribution<std::int32_t> row(0, 199);
  for (int i = 0; i < 3000; ++i) sheet.AddPixel(column(random), row(random), 0x010203);
  sheet.AddPixel(100, 0, 0x7FFFFF);
  sheet.AddPixel(101, 0, 0x7FFFFF);
  ExpectPlainReductions(sheet, "drawn");

  for (int i = 0; i < 3000; ++i) sheet.AddPixel(column(random), row(random), 0x100000);
  sheet.AddPixel(100, 0, 0x800000);  // sums to white: no longer a point
  ASSERT_EQ(sheet.Pixel(100, 0), kWhite);
  ExpectPlainReductions(sheet, "drawn over");

  sheet.SetSize(211, 157);
  ExpectPlainReductions(sheet, "cut");
  sheet.SetSize(400, 180);
  ExpectPlainReductions(sheet, "grown");

  std::bernoulli_distribution drop(0.5);
  for (SparsePoint& p : sheet.Sparse().Points()) {
    if (drop(random)) p.colour = kWhite;
  }
  sheet.Sparse().DropWhite();
  ExpectPlainReductions(sheet, "thinned");
  ASSERT_FALSE(sheet.IsDense());
}

// The largest sheet a header names, with points at its far edges: positions and factors near
// 2^31 are placed in their blocks exactly. The model: each point's block keeps the first.
TEST(Overview, TheLargestSheetPlacesPointsInTheirBlocks) {
  constexpr std::int32_t kSide = INT32_MAX;
  const std::int32_t kPlaces[][2] = {{0, 0},
                                     {kSide - 1, kSide - 1},
                                     {kSide - 1, 0},
                                     {0, kSide - 1},
                                     {1073741823, 1073741824},
                                     {1073741824, 1073741823},
                                     {2147483, 4294966},
                                     {2147482, 4294967},
                                     {999999999, 1000000000},
                                     {1000000000, 999999999}};
  Sheet sheet;
  sheet.SetSize(kSide, kSide, std::size(kPlaces));
  ASSERT_FALSE(sheet.IsDense());
  Colour colour = 1;
  for (const auto& [c, r] : kPlaces) sheet.AddPixel(c, r, colour++);
  for (const std::int64_t factor :
       {std::int64_t{kSide}, std::int64_t{1073741824}, std::int64_t{1000000000},
        std::int64_t{2147484}, std::int64_t{2147483}, std::int64_t{3000017}}) {
    const std::int64_t side = ReducedSide(kSide, factor);
    std::vector<Colour> expected(static_cast<std::size_t>(side * side), kWhite);
    std::vector<std::int64_t> first(expected.size(), INT64_MAX);
    colour = 1;
    for (const auto& [c, r] : kPlaces) {
      const auto at = static_cast<std::size_t>(r / factor * side + c / factor);
      const std::int64_t key = std::int64_t{r} << 32 | c;
      if (key < first[at]) {
        first[at] = key;
        expected[at] = colour;
      }
      ++colour;
    }
    ASSERT_EQ(StreamedReduction(sheet, factor), expected) << "factor " << factor;
    // An index of one block of 2^31 pixels a side, and one of the usual size.
    for (const std::int64_t cells : {std::int64_t{1}, Overview::kDefaultMaxCells}) {
      Overview overview(cells);
      overview.Build(sheet);
      ASSERT_EQ(overview.Reduce(sheet, factor), expected) << "factor " << factor;
    }
  }
}

TEST(Overview, EmptySheetHasNoImage) {
  Sheet sheet;
  sheet.SetSize(0, 5);
  Overview overview;
  overview.Build(sheet);
  EXPECT_TRUE(overview.Built());
  EXPECT_TRUE(overview.Reduce(sheet, 1).empty());
  EXPECT_TRUE(StreamedReduction(sheet, 1).empty());
}

// The index stays small: its finest blocks grow with the sheet.
TEST(Overview, IndexIsBoundedByItsCells) {
  Sheet sheet;
  sheet.SetSize(5000, 3000);
  sheet.SetPixel(4999, 2999, 0x42);
  Overview overview(1000);
  overview.Build(sheet);
  EXPECT_EQ(overview.FinestSide(), 128);  // 40 x 24 blocks; blocks of 64 would be 79 x 47
  const std::vector<Colour> image = overview.Reduce(sheet, 100);
  ASSERT_EQ(image.size(), 50u * 30u);
  EXPECT_EQ(image.back(), 0x42u);
}

}  // namespace
}  // namespace corview
