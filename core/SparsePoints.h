#pragma once

#include <cstdint>

namespace corview {

// One non-white pixel of a sheet held by its points. A sparse sheet lends its points to the
// filter and to the writers as one array of these, sorted by column, then row (the order of
// the coordinate file and of the filter's scan), each pixel at most once, its colour never
// white (0xFFFFFF) and below 2^24. 12 bytes, no padding.
struct SparsePoint {
  std::uint32_t column;
  std::uint32_t row;
  std::uint32_t colour;
};
static_assert(sizeof(SparsePoint) == 12);

}  // namespace corview
