#include "app/ViewRules.h"

#include <algorithm>
#include <limits>
#include <string>

#include "app/Unit1.h"
#include "core/Numbers.h"

namespace corview {
namespace {

std::string Scale() { return Zoom == 0 ? "0,5" : IntToStr(Zoom); }

}  // namespace

void ApplyZoomCaptions(TForm1& form) {
  form.Button5->SetCaption("zoom in (" + Scale() + ":1)");
  form.Button6->SetCaption("zoom out (" + Scale() + ":1)");
}

void ScrollToBottom(ScrollBox& box) {
  box.VertScrollBar().SetPosition(box.VertScrollBar().Range());
}

std::int32_t ImageSide(std::int32_t side, std::int32_t factor) {
  // Zoom in never lets a product leave the image's limits; this only keeps a stale header
  // text from overflowing.
  const std::int64_t product = std::int64_t{side} * factor;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      product, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace corview
