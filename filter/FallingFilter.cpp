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
  // The filter only erases: what the mirror lost is erased here, once all the points have
  // been visited, in one visit, as a sheet of points lists them fastest. Erasing row by row,
  // with a visit of each row, took minutes on a sheet of millions of points: each visit of a
  // sheet of points looks up every column that holds any, and each write made the next visit
  // sort the sheet's points again. The list takes 8 bytes an erased point, less than the
  // mirror.
  const std::int32_t width = sheet.Width();
  struct Erased {
    std::int32_t column;
    std::int32_t row;
  };
  std::vector<Erased> erased;
  sheet.ForEachPointIn(0, width, 0, sheet.Height(),
                       [&](std::int32_t column, std::int32_t row, Colour) {
                         if (mirror.Pixel(width - 1 - column, row) == kWhite) {
                           erased.push_back({column, row});
                         }
                       });
  for (const Erased& e : erased) sheet.SetPixel(e.column, e.row, kWhite);
}

}  // namespace corview
