#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/Sheet.h"
#include "tests/support/SheetPoints.h"

namespace corview {
namespace {

using testing::SheetPoints;

constexpr SheetForm kDense = SheetForm::kDense;
constexpr SheetForm kSparse = SheetForm::kSparse;

TEST(SheetForm, TheRuleWeighsPointsAgainstPixels) {
  struct Case {
    std::int64_t width, height;
    std::uint64_t points;
    SheetForm form;
  };
  const Case kCases[] = {
      // Small sheets are dense, however few their points.
      {1, 1, 0, kDense},
      {1024, 1024, 0, kDense},
      {1025, 1024, 0, kSparse},
      // One point in 32 pixels or more: dense.
      {10000, 10000, 3125000, kDense},
      {10000, 10000, 3124999, kSparse},
      {10000, 10000, 10000000, kDense},
      {16384, 16384, 8388608, kDense},  // 2^28 pixels, the largest dense sheet
      {16384, 16384, Sheet::kUnknownPoints, kDense},
      // Beyond 2^28 pixels no buffer, however full.
      {16384, 16385, Sheet::kUnknownPoints, kSparse},
      {100000, 100000, 3000, kSparse},
      {INT32_MAX, INT32_MAX, Sheet::kUnknownPoints, kSparse},
      {INT32_MAX, 0, 0, kDense},  // empty
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Sheet::AutoForm(c.width, c.height, c.points), c.form)
        << c.width << " x " << c.height << ", " << c.points << " points";
  }
}

// A sheet of 2000 x 1000 is dense from 62500 points on. The points it keeps count with the
// points to come, and the sheet changes its form for them without losing one.
TEST(SheetForm, AResizeForMorePointsCountsThePointsKept) {
  struct Case {
    const char* name;
    bool dense_before;
    std::int32_t kept;           // points set before the resize, in columns 1500 to 1999
    std::int32_t width, height;  // the new size
    std::uint64_t new_points;
    bool dense_after;
  };
  const Case kCases[] = {
      {"dense, enough kept, same size", true, 62500, 2000, 1000, 0, true},
      {"dense, one short, same size", true, 62499, 2000, 1000, 0, false},
      {"dense, one short, one to come", true, 62499, 2000, 1000, 1, true},
      {"sparse, few kept, many to come", false, 10, 2000, 1000, 80000, true},
      {"sparse, enough kept, none to come", false, 62500, 2000, 1000, 0, true},
      {"dense, grows 4 x with its points", true, 62500, 4000, 2000, 0, false},
      {"sparse, cut to a small sheet", false, 10, 1000, 1000, 0, true},
      {"dense, cut to columns without its points", true, 120000, 1500, 1000, 0, false},
      {"dense, cut so that half its points stay", true, 120000, 1750, 1000, 0, true},
      {"dense, cut so that too few stay", true, 80000, 1750, 1000, 0, false},
      {"sparse, grows past the buffer's bound", false, 62500, 20000, 20000, 0, false},
      {"sparse, points not known", false, 10, 2000, 1000, Sheet::kUnknownPoints, true},
  };
  for (const Case& c : kCases) {
    Sheet sheet;
    sheet.SetSize(2000, 1000, c.dense_before ? Sheet::kUnknownPoints : 0);
    ASSERT_EQ(sheet.IsDense(), c.dense_before) << c.name;
    for (std::int32_t i = 0; i < c.kept; ++i) {
      sheet.SetPixel(1500 + i % 500, i / 500, static_cast<Colour>(i % 7 + 1));
    }
    std::vector<testing::SheetPoint> expected;
    for (const testing::SheetPoint& p : SheetPoints(sheet)) {
      if (p.column < c.width && p.row < c.height) expected.push_back(p);
    }

    sheet.SetSize(c.width, c.height, c.new_points);
    EXPECT_EQ(sheet.IsDense(), c.dense_after) << c.name;
    EXPECT_EQ(sheet.Width(), c.width) << c.name;
    EXPECT_EQ(SheetPoints(sheet), expected) << c.name;
  }
}

TEST(SheetForm, AFormHeldByHandOutlastsTheRule) {
  Sheet sheet;
  sheet.ForceForm(kSparse);
  sheet.SetSize(100, 100, 10000);
  EXPECT_FALSE(sheet.IsDense());
  sheet.ForceForm(kDense);
  sheet.SetSize(5000, 5000, 0);
  EXPECT_TRUE(sheet.IsDense());
  // Back to the rule: the points the sheet holds decide.
  sheet.SetPixel(1, 1, kRed);
  sheet.ForceForm(SheetForm::kAuto);
  EXPECT_FALSE(sheet.IsDense());
  EXPECT_EQ(sheet.Pixel(1, 1), kRed);
}

}  // namespace
}  // namespace corview
