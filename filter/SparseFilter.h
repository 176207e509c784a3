#pragma once

#include <cstdint>
#include <span>

#include "core/SparsePoints.h"
#include "filter/Filter.h"

namespace corview {

// Noise removal on a sheet of width x height held by its points: `points` are its non-white
// pixels, sorted by column, then row, each at most once, every colour below 2^24 and not white;
// every position not listed is white. Erases exactly the points that FilterSheet erases on the
// same sheet held in one buffer, by setting their colour to white in place; nothing moves. A
// min_length of 1 or less erases nothing.
//
// Time and memory follow the points, never the grid: besides the points it needs about 5 MiB
// at most, whatever width and height are. One thread.
void FilterSparsePoints(std::span<SparsePoint> points, std::int32_t width, std::int32_t height,
                        FilterMode mode, std::int32_t min_length);

// The same, with the rows above split_row decided by one thread and the rest by another (when
// split_row is above 0 and a thread can be had); the result does not depend on the split. The
// two walks wait on each other column by column, which costs more than it wins on a shared
// machine, so FilterSparsePoints does not split; the tests split anywhere.
void FilterSparsePointsInBands(std::span<SparsePoint> points, std::int32_t width,
                               std::int32_t height, FilterMode mode, std::int32_t min_length,
                               std::int32_t split_row);

}  // namespace corview
