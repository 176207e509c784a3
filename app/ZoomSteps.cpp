/*
 * Changes the zoom factor of a drawn sheet and turns a cursor place on the image into grid
 * numbers. Zoom holds the state between calls: 1 and up multiplies the header's sides, 0 stands
 * for half size. Both steps scroll to the origin, resize Image1 and end at the bottom of the
 * scroll box.
 */
#include "app/ZoomSteps.h"

#include <cstdint>

#include "app/FormLayout.h"
#include "app/Unit1.h"
#include "app/ViewRules.h"
#include "core/Numbers.h"

namespace corview {
namespace {

// False when the header converts and `factor` would make the image larger than it can be.
// A header that does not convert is left to fail at its step.
bool FactorFits(std::int32_t factor) {
  std::int32_t width = 0;
  std::int32_t height = 0;
  if (!TryStrToInt(WidthText, width) || !TryStrToInt(HeightText, height)) return true;
  // The products are taken in 64 bits, since in 32 they could overflow before the comparison.
  return std::int64_t{width} * factor <= Image::kMaxSide &&
         std::int64_t{height} * factor <= Image::kMaxSide;
}

void ScrollToOrigin(TForm1& form) {
  form.ScrollBox1->VertScrollBar().SetPosition(0);
  form.ScrollBox1->HorzScrollBar().SetPosition(0);
}

}  // namespace

void ZoomIn(TForm1& form) {
  if (!Drawn) return;
  // From half size the step to 1 needs no check. The INT32_MAX test keeps Zoom + 1 from
  // overflowing, as FactorFits also accepts headers that do not convert.
  if (Zoom >= 1 && (Zoom == INT32_MAX || !FactorFits(Zoom + 1))) return;
  Zoom += 1;
  ScrollToOrigin(form);
  form.Image1->SetWidth(ImageSide(StrToInt(WidthText), Zoom));
  form.Image1->SetHeight(ImageSide(StrToInt(HeightText), Zoom));
  ScrollToBottom(*form.ScrollBox1);
  ApplyZoomCaptions(form);
}

void ZoomOut(TForm1& form) {
  if (!Drawn || Zoom <= 0) return;
  Zoom -= 1;
  ScrollToOrigin(form);
  ApplyZoomCaptions(form);
  if (Zoom >= 1) {
    form.Image1->SetWidth(ImageSide(StrToInt(WidthText), Zoom));
    form.Image1->SetHeight(ImageSide(StrToInt(HeightText), Zoom));
  } else {
    form.Image1->SetWidth(StrToInt(WidthText) / 2);
    form.Image1->SetHeight(StrToInt(HeightText) / 2);
  }
  ScrollToBottom(*form.ScrollBox1);
}

void ShowPosition(TForm1& form, int x, int y) {
  const std::int64_t image_height = form.Image1->Height();
  std::int64_t grid_x = 0;
  std::int64_t grid_y = 0;
  if (Zoom >= 1) {
    // At factor 4, x 0 to 3 give column 1 and x 4 gives column 2.
    grid_x = x / Zoom + 1;
    // Image y grows downward and grid y upward, so the row is counted from the image's height.
    grid_y = (image_height - y + 1) / Zoom;
  } else {
    // At half size each image pixel covers two columns: x 3 gives 7.
    grid_x = 2 * std::int64_t{x} + 1;
    grid_y = 2 * (image_height - y + 1);
  }
  form.Label2->SetCaption(IntToStr(grid_x));
  form.Label3->SetCaption(IntToStr(grid_y));
  PlaceReadout(form);
}

}  // namespace corview
