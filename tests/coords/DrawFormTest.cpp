#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "coords/Draw.h"
#include "coords/ExpectedPoints.h"
#include "core/Sheet.h"
#include "tests/support/SheetPoints.h"
#include "tests/support/TempFolder.h"

namespace corview {
namespace {

using testing::SheetPoints;
using testing::TempFolder;

// Within 1 % of the lines of a file whose points spread evenly over the grid.
TEST(ExpectedPoints, FileBytesOverAMeanLine) {
  struct Case {
    std::uint64_t bytes;
    std::int32_t width, height;
    std::uint64_t points;
  };
  const Case kCases[] = {
      {0, 100, 100, Sheet::kUnknownPoints},  // a pipe: not known
      {4000, 9, 9, 1000},                    // "x,y" LF: 4 bytes a line
      // 1 .. 10000 have 3.89 digits on average: 9.78 bytes a line.
      {97800, 10000, 10000, 10000},
      {978000000, 10000, 10000, 100000000},
      // 2147483647 x 2147483647: 9.53 digits each, 21.06 bytes a line.
      {21060, INT32_MAX, INT32_MAX, 1000},
  };
  for (const Case& c : kCases) {
    const std::uint64_t expected = ExpectedPoints(c.bytes, c.width, c.height);
    if (c.points == Sheet::kUnknownPoints) {
      EXPECT_EQ(expected, c.points) << c.bytes << " bytes";
      continue;
    }
    EXPECT_GE(expected, c.points) << c.bytes << " bytes, " << c.width << " x " << c.height;
    EXPECT_LE(expected, c.points + c.points / 100)
        << c.bytes << " bytes, " << c.width << " x " << c.height;
  }
}

// A coordinate file of `count` distinct points on a width x height grid, spread over it
// (an odd step through the grid's pixels visits each at most once).
std::string CorFile(std::int32_t width, std::int32_t height, std::int64_t count,
                    std::int64_t start) {
  std::string text = std::to_string(width) + "\r\n" + std::to_string(height) + "\r\n";
  const std::int64_t pixels = std::int64_t{width} * height;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t at = (start + i * 7919) % pixels;
    text += std::to_string(at % width + 1) + "," + std::to_string(at / width + 1) + "\r\n";
  }
  return text;
}

// Files drawn over one another, each of which alone would take the form given: the sheet
// takes the form for all its points at each draw, and holds the points of a sheet that was
// dense throughout, colours summed where they meet.
TEST(DrawForms, FilesOfEitherFormDrawOverOneAnother) {
  struct File {
    std::int32_t width, height;
    std::int64_t count;
    bool dense_after;  // the sheet's form once it is drawn
  };
  struct Case {
    const char* name;
    std::vector<File> files;
  };
  // 2000 x 1000 is dense from 62500 points on, 4000 x 2000 from 250000; 1000 x 1000 always.
  const Case kCases[] = {
      {"few, then many on the same grid", {{2000, 1000, 100, false}, {2000, 1000, 80000, true}}},
      {"many, then few on the same grid", {{2000, 1000, 80000, true}, {2000, 1000, 100, true}}},
      {"few, then few that make enough together",
       {{2000, 1000, 40000, false}, {2000, 1000, 40000, true}}},
      {"many, then few on a larger grid", {{2000, 1000, 80000, true}, {4000, 2000, 100, false}}},
      {"few on a large grid, then a small one", {{4000, 2000, 100, false}, {1000, 1000, 10, true}}},
      {"few, then many on a larger grid, then few on the first",
       {{2000, 1000, 100, false}, {4000, 2000, 300000, true}, {2000, 1000, 10, true}}},
  };
  TempFolder folder;
  for (const Case& c : kCases) {
    Sheet sheet;
    Sheet dense;
    dense.ForceForm(SheetForm::kDense);
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      const File& f = c.files[i];
      const std::string path =
          folder.Write("in" + std::to_string(i) + ".cor",
                       CorFile(f.width, f.height, f.count, static_cast<std::int64_t>(i) * 13));
      const Colour colour = static_cast<Colour>(0x10 << (8 * i));
      HeaderTexts header;
      DrawCoordFile(path, sheet, colour, header);
      DrawCoordFile(path, dense, colour, header);
      EXPECT_EQ(sheet.IsDense(), f.dense_after) << c.name << ", file " << i;
    }
    EXPECT_EQ(sheet.Width(), dense.Width()) << c.name;
    EXPECT_EQ(SheetPoints(sheet), SheetPoints(dense)) << c.name;
  }
}

}  // namespace
}  // namespace corview
