#include <vector>

#include "filter/Filter.h"

namespace corview {
namespace {

// The sheet's points with their columns mirrored (column c goes to width - 1 - c), on a fresh
// sheet of the same size. Only the sheet's public questions are used, so that this holds for
// every form a sheet may take.
Sheet Mirrored(const Sheet& sheet) {
  const std::int32_t width = sheet.Width();
  Sheet mirror;
  // The form the sheet took for its points, which a fresh sheet cannot know.
  mirror.ForceForm(sheet.IsDense() ? SheetForm::kDense : SheetForm::kSparse);
  mirror.SetSize(width, sheet.Height());
  sheet.ForEachPointIn(0, width, 0, sheet.Height(),
                       [&](std::int32_t column, std::int32_t row, Colour colour) {
                         mirror.SetPixel(width - 1 - column, row, colour);
                       });
  return mirror;
}

}  // namespace

void FilterSheet(Sheet& sheet, FilterMode mode, std::int32_t min_length,
                 FilterDirection direction) {
  if (direction == FilterDirection::kRising) {
    FilterSheet(sheet, mode, min_length);
    return;
  }
  Sheet mirror = Mirrored(sheet);
  FilterSheet(mirror, mode, min_length);
  // The filter only erases: what the mirror lost is erased here, row by row, after each row's
  // points have been visited.
  const std::int32_t width = sheet.Width();
  std::vector<std::int32_t> erased;
  for (std::int32_t row = 0; row < sheet.Height(); ++row) {
    erased.clear();
    sheet.ForEachPointIn(0, width, row, row + 1, [&](std::int32_t column, std::int32_t, Colour) {
      if (mirror.Pixel(width - 1 - column, row) == kWhite) erased.push_back(column);
    });
    for (const std::int32_t column : erased) sheet.SetPixel(column, row, kWhite);
  }
}

}  // namespace corview
