/*
 * Checks a sheet of pixels through its public calls: reads and writes by column and row, changes
 * of size, the walk over its points, and the memory a change of width takes. Tests write distinct
 * values before a resize, so that pixels kept, dropped and newly added can be told apart
 * afterwards. Where a call must have no effect, the sheet is compared with a copy taken before it.
 * The last test works in a child process and reports back through its exit status.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "core/Errors.h"
#include "core/Sheet.h"

namespace corview {
namespace {

TEST(Sheet, StartsAsOneWhitePixel) {
  const Sheet sheet;
  EXPECT_EQ(sheet.Width(), 1);
  EXPECT_EQ(sheet.Height(), 1);
  EXPECT_EQ(sheet.Pixel(0, 0), kWhite);
  EXPECT_EQ(sheet.Resolution(), 3780);
}

// Column and row each need their own check: in a sheet 3 wide, (3, 0) taken as a plain offset
// would be the first pixel of row 1. The sheet is white, so a stray write of 0 would show in the
// comparison with the copy.
TEST(Sheet, OutsideReadsTheOutsideValueAndWritesDoNothing) {
  Sheet sheet;
  sheet.SetSize(3, 2);
  const Sheet before = sheet;
  const int kOutsidePositions[][2] = {{-1, 0}, {0, -1},        {3, 0},
                                      {0, 2},  {INT32_MIN, 0}, {0, INT32_MAX}};
  for (const auto& p : kOutsidePositions) {
    EXPECT_EQ(sheet.Pixel(p[0], p[1]), kOutside) << p[0] << "," << p[1];
    sheet.SetPixel(p[0], p[1], 0);
  }
  EXPECT_TRUE(sheet == before);
}

TEST(Sheet, WriteKeepsTheLowTwentyFourBits) {
  Sheet sheet;
  sheet.SetSize(2, 2);
  sheet.SetPixel(1, 0, 0x00123456);
  sheet.SetPixel(0, 1, 0x01FFFFFE);
  EXPECT_EQ(sheet.Pixel(1, 0), 0x123456u);
  EXPECT_EQ(sheet.Pixel(0, 1), 0xFFFFFEu);
  // Stored as blue, green, red.
  const std::uint8_t* p = sheet.Row(0) + 3;
  EXPECT_EQ(p[0], 0x12);
  EXPECT_EQ(p[1], 0x34);
  EXPECT_EQ(p[2], 0x56);
}

TEST(Sheet, ResizeKeepsTopLeftAndFillsWhite) {
  Sheet sheet;
  sheet.SetSize(3, 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) sheet.SetPixel(c, r, static_cast<Colour>(r * 3 + c));
  // The pixels hold 0 to 8 by rows. Dropping column 2 loses 2, 5 and 8, and the later widening
  // must show white there, not those old values.
  sheet.SetWidth(2);   // drops column 2
  sheet.SetHeight(4);  // adds a white row
  sheet.SetWidth(4);   // adds two white columns
  ASSERT_EQ(sheet.Width(), 4);
  ASSERT_EQ(sheet.Height(), 4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      const Colour expected = (r < 3 && c < 2) ? static_cast<Colour>(r * 3 + c) : kWhite;
      EXPECT_EQ(sheet.Pixel(c, r), expected) << c << "," << r;
    }
  EXPECT_EQ(sheet.Resolution(), 0);
}

TEST(Sheet, ZeroEmptiesAndRegrowsWhite) {
  Sheet sheet;
  sheet.SetSize(2, 2);
  sheet.SetPixel(0, 0, 0);
  sheet.SetWidth(0);
  EXPECT_TRUE(sheet.Empty());
  EXPECT_EQ(sheet.Pixel(0, 0), kOutside);
  // The 0 written at the top left must not come back: a width of zero discards the pixels but
  // keeps the height.
  sheet.SetWidth(2);  // height is still 2: a sheet again, all white
  EXPECT_FALSE(sheet.Empty());
  EXPECT_EQ(sheet.Pixel(0, 0), kWhite);
  sheet.SetSize(0, 0);
  sheet.SetSize(5, 0);
  EXPECT_TRUE(sheet.Empty());
  EXPECT_EQ(sheet.Width(), 5);
}

TEST(Sheet, SizesThatCannotBeASheetChangeNothing) {
  Sheet sheet;
  sheet.SetSize(2, 2);
  sheet.SetPixel(1, 1, 7);
  const Sheet before = sheet;
  const std::int32_t kBad[][2] = {{-1, 5}, {5, -1}, {INT32_MIN, INT32_MAX}};
  for (const auto& s : kBad) {
    EXPECT_THROW(sheet.SetSize(s[0], s[1]), SheetSizeError) << s[0] << " x " << s[1];
    EXPECT_TRUE(sheet == before);
  }
  // Only the size check is called here, so the largest dimensions pass without a sheet of that
  // size being made.
  EXPECT_NO_THROW(Sheet::CheckSize(INT32_MAX, INT32_MAX));
  EXPECT_NO_THROW(Sheet::CheckSize(0, INT32_MAX));
}

TEST(Sheet, SizeMessagesNameTheSize) {
  try {
    Sheet::CheckSize(-1, 3);
    FAIL();
  } catch (const SheetSizeError& e) {
    // The literal is split because a hex escape takes every hex digit that follows: the "e" would
    // otherwise become part of \xDF.
    EXPECT_STREQ(e.what(),
                 "Ung\xFCltige Bildgr\xF6\xDF"
                 "e -1 x 3");
  }
}

TEST(Sheet, PointsOfARectangleComeRowByRowEachFromTheLeft) {
  Sheet sheet;
  sheet.SetSize(40, 5);
  sheet.SetPixel(33, 0, 7);
  sheet.SetPixel(2, 1, 8);
  sheet.SetPixel(1, 3, 9);
  sheet.SetPixel(20, 3, 10);
  sheet.SetPixel(39, 4, 11);
  EXPECT_TRUE(sheet.HasPoints());
  // Columns run from c0 up to but not including c1, rows likewise from r0 to r1. In "inner part",
  // 2 to 21 and 1 to 4, column 20 of row 3 is seen, while column 1 and row 4 are left out.
  struct Case {
    const char* name;
    std::int32_t c0, c1, r0, r1;
    std::string expected;
  };
  const Case kCases[] = {
      {"whole sheet", 0, 40, 0, 5, "33,0=7 2,1=8 1,3=9 20,3=10 39,4=11 "},
      {"beyond every edge", -5, 100, -5, 100, "33,0=7 2,1=8 1,3=9 20,3=10 39,4=11 "},
      {"inner part", 2, 21, 1, 4, "2,1=8 20,3=10 "},
      {"right edge excluded", 0, 20, 3, 4, "1,3=9 "},
      {"empty", 5, 5, 0, 5, ""},
  };
  for (const Case& c : kCases) {
    std::string seen;
    sheet.ForEachPointIn(c.c0, c.c1, c.r0, c.r1,
                         [&](std::int32_t column, std::int32_t row, Colour colour) {
                           seen += std::to_string(column) + "," + std::to_string(row) + "=" +
                                   std::to_string(colour) + " ";
                         });
    EXPECT_EQ(seen, c.expected) << c.name;
  }
  sheet.SetSize(0, 0);
  EXPECT_FALSE(sheet.HasPoints());
}

// A dense sheet that takes another width moves its rows within its one buffer: a sheet of
// 192 MB becomes one column narrower and then wider again in an address space of 320 MiB,
// where a second buffer beside the first would not fit.
TEST(Sheet, AnotherWidthNeedsNoSecondBuffer) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the test allows";
#endif
  // The address space limit holds for the whole process, so it is set in a child and the test
  // runner keeps its own.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{std::size_t{320} << 20, std::size_t{320} << 20};
    setrlimit(RLIMIT_AS, &limit);
    bool kept = false;
    try {
      Sheet sheet;
      sheet.SetSize(8000, 8000);
      sheet.SetPixel(7998, 7999, 5);
      sheet.SetPixel(7999, 0, 6);
      sheet.SetWidth(7999);
      sheet.SetWidth(8001);
      // The first pixel lies in the last row and last kept column, so it survives only if the rows
      // move without overwriting each other. The 6 in column 7999 was cut off and must be white
      // after the widening.
      kept = sheet.Pixel(7998, 7999) == 5 && sheet.Pixel(7999, 0) == kWhite &&
             sheet.Pixel(8000, 7999) == kWhite;
    } catch (const SheetSizeError&) {
    }
    // Leaves at once, without returning into the test runner's copy in the child. A SheetSizeError
    // leaves kept false and so gives status 1.
    _exit(kept ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child ended by a signal fails here too, as it has no exit status of its own.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace corview
