#pragma once

#include <cstdint>

namespace corview {

// Grid points count x from 1 at the left and y from 1 at the bottom; sheet pixels count columns
// from 0 at the left and rows from 0 at the top. 64 bits, as every 32-bit point of any grid
// maps to a position, most of them outside the sheet.
struct SheetPosition {
  std::int64_t column;
  std::int64_t row;
};

struct GridPoint {
  std::int64_t x;
  std::int64_t y;
};

inline SheetPosition GridToSheet(std::int32_t x, std::int32_t y, std::int32_t grid_height) {
  return {std::int64_t{x} - 1, std::int64_t{grid_height} - y};
}

inline GridPoint SheetToGrid(std::int32_t column, std::int32_t row, std::int32_t grid_height) {
  return {std::int64_t{column} + 1, std::int64_t{grid_height} - row};
}

}  // namespace corview
