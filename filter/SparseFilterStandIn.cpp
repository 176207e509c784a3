// A stand-in for the sparse filter: the column-by-column scan itself, step by step, each test
// position looked up by binary search among the points. Exact and slow; the fast one replaces
// this file.
#include <algorithm>
#include <cstdint>

#include "filter/SparseFilter.h"

namespace corview {

void FilterSparsePoints(std::span<SparsePoint> points, std::int32_t width, std::int32_t height,
                        FilterMode mode, std::int32_t n) {
  if (n <= 1) return;
  const auto pixel = [&](std::int64_t column, std::int64_t row) -> Colour {
    if (column < 0 || column >= width || row < 0 || row >= height) return kOutside;
    const auto key = std::uint64_t(column) << 32 | std::uint64_t(row);
    const auto it = std::lower_bound(points.begin(), points.end(), key,
                                     [](const SparsePoint& p, std::uint64_t k) {
                                       return (std::uint64_t{p.column} << 32 | p.row) < k;
                                     });
    if (it == points.end() || (std::uint64_t{it->column} << 32 | it->row) != key) return kWhite;
    return it->colour;
  };
  const bool tolerant = mode == FilterMode::kTolerant;
  const std::int64_t out[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};  // further out: column, row
  const auto step = [&](std::int64_t c, std::int64_t r, std::int64_t k, int direction,
                        Colour seed) {
    for (int i = 0; i < (tolerant ? 4 : 1); ++i) {
      // Forward goes right and up, backward left and down.
      if (pixel(c + direction * (k + out[i][0]), r - direction * (k + out[i][1])) == seed) {
        return true;
      }
    }
    return false;
  };
  for (SparsePoint& p : points) {
    const std::int64_t c = p.column;
    const std::int64_t r = p.row;
    const Colour seed = p.colour;
    std::int32_t f = 1;
    std::int32_t b = 1;
    while (n > f && step(c, r, f, 1, seed)) ++f;
    if (n > f) {
      while (n > f + b - 1 && step(c, r, b, -1, seed)) ++b;
      f += b - 1;
    }
    if (n > f) p.colour = kWhite;
  }
}

}  // namespace corview
