/*
 * Tables of literal inputs check the steps that lead from a line of a coordinate file to a sheet
 * pixel: cutting the line into two texts, converting a text to a number, and mapping grid
 * coordinates to a column and row. Splitting and mapping are held against values written out by
 * hand. Conversion is held against TryStrToInt, so that test shows agreement between the two and
 * not particular numbers.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "coords/CoordReader.h"
#include "coords/Grid.h"
#include "core/Errors.h"

namespace corview {
namespace {

// Commas after the first vanish from the second text, so "3,4,5" gives 45 as y; a line without a
// comma is all x.
TEST(SplitPointLine, SplitsAtTheFirstCommaAndTrimsNothing) {
  const struct {
    std::string line;
    std::string x;
    std::string y;
  } kCases[] = {
      {"12,34", "12", "34"},
      {"  7, 3", "  7", " 3"},
      {"3,4,5", "3", "45"},
      {"3,,4", "3", "4"},
      {"3 ,4", "3 ", "4"},
      {"5", "5", ""},
      {",5", "", "5"},
      {"", "", ""},
      {",", "", ""},
      {",,,", "", ""},
      {"$A,0x0B", "$A", "0x0B"},
      {"-2,+3", "-2", "+3"},
      {"1;2", "1;2", ""},
      {"1\t,\t2", "1\t", "\t2"},
  };
  for (const auto& c : kCases) {
    std::string scratch;
    const PointTexts texts = SplitPointLine(c.line, scratch);
    EXPECT_EQ(texts.x, c.x) << "line '" << c.line << "'";
    EXPECT_EQ(texts.y, c.y) << "line '" << c.line << "'";
  }
}

TEST(ConvertField, AgreesWithTheWholeNumberRule) {
  const char* const kTexts[] = {"0",          "7",          "007",        "123456789",  "999999999",
                                "1000000000", "2147483647", "2147483648", "0000000001", "-1",
                                "+1",         " 1",         "1 ",         "$FF",        "0x1f",
                                "",           "x",          "12a",        "-2147483648"};
  for (const char* text : kTexts) {
    std::int32_t expected = 0;
    if (TryStrToInt(text, expected)) {
      EXPECT_EQ(ConvertField(text), expected) << text;
    } else {
      // A text the rule refuses must throw; no default value may come back.
      EXPECT_THROW(ConvertField(text), ConvertError) << text;
    }
  }
}

TEST(Grid, MapsPointsToPixelsAndBack) {
  // The corners of a 5 x 3 grid, and points that fall outside.
  const struct {
    std::int32_t x, y;
    std::int64_t column, row;
  } kCases[] = {
      {1, 1, 0, 2},
      {5, 1, 4, 2},
      {1, 3, 0, 0},
      {5, 3, 4, 0},
      {0, 1, -1, 2},
      {1, 4, 0, -1},
      {INT32_MIN, INT32_MIN, std::int64_t{INT32_MIN} - 1, 3 - std::int64_t{INT32_MIN}},
  };
  for (const auto& c : kCases) {
    // With height 3, y = 1 is row 2 and y = 3 is row 0. INT32_MIN gives a row beyond 32 bits,
    // hence the 64-bit expectations.
    const SheetPosition at = GridToSheet(c.x, c.y, 3);
    EXPECT_EQ(at.column, c.column) << c.x << "," << c.y;
    EXPECT_EQ(at.row, c.row) << c.x << "," << c.y;
    // Positions left of or above the sheet have no way back.
    if (c.column >= 0 && c.row >= 0) {
      const GridPoint back =
          SheetToGrid(static_cast<std::int32_t>(c.column), static_cast<std::int32_t>(c.row), 3);
      EXPECT_EQ(back.x, c.x);
      EXPECT_EQ(back.y, c.y);
    }
  }
}

}  // namespace
}  // namespace corview
