#pragma once

#include <cstdint>
#include <vector>

#include "core/Sheet.h"
#include "core/SparsePoints.h"
#include "filter/Filter.h"
#include "filter/SparseFilter.h"

namespace corview {

// The sheet's points as the sparse form lends them: column by column, each from the top.
inline std::vector<SparsePoint> PointsOf(const Sheet& sheet) {
  std::vector<SparsePoint> points;
  for (std::int32_t c = 0; c < sheet.Width(); ++c) {
    for (std::int32_t r = 0; r < sheet.Height(); ++r) {
      const Colour colour = sheet.Pixel(c, r);
      if (colour != kWhite) {
        points.push_back({static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(r), colour});
      }
    }
  }
  return points;
}

// FilterSparsePoints with FilterSheet's signature, for the tests that run every implementation
// on one table of sheets: the sheet's points filtered, the erased ones made white on the sheet.
inline void FilterSheetSparse(Sheet& sheet, FilterMode mode, std::int32_t min_length) {
  std::vector<SparsePoint> points = PointsOf(sheet);
  FilterSparsePoints(points, sheet.Width(), sheet.Height(), mode, min_length);
  for (const SparsePoint& p : points) {
    if (p.colour == kWhite) {
      sheet.SetPixel(static_cast<std::int32_t>(p.column), static_cast<std::int32_t>(p.row), kWhite);
    }
  }
}

}  // namespace corview
