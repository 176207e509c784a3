#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/Colour.h"
#include "core/Sheet.h"

namespace corview::testing {

// A pixel of a sheet that holds a point: its place and its colour value.
struct SheetPoint {
  std::int32_t column;
  std::int32_t row;
  Colour value = kRed;
  friend bool operator==(const SheetPoint&, const SheetPoint&) = default;
};

// "(column,row)", with the colour in hex after a blank when it is not red.
inline std::ostream& operator<<(std::ostream& out, const SheetPoint& p) {
  out << "(" << p.column << "," << p.row;
  if (p.value != kRed) out << " " << std::hex << p.value << std::dec;
  return out << ")";
}

// `points` in the order SheetPoints lists them, for expectations written in another.
inline std::vector<SheetPoint> InColumnOrder(std::vector<SheetPoint> points) {
  std::sort(points.begin(), points.end(), [](const SheetPoint& a, const SheetPoint& b) {
    return a.column != b.column ? a.column < b.column : a.row < b.row;
  });
  return points;
}

// Every pixel that is not white, column by column from the left and each column from the top:
// the order in which a coordinate file lists them.
inline std::vector<SheetPoint> SheetPoints(const Sheet& sheet) {
  // Through the sheet's own walk, which costs what its points cost (a sparse sheet may have
  // 4 * 10^18 pixels), put in column order.
  std::vector<SheetPoint> points;
  sheet.ForEachPointIn(0, sheet.Width(), 0, sheet.Height(),
                       [&](std::int32_t column, std::int32_t row, Colour value) {
                         points.push_back({column, row, value});
                       });
  return InColumnOrder(std::move(points));
}

// "(0,3) (1,2 ff0000)": the points as one line of text, empty when there are none.
inline std::string ShowPoints(const std::vector<SheetPoint>& points) {
  std::ostringstream text;
  for (const SheetPoint& p : points) text << (&p == points.data() ? "" : " ") << p;
  return text.str();
}

}  // namespace corview::testing
