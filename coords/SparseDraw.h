#pragma once

#include <cstdint>

#include "core/Colour.h"
#include "core/Sheet.h"
#include "core/TextReader.h"

namespace corview {

// Plots every point line left in `file` onto the sparse `sheet`, in file order, as the dense
// draw does: the points are logged and sorted in at the next read of the sheet. Throws at the
// failing line, with every earlier point plotted.
void PlotSparsePoints(TextReader& file, Sheet& sheet, Colour colour, std::int32_t grid_height);

}  // namespace corview
