#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/Numbers.h"
#include "core/Sheet.h"
#include "filter/Filter.h"
#include "tests/filter/SparseOnSheet.h"
#include "tests/support/SheetPoints.h"

namespace corview {
namespace {

constexpr Colour kBlue = 0xFF0000;
constexpr Colour kGreen = 0x00FF00;
constexpr Colour kRedOverGreen = kRed + kGreen;  // a pixel drawn twice holds the sum

using Dot = testing::SheetPoint;
using testing::InColumnOrder;
using testing::SheetPoints;
using testing::ShowPoints;

enum Mode { kStrict, kTolerant };

struct Example {
  const char* name;
  std::int32_t width;
  std::int32_t height;
  std::vector<Dot> dots;
  const char* n;
  Mode mode;
  std::vector<Dot> remaining;
};

using FilterFunction = void (*)(Sheet&, FilterMode, std::int32_t);
struct Implementation {
  const char* name;
  FilterFunction function;
  // As the command runs it: N's text converted only when the sheet holds a point.
  void Run(Sheet& sheet, const char* n, Mode mode) const {
    if (sheet.HasPoints()) {
      function(sheet, mode == kTolerant ? FilterMode::kTolerant : FilterMode::kStrict, StrToInt(n));
    }
  }
};
const Implementation kImplementations[] = {
    {"fast", FilterSheet}, {"reference", FilterSheetReference}, {"sparse", FilterSheetSparse}};

Sheet MakeSheet(std::int32_t width, std::int32_t height, const std::vector<Dot>& dots) {
  Sheet sheet;
  sheet.SetSize(width, height);
  for (const Dot& d : dots) sheet.SetPixel(d.column, d.row, d.value);
  return sheet;
}

const std::vector<Dot> kLonePoints = {{0, 0}, {3, 1}, {2, 4}, {5, 3}};

const Example kExamples[] = {
    // N of 1 or less keeps every point, whatever the mode.
    {"N 0 strict", 6, 5, kLonePoints, "0", kStrict, kLonePoints},
    {"N 1 tolerant", 6, 5, kLonePoints, "1", kTolerant, kLonePoints},
    {"N -7 strict", 6, 5, kLonePoints, "-7", kStrict, kLonePoints},
    {"N -2147483648 tolerant", 6, 5, kLonePoints, "-2147483648", kTolerant, kLonePoints},

    // Strict: a point needs its up-right or down-left neighbour for N = 2, a line of three
    // for N = 3.
    {"strict N 2", 8, 5, {{0, 4}, {1, 3}, {4, 2}}, "2", kStrict, {{0, 4}, {1, 3}}},
    {"strict N 3",
     8,
     5,
     {{0, 4}, {1, 3}, {2, 2}, {5, 4}, {6, 3}},
     "3",
     kStrict,
     {{0, 4}, {1, 3}, {2, 2}}},
    // N in the other forms of the whole-number conversion.
    {"strict N ' +3'",
     8,
     5,
     {{0, 4}, {1, 3}, {2, 2}, {5, 4}, {6, 3}},
     " +3",
     kStrict,
     {{0, 4}, {1, 3}, {2, 2}}},
    {"strict N $3",
     8,
     5,
     {{0, 4}, {1, 3}, {2, 2}, {5, 4}, {6, 3}},
     "$3",
     kStrict,
     {{0, 4}, {1, 3}, {2, 2}}},

    // A line of exactly N points remains whole, one of N - 1 goes whole.
    {"line of N strict",
     7,
     7,
     {{1, 5}, {2, 4}, {3, 3}, {4, 2}},
     "4",
     kStrict,
     {{1, 5}, {2, 4}, {3, 3}, {4, 2}}},
    {"line of N tolerant",
     7,
     7,
     {{1, 5}, {2, 4}, {3, 3}, {4, 2}},
     "4",
     kTolerant,
     {{1, 5}, {2, 4}, {3, 3}, {4, 2}}},
    {"line of N-1 strict", 7, 7, {{1, 5}, {2, 4}, {3, 3}}, "4", kStrict, {}},
    {"line of N-1 tolerant", 7, 7, {{1, 5}, {2, 4}, {3, 3}}, "4", kTolerant, {}},
    {"line far longer than N",
     7,
     7,
     {{0, 6}, {1, 5}, {2, 4}, {3, 3}, {4, 2}, {5, 1}, {6, 0}},
     "3",
     kStrict,
     {{0, 6}, {1, 5}, {2, 4}, {3, 3}, {4, 2}, {5, 1}, {6, 0}}},
    {"N beyond the sheet", 3, 3, {{0, 2}, {1, 1}, {2, 0}}, "2147483647", kTolerant, {}},

    // Lines in the other directions offer no step a match, with or without tolerance.
    {"horizontal strict", 6, 6, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}, "2", kStrict, {}},
    {"horizontal tolerant", 6, 6, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}, "2", kTolerant, {}},
    {"vertical strict", 6, 6, {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}, "2", kStrict, {}},
    {"vertical tolerant", 6, 6, {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}, "2", kTolerant, {}},
    {"falling strict", 6, 6, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, "2", kStrict, {}},
    {"falling tolerant", 6, 6, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, "2", kTolerant, {}},

    // Tolerance accepts a step one column or one row off the diagonal.
    {"jitter strict", 6, 5, {{0, 3}, {1, 2}, {3, 1}}, "3", kStrict, {}},
    {"jitter tolerant", 6, 5, {{0, 3}, {1, 2}, {3, 1}}, "3", kTolerant, {{0, 3}, {1, 2}, {3, 1}}},
    // (2, 1) goes first; (4, 0) then misses it on its way back, though it counted before.
    {"erasing at once", 6, 4, {{1, 3}, {2, 1}, {4, 0}}, "4", kTolerant, {{1, 3}}},

    // Runs end at the edges: the line touching two edges is exactly as long as it looks.
    {"corner to corner N 3",
     3,
     3,
     {{0, 2}, {1, 1}, {2, 0}},
     "3",
     kTolerant,
     {{0, 2}, {1, 1}, {2, 0}}},
    {"corner to corner N 4", 3, 3, {{0, 2}, {1, 1}, {2, 0}}, "4", kTolerant, {}},
    // One step past the right edge is, in memory, the start of the next row up; one step
    // past the left edge the end of the row itself. Neither continues a run.
    {"right edge strict", 4, 4, {{3, 2}, {0, 2}}, "2", kStrict, {}},
    {"right edge tolerant",
     4,
     4,
     {{3, 2}, {0, 2}, {1, 2}, {0, 1}, {1, 1}},
     "2",
     kTolerant,
     {{0, 2}, {1, 1}}},
    {"left edge strict", 4, 4, {{0, 1}, {3, 1}}, "2", kStrict, {}},
    {"top and bottom rows", 5, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, "2", kTolerant, {}},
    {"one column", 1, 5, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}, "2", kTolerant, {}},
    {"one pixel", 1, 1, {{0, 0}}, "2", kStrict, {}},

    // Runs are made of one exact value; a point of another value breaks them.
    {"other colour breaks",
     5,
     5,
     {{0, 4}, {1, 3, kBlue}, {2, 2}, {3, 1}, {4, 0}},
     "3",
     kStrict,
     {{2, 2}, {3, 1}, {4, 0}}},
    // Under tolerance a step may pass a point of another value by a pixel beside it.
    {"other colour passed",
     5,
     5,
     {{0, 4}, {1, 3, kBlue}, {2, 2}, {3, 1}, {4, 0}},
     "2",
     kTolerant,
     {{0, 4}, {2, 2}, {3, 1}, {4, 0}}},
    {"summed colour is its own",
     5,
     5,
     {{0, 4, kRedOverGreen}, {1, 3, kRedOverGreen}, {2, 2, kRedOverGreen}, {3, 1}},
     "3",
     kStrict,
     {{0, 4, kRedOverGreen}, {1, 3, kRedOverGreen}, {2, 2, kRedOverGreen}}},
    {"one bit off",
     4,
     4,
     {{0, 3, 0xFFFFFE}, {1, 2, 0xFFFFFE}, {2, 1, 0xFEFFFE}},
     "3",
     kTolerant,
     {}},
    {"two colours side by side",
     5,
     5,
     {{0, 4}, {1, 3}, {2, 2}, {1, 4, kBlue}, {2, 3, kBlue}, {3, 2, kBlue}},
     "3",
     kTolerant,
     {{0, 4}, {1, 3}, {2, 2}, {1, 4, kBlue}, {2, 3, kBlue}, {3, 2, kBlue}}},
};

TEST(Filter, Examples) {
  for (const Implementation& impl : kImplementations) {
    for (const Example& e : kExamples) {
      Sheet sheet = MakeSheet(e.width, e.height, e.dots);
      impl.Run(sheet, e.n, e.mode);
      EXPECT_EQ(ShowPoints(SheetPoints(sheet)), ShowPoints(InColumnOrder(e.remaining)))
          << impl.name << ": " << e.name;
    }
  }
}

TEST(Filter, TextThatIsNoNumberFailsOnlyOnASheetWithPoints) {
  struct Case {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::vector<Dot> dots;
    const char* n;
    const char* message;  // empty: no error, nothing changes
  };
  const Case kCases[] = {
      {"letters", 8, 5, {{4, 2}}, "abc", "'abc' ist kein g\xFCltiger Integerwert"},
      {"trailing blank", 8, 5, {{0, 4}, {4, 2}}, "5 ", "'5 ' ist kein g\xFCltiger Integerwert"},
      {"blank only", 3, 3, {{2, 2}}, " ", "' ' ist kein g\xFCltiger Integerwert"},
      {"too large", 3, 3, {{0, 0}}, "2147483648", "'2147483648' ist kein g\xFCltiger Integerwert"},
      {"no point, letters", 8, 5, {}, "abc", ""},
      {"no point, empty", 8, 5, {}, "", ""},
      {"empty sheet", 0, 0, {}, "abc", ""},
  };
  for (const Implementation& impl : kImplementations) {
    for (const Case& c : kCases) {
      Sheet sheet = MakeSheet(c.width, c.height, c.dots);
      const Sheet before = sheet;
      std::string message;
      try {
        impl.Run(sheet, c.n, kStrict);
      } catch (const ConvertError& error) {
        message = error.what();
      }
      EXPECT_EQ(message, c.message) << impl.name << ": " << c.name;
      EXPECT_TRUE(sheet == before) << impl.name << ": " << c.name;
    }
  }
}

}  // namespace
}  // namespace corview
