#include <cstdint>

#include "filter/Filter.h"

namespace corview {
namespace {

// Step k of a run belongs to the diagonal position k steps from the seed; under tolerance the
// step also accepts the position one column further out, one row further out, and both,
// tried in this order.
struct Offset {
  std::int32_t column;
  std::int32_t row;
};
constexpr Offset kForwardTests[] = {{0, 0}, {1, 0}, {0, -1}, {1, -1}};
constexpr Offset kBackwardTests[] = {{0, 0}, {-1, 0}, {0, 1}, {-1, 1}};

bool StepMatches(const Sheet& sheet, std::int32_t column, std::int32_t row, std::int32_t k,
                 bool forward, bool tolerant, Colour seed) {
  const std::int32_t on_column = forward ? column + k : column - k;
  const std::int32_t on_row = forward ? row - k : row + k;
  const Offset* tests = forward ? kForwardTests : kBackwardTests;
  const int count = tolerant ? 4 : 1;
  for (int i = 0; i < count; ++i) {
    if (sheet.Pixel(on_column + tests[i].column, on_row + tests[i].row) == seed) return true;
  }
  return false;
}

}  // namespace

void FilterSheetReference(Sheet& sheet, FilterMode mode, std::int32_t min_length) {
  const bool tolerant = mode == FilterMode::kTolerant;
  const std::int32_t n = min_length;
  const std::int32_t width = sheet.Width();
  const std::int32_t height = sheet.Height();
  for (std::int32_t column = 0; column < width; ++column) {
    for (std::int32_t row = 0; row < height; ++row) {
      const Colour seed = sheet.Pixel(column, row);
      if (seed == kWhite) continue;
      std::int32_t forward = 1;
      std::int32_t backward = 1;
      bool forward_open = true;
      bool backward_open = true;
      while (forward_open && n > forward) {
        if (StepMatches(sheet, column, row, forward, true, tolerant, seed)) {
          ++forward;
        } else {
          forward_open = false;
        }
      }
      if (n > forward) {
        while (backward_open && n > forward + (backward - 1)) {
          if (StepMatches(sheet, column, row, backward, false, tolerant, seed)) {
            ++backward;
          } else {
            backward_open = false;
          }
        }
        forward += backward - 1;
      }
      if (n > forward) sheet.SetPixel(column, row, kWhite);
    }
  }
}

}  // namespace corview
