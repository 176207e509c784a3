#pragma once

#include <cstdint>

namespace corview {

class ScrollBox;
class TForm1;

// The captions of both zoom buttons name the scale in force: "zoom in (3:1)", and
// "zoom in (0,5:1)" at half size.
void ApplyZoomCaptions(TForm1& form);

// The vertical position goes as far as it can: the image's bottom edge comes into view. The
// horizontal position stays.
void ScrollToBottom(ScrollBox& box);

// A side times a factor, as the image takes it.
std::int32_t ImageSide(std::int32_t side, std::int32_t factor);

}  // namespace corview
