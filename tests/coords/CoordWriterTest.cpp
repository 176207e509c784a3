/*
 * Sheets are written to coordinate files in a temporary folder, and the bytes are read back and
 * compared. The small cases spell out the expected text; the large random ones build it from the
 * sheet's own points through Expected, which makes the order of lines part of the check. The
 * remaining tests draw a written file again and look at the errors thrown for targets that cannot
 * be written.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "coords/CoordWriter.h"
#include "coords/Draw.h"
#include "core/Errors.h"
#include "tests/support/SheetPoints.h"
#include "tests/support/TempFolder.h"

namespace corview {
namespace {

using testing::ReadFile;
using testing::TempFolder;

// A sheet pixel counted from 0 with row 0 at the top, unlike the file's points, which count from 1
// at the bottom.
struct Point {
  std::int32_t column;
  std::int32_t row;
};

// The content is read before the folder goes out of scope, so each call starts with a fresh file.
std::string Written(const std::string& width_text, const std::string& height_text,
                    const Sheet& sheet) {
  TempFolder folder;
  WriteCoordFile(folder.Path("out.cor"), width_text, height_text, sheet);
  return ReadFile(folder.Path("out.cor"));
}

Sheet SheetWith(std::int32_t width, std::int32_t height, const std::vector<Point>& points) {
  Sheet sheet;
  sheet.SetSize(width, height);
  for (const Point& p : points) sheet.SetPixel(p.column, p.row, kRed);
  return sheet;
}

// The cases set their pixels out of order, so the order in the file must come from the scan. On
// the 4 x 3 grid the pixel at column 0, row 2 becomes 1,1, and the one at row 0 becomes 1,3 and is
// written first.
TEST(WriteCoordFile, HeaderThenPointsByColumnTopDown) {
  const struct {
    const char* name;
    std::string width_text;
    std::string height_text;
    Sheet sheet;
    std::string expected;
  } kCases[] = {
      // (1,1), (1,3), (4,2) on a 4 x 3 grid.
      {"filtered example", "4", "3", SheetWith(4, 3, {{0, 2}, {0, 0}, {3, 1}}),
       "4\r\n3\r\n1,3\r\n1,1\r\n4,2\r\n"},
      {"(2,1), (1,1), (1,3) of height 3", "2", "3", SheetWith(2, 3, {{1, 2}, {0, 2}, {0, 0}}),
       "2\r\n3\r\n1,3\r\n1,1\r\n2,1\r\n"},
      {"header texts as they were read", "  0100", "0003", SheetWith(100, 3, {{99, 2}}),
       "  0100\r\n0003\r\n100,1\r\n"},
      {"no point left", "4", "3", SheetWith(4, 3, {}), "4\r\n3\r\n"},
      {"empty sheet", "0", "7", SheetWith(0, 0, {}), "0\r\n7\r\n"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Written(c.width_text, c.height_text, c.sheet), c.expected) << c.name;
  }
}

// Black and the nearest neighbour of white both count; the untouched third pixel gets no line.
TEST(WriteCoordFile, EveryColourThatIsNotWhiteIsAPoint) {
  Sheet sheet;
  sheet.SetSize(3, 1);
  sheet.SetPixel(0, 0, 0);
  sheet.SetPixel(1, 0, 0xFFFFFE);
  EXPECT_EQ(Written("3", "1", sheet), "3\r\n1\r\n1,1\r\n2,1\r\n");
}

// Column by column, top row first, one pixel at a time: the order the file promises.
std::string Expected(const Sheet& sheet) {
  // The header texts are copied as they are, so letters serve as well as numbers.
  std::string text = "W\r\nH\r\n";
  for (const testing::SheetPoint& p : testing::SheetPoints(sheet)) {
    // Row 0 of a sheet of height 50 is y = 50, and row 49 is y = 1.
    text += std::to_string(p.column + 1) + "," + std::to_string(sheet.Height() - p.row) + "\r\n";
  }
  return text;
}

TEST(WriteCoordFile, OrderHoldsForAnyShape) {
  // Sheets are scanned in strips of columns as wide as the height allows; the tallest a column
  // at a time.
  const struct {
    std::int32_t width, height, points;
  } kShapes[] = {
      {130, 50, 2000}, {64, 64, 4096}, {1000, 3, 900}, {3, 4200000, 3000}, {1, 8400000, 3000}};
  // A fixed seed gives the same points on every run. Points that coincide do no harm, since the
  // expected text is taken from the finished sheet.
  std::mt19937 random(7);
  for (const auto& s : kShapes) {
    Sheet sheet;
    sheet.SetSize(s.width, s.height);
    for (int i = 0; i < s.points; ++i) {
      sheet.SetPixel(static_cast<std::int32_t>(random() % static_cast<unsigned>(s.width)),
                     static_cast<std::int32_t>(random() % static_cast<unsigned>(s.height)), 1);
    }
    // The bottom right pixel is set in every shape, so a scan that stops short of the last column
    // or row shows up.
    sheet.SetPixel(s.width - 1, s.height - 1, 2);
    EXPECT_EQ(Written("W", "H", sheet), Expected(sheet)) << s.width << " x " << s.height;
  }
}

TEST(WriteCoordFile, OrderHoldsAcrossStrips) {
  // A sheet too large for one strip is marked strip by strip, the next while the last is
  // written; the first and the last strip are narrower (here 1008 columns, 2084, 1008).
  Sheet sheet;
  sheet.SetSize(4100, 4100);
  std::mt19937 random(11);
  for (int i = 0; i < 200000; ++i) {
    // The colours are 1 to 3, so no point is white by chance and lost.
    sheet.SetPixel(static_cast<std::int32_t>(random() % 4100u),
                   static_cast<std::int32_t>(random() % 4100u),
                   static_cast<Colour>(1 + random() % 3));
  }
  // Columns 1007 and 1008 meet at the first strip border, 3091 and 3092 at the second (1008 + 2084
  // = 3092). Each has a point in the top and bottom row, where a slip between strips would change
  // the order.
  for (const std::int32_t edge : {0, 1007, 1008, 3091, 3092, 4032, 4033, 4099}) {
    sheet.SetPixel(edge, 0, 2);
    sheet.SetPixel(edge, 4099, 2);
  }
  EXPECT_EQ(Written("W", "H", sheet), Expected(sheet));
}

TEST(WriteCoordFile, WhatIsWrittenDrawsAgainAsItWas) {
  // A point named twice becomes one line; points outside the grid are not written.
  TempFolder folder;
  // Keeps the header texts as the reader hands them over, so they can be passed on to the writer.
  class Texts : public DrawView {
   public:
    void SetWidthText(const std::string& t) override { width = t; }
    void SetHeightText(const std::string& t) override { height = t; }
    void ResetView() override {}
    void SetImageWidth(std::int32_t) override {}
    void SetImageHeight(std::int32_t) override {}
    void ScrollToBottom() override {}
    std::string width, height;
  } texts;
  Sheet sheet;
  // 9,9 lies outside the 5 x 3 grid, and 2,2 comes twice.
  DrawCoordFile(folder.Write("in.cor", "5\r\n3\r\n1,1\r\n5,3\r\n2,2\r\n2,2\r\n9,9\r\n"), sheet,
                kRed, texts);
  WriteCoordFile(folder.Path("out.cor"), texts.width, texts.height, sheet);
  EXPECT_EQ(ReadFile(folder.Path("out.cor")), "5\r\n3\r\n1,1\r\n2,2\r\n5,3\r\n");

  Sheet again;
  DrawCoordFile(folder.Path("out.cor"), again, kRed, texts);
  Sheet once;
  // Each point is named once here, and the last line has no line break; it must still draw the
  // same sheet.
  DrawCoordFile(folder.Write("once.cor", "5\r\n3\r\n1,1\r\n5,3\r\n2,2"), once, kRed, texts);
  EXPECT_TRUE(again == once);
}

TEST(WriteCoordFile, FailuresCarryWindowsNumbers) {
  TempFolder folder;
  mkdir(folder.Path("dir").c_str(), 0755);
  const struct {
    const char* name;
    std::string path;
    // Compared byte for byte: the umlaut is the single byte FC, not UTF-8.
    const char* message;
  } kCases[] = {
      {"missing folder", folder.Path("none/out.cor"), "Ung\xFCltiger Dateiname"},
      {"a folder as target", folder.Path("dir"), "Dateizugriff verweigert"},
      {"a full device", "/dev/full", "E/A-Fehler 112"},
  };
  // /dev/full can be opened but refuses the data, so its error arises later than that of the other
  // two targets.
  for (const auto& c : kCases) {
    try {
      WriteCoordFile(c.path, "1", "1", Sheet());
      // Reached only if the write returns without throwing; the loop then goes on to the next
      // case.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const InOutError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
}

}  // namespace
}  // namespace corview
