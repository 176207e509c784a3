#pragma once

#include <cstdint>
#include <span>

#include "core/SparsePoints.h"
#include "filter/Filter.h"

namespace corview {

// Noise removal on the points of a sparse sheet of width x height: sorted by (column, row),
// each pixel at most once, none white. Every point that the column-by-column scan erases gets
// the colour 0xFFFFFF, in place; the order stays. The sheet drops those afterwards.
void FilterSparsePoints(std::span<SparsePoint> points, std::int32_t width, std::int32_t height,
                        FilterMode mode, std::int32_t n);

}  // namespace corview
