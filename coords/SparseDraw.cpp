/*
 * Reads a coordinate file's point lines one at a time and adds those inside the sheet to its
 * sparse form, in file order.
 */
#include "coords/SparseDraw.h"

#include <string>
#include <string_view>

#include "coords/CoordReader.h"
#include "coords/Grid.h"

namespace corview {
void PlotSparsePoints(TextReader& file, Sheet& sheet, Colour colour, std::int32_t grid_height) {
  SparseSheet& points = sheet.Sparse();
  const auto columns = static_cast<std::uint64_t>(sheet.Width());
  const auto rows = static_cast<std::uint64_t>(sheet.Height());
  std::string scratch;
  do {
    std::int32_t x, y;
    ReadPoint(file, scratch, x, y);
    // With grid_height 5, the point 1,5 gives column 0, row 0; x = 0 gives column -1, which the
    // unsigned casts below turn into a huge value, so one comparison rejects both sides.
    const SheetPosition at = GridToSheet(x, y, grid_height);
    // A point outside the sheet reads as not white and its write does nothing.
    if (static_cast<std::uint64_t>(at.column) < columns &&
        static_cast<std::uint64_t>(at.row) < rows) {
      points.Add(static_cast<std::uint32_t>(at.column), static_cast<std::uint32_t>(at.row), colour);
    }
  } while (!file.AtEnd());
}

}  // namespace corview
