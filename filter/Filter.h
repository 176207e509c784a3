#pragma once

#include <string_view>

#include "platform/Sheet.h"

namespace corview {

// Noise removal: erases from the sheet every point that does not lie on a run of at least N
// pixels of exactly its own value along the rising diagonal (up and to the right), in place.
//
//   min_length_text  N as the user typed it. It is converted by StrToInt only when the sheet
//                    turns out to hold a point, so a sheet without points never looks at it;
//                    a text that is not a whole number then throws ConvertError before any
//                    pixel has changed. N <= 1 erases nothing.
//   tolerant         false: each step of a run must lie exactly on the diagonal.
//                    true: each step may lie one column further out, one row further out, or
//                    both; the result then depends on the column-by-column order of the scan
//                    and on erasing at once, which both functions honour.
//
// Typical use (window and corbatch alike):
//
//   FilterSheet(sheet, edit2_text, checkbox_checked);   // may throw ConvertError
//
// Both return when the sheet is done; FilterSheet may use a second thread meanwhile on large
// sheets, with the same result. FilterSheet is the one to call. FilterSheetReference gives the
// identical sheet by walking every run step by step through Sheet::Pixel, column by column; it is
// kept as the yardstick for the tests and the benchmark, and is several times slower.
void FilterSheet(Sheet& sheet, std::string_view min_length_text, bool tolerant);
void FilterSheetReference(Sheet& sheet, std::string_view min_length_text, bool tolerant);

}  // namespace corview
