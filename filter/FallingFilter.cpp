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

// The erasures gathered before they are written: 8 MiB of them.
constexpr std::size_t kErasedAtOnce = std::size_t{1} << 20;

}  // namespace

void FilterSheet(Sheet& sheet, FilterMode mode, std::int32_t min_length,
                 FilterDirection direction) {
  if (direction == FilterDirection::kRising) {
    FilterSheet(sheet, mode, min_length);
    return;
  }
  Sheet mirror = Mirrored(sheet);
  FilterSheet(mirror, mode, min_length);
  // The filter only erases: what the mirror lost is erased here, after the rows' points have
  // been visited, many rows at a time. A sheet of points sorts the writes it holds into its
  // points before the next read; erasing row by row sorted the whole sheet once a row, which
  // took minutes on a sheet of millions of points where most are erased.
  const std::int32_t width = sheet.Width();
  struct Erased {
    std::int32_t column;
    std::int32_t row;
  };
  std::vector<Erased> erased;
  const auto erase = [&] {
    for (const Erased& e : erased) sheet.SetPixel(e.column, e.row, kWhite);
    erased.clear();
  };
  for (std::int32_t row = 0; row < sheet.Height(); ++row) {
    sheet.ForEachPointIn(0, width, row, row + 1, [&](std::int32_t column, std::int32_t, Colour) {
      if (mirror.Pixel(width - 1 - column, row) == kWhite) erased.push_back({column, row});
    });
    if (erased.size() >= kErasedAtOnce) erase();
  }
  erase();
}

}  // namespace corview
