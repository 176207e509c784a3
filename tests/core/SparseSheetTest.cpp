#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "core/Errors.h"
#include "core/Sheet.h"

namespace corview {
namespace {

Sheet MakeSheet(SheetForm form, std::int32_t width, std::int32_t height) {
  Sheet sheet;
  sheet.ForceForm(form);
  sheet.SetSize(width, height);
  return sheet;
}

std::string Points(const Sheet& sheet) {
  std::string seen;
  sheet.ForEachPointIn(0, sheet.Width(), 0, sheet.Height(),
                       [&](std::int32_t column, std::int32_t row, Colour colour) {
                         seen += std::to_string(column) + "," + std::to_string(row) + "=" +
                                 std::to_string(colour) + " ";
                       });
  return seen;
}

TEST(SparseSheet, TheFormFollowsTheSize) {
  struct Case {
    std::int32_t width, height;
    bool dense;
  };
  const Case kCases[] = {
      {1, 1, true},          {16384, 16384, true},  // 2^28 pixels, the largest dense sheet
      {16384, 16385, false}, {INT32_MAX, INT32_MAX, false}, {INT32_MAX, 0, true},  // empty
  };
  for (const Case& c : kCases) {
    Sheet sheet;
    sheet.SetSize(c.width, c.height);
    EXPECT_EQ(sheet.IsDense(), c.dense) << c.width << " x " << c.height;
  }
}

// Every write and read of the one interface, mixed at random on both forms, gives the same
// pixels: plain writes, white writes that erase, summed colours in write order (a sum that
// reaches white empties the pixel), resizes that cut and grow, reads between the writes.
TEST(SparseSheet, BothFormsAgreeOnRandomWritesReadsAndResizes) {
  constexpr Colour kColours[] = {kRed, 0x555555, 0xAAAAAA, 0xFFFFFE, kWhite, 1, 0x01000000 | 7};
  std::mt19937 rng(20261215);
  const auto uniform = [&](std::int32_t low, std::int32_t high) {
    return std::uniform_int_distribution<std::int32_t>(low, high)(rng);
  };
  for (int round = 0; round < 300; ++round) {
    Sheet dense = MakeSheet(SheetForm::kDense, uniform(0, 12), uniform(0, 12));
    Sheet sparse = MakeSheet(SheetForm::kSparse, dense.Width(), dense.Height());
    ASSERT_TRUE(sparse.Empty() || !sparse.IsDense());
    const int steps = uniform(1, 400);
    for (int step = 0; step < steps; ++step) {
      const std::int32_t c = uniform(-1, dense.Width());
      const std::int32_t r = uniform(-1, dense.Height());
      const Colour colour = kColours[uniform(0, 6)];
      switch (uniform(0, 9)) {
        case 0:
          dense.SetPixel(c, r, colour);
          sparse.SetPixel(c, r, colour);
          break;
        case 1:
        case 2:
          ASSERT_EQ(dense.Pixel(c, r), sparse.Pixel(c, r)) << round << ": " << c << "," << r;
          break;
        case 3: {
          const std::int32_t width = uniform(0, 12);
          const std::int32_t height = uniform(0, 12);
          dense.SetSize(width, height);
          sparse.SetSize(width, height);
          break;
        }
        default:
          for (int i = uniform(1, 30); i > 0; --i) {
            dense.AddPixel(c, r, colour);
            sparse.AddPixel(c, r, colour);
          }
      }
    }
    ASSERT_TRUE(dense == sparse) << "round " << round;
    ASSERT_TRUE(sparse == dense) << "round " << round;
    ASSERT_EQ(Points(dense), Points(sparse)) << "round " << round;
    ASSERT_EQ(dense.HasPoints(), sparse.HasPoints()) << "round " << round;
  }
}

TEST(SparseSheet, SummedColoursFollowTheWriteOrder) {
  // 0x555555 three times reaches white: the pixel is empty, and a fourth point starts again.
  for (const SheetForm form : {SheetForm::kDense, SheetForm::kSparse}) {
    Sheet sheet = MakeSheet(form, 3, 3);
    for (int i = 0; i < 3; ++i) sheet.AddPixel(1, 1, 0x555555);
    EXPECT_EQ(sheet.Pixel(1, 1), kWhite);
    EXPECT_FALSE(sheet.HasPoints());
    for (int i = 0; i < 4; ++i) sheet.AddPixel(1, 1, 0x555555);
    EXPECT_EQ(sheet.Pixel(1, 1), 0x555555u);
    // Red twice is 510; a plain write then replaces, a later add sums again.
    for (int i = 0; i < 2; ++i) sheet.AddPixel(0, 2, kRed);
    sheet.AddPixel(2, 0, 0xFFFFFE);
    sheet.SetPixel(2, 0, 5);
    sheet.AddPixel(2, 0, 0xFFFFFE);
    EXPECT_EQ(Points(sheet), "2,0=3 1,1=5592405 0,2=510 ") << (form == SheetForm::kDense);
  }
}

// Logs of many writes are sorted in bands through a second array, on two threads; the result
// must be that of the writes made one by one: summed colours in write order, erasing writes,
// writes onto earlier points, points crowded into a few columns or spread over a wide sheet.
TEST(SparseSheet, LargeLogsFoldAsTheWritesWentIn) {
  struct Case {
    const char* name;
    std::int32_t width, height;
    int writes;
    bool one_colour;  // the log's order then need not be kept
    bool onto_points;
  };
  const Case kCases[] = {
      {"one colour, white sheet", 2000, 2000, 3000000, true, false},
      {"mixed writes, white sheet", 2000, 2000, 1500000, false, false},
      {"mixed writes onto points", 2000, 2000, 1500000, false, true},
      {"two columns", 2, 100000, 300000, false, false},
      {"one row", 100000, 1, 300000, false, true},
      {"two pixels, over a million writes each", 1, 2, 2400000, false, false},
  };
  constexpr Colour kColours[] = {0x555555, 0xAAAAAA, kRed, kWhite, 7};
  for (const Case& c : kCases) {
    std::mt19937 rng(7);
    const auto uniform = [&](std::int32_t high) {
      return std::uniform_int_distribution<std::int32_t>(0, high - 1)(rng);
    };
    Sheet dense = MakeSheet(SheetForm::kDense, c.width, c.height);
    Sheet sparse = MakeSheet(SheetForm::kSparse, c.width, c.height);
    const auto write = [&](bool summed, std::int32_t column, std::int32_t row, Colour colour) {
      for (Sheet* sheet : {&dense, &sparse}) {
        if (summed) {
          sheet->AddPixel(column, row, colour);
        } else {
          sheet->SetPixel(column, row, colour);
        }
      }
    };
    if (c.onto_points) {
      for (int i = 0; i < c.writes / 4; ++i) {
        write(true, uniform(c.width), uniform(c.height), kColours[uniform(5)]);
      }
      ASSERT_EQ(sparse.Pixel(0, 0), dense.Pixel(0, 0));  // folds the first writes
    }
    for (int i = 0; i < c.writes; ++i) {
      if (c.one_colour) {
        write(true, uniform(c.width), uniform(c.height), kRed);
      } else {
        write(uniform(4) != 0, uniform(c.width), uniform(c.height), kColours[uniform(5)]);
      }
    }
    ASSERT_TRUE(sparse == dense) << c.name;
  }
}

TEST(SparseSheet, ConvertsBothWaysKeepingWhatFits) {
  Sheet sheet = MakeSheet(SheetForm::kAuto, 5, 4);
  sheet.SetPixel(0, 0, 1);
  sheet.SetPixel(4, 3, 2);
  sheet.SetPixel(2, 1, 3);
  sheet.SetSize(100000, 100000);  // sparse now
  ASSERT_FALSE(sheet.IsDense());
  EXPECT_EQ(Points(sheet), "0,0=1 2,1=3 4,3=2 ");
  sheet.SetPixel(99999, 99999, 4);
  sheet.SetSize(3, 100000);  // still sparse, cut at the right
  EXPECT_EQ(Points(sheet), "0,0=1 2,1=3 ");
  sheet.SetSize(3, 2);  // dense again
  ASSERT_TRUE(sheet.IsDense());
  EXPECT_EQ(Points(sheet), "0,0=1 2,1=3 ");
  sheet.SetSize(INT32_MAX, 0);
  EXPECT_TRUE(sheet.Empty());
  sheet.SetSize(INT32_MAX, INT32_MAX);
  EXPECT_FALSE(sheet.HasPoints());
  EXPECT_EQ(sheet.Pixel(INT32_MAX - 1, INT32_MAX - 1), kWhite);
  EXPECT_EQ(sheet.Pixel(INT32_MAX, 0), kOutside);
}

TEST(SparseSheet, RowsComeTopDownAcrossRoundsOfRows) {
  // Enough points that ForEachPointIn takes them in several rounds of rows.
  Sheet sheet = MakeSheet(SheetForm::kSparse, 3000, 3000);
  for (std::int32_t c = 0; c < 3000; ++c) {
    for (std::int32_t r = c % 7; r < 3000; r += 7) sheet.SetPixel(c, r, 1);
  }
  std::int64_t count = 0;
  std::int64_t last = -1;
  bool ordered = true;
  sheet.ForEachPointIn(10, 2990, 5, 2995, [&](std::int32_t c, std::int32_t r, Colour) {
    const std::int64_t at = std::int64_t{r} * 3000 + c;
    ordered = ordered && at > last && c >= 10 && c < 2990 && r >= 5 && r < 2995;
    last = at;
    ++count;
  });
  EXPECT_TRUE(ordered);
  std::int64_t expected = 0;
  for (std::int32_t c = 10; c < 2990; ++c) {
    for (std::int32_t r = c % 7; r < 2995; r += 7) expected += r >= 5 ? 1 : 0;
  }
  EXPECT_EQ(count, expected);
}

TEST(SparseSheet, RunningOutOfMemoryKeepsWhatWasDrawn) {
  Sheet sheet = MakeSheet(SheetForm::kSparse, 100000, 100000);
  sheet.Sparse().LimitPoints(5000);
  std::int32_t drawn = 0;
  try {
    for (; drawn < 10000; ++drawn) sheet.AddPixel(drawn, drawn, kRed);
    FAIL() << "no limit";
  } catch (const SheetSizeError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Zu wenig Arbeitsspeicher", 0), 0u) << e.what();
  }
  EXPECT_EQ(drawn, 5000);
  EXPECT_EQ(sheet.Sparse().Count(), 5000u);
  EXPECT_EQ(sheet.Pixel(4999, 4999), kRed);
  EXPECT_EQ(sheet.Pixel(5000, 5000), kWhite);
}

}  // namespace
}  // namespace corview
