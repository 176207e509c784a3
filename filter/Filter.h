#pragma once

#include <cstdint>

#include "core/Sheet.h"

namespace corview {

// How a run may go along the rising diagonal (up and to the right).
enum class FilterMode {
  kStrict,    // each step of a run lies exactly on the diagonal
  kTolerant,  // each step may lie one column further out, one row further out, or both; the
              // result then depends on the column-by-column order of the scan and on erasing
              // at once, which both functions honour
};

// Noise removal: erases from the sheet every point that does not lie on a run of at least
// min_length pixels of exactly its own value along the rising diagonal, in place. A
// min_length of 1 or less erases nothing.
//
// The command converts the user's text only when the sheet holds a point, so that a sheet
// without points never looks at it (window and corbatch alike):
//
//   if (sheet.HasPoints()) FilterSheet(sheet, mode, StrToInt(edit2_text));
//
// FilterSheet is the one to call; on a sparse sheet it hands the points to FilterSparsePoints
// (filter/SparseFilter.h) and drops those it erased. FilterSheetReference gives the identical sheet
// by walking every run step by step through Sheet::Pixel, column by column; it is kept as the
// yardstick for the tests and the benchmark, and is several times slower.
void FilterSheet(Sheet& sheet, FilterMode mode, std::int32_t min_length);
void FilterSheetReference(Sheet& sheet, FilterMode mode, std::int32_t min_length);

// Which diagonal the runs follow. kFalling (down and to the right) is the rising filter seen in
// a mirror: exactly the sheet's columns mirrored, filtered as above, and mirrored back, so that
// matches on the reverse strand of a dot plot keep their falling lines.
enum class FilterDirection { kRising, kFalling };
void FilterSheet(Sheet& sheet, FilterMode mode, std::int32_t min_length, FilterDirection direction);

}  // namespace corview
