#pragma once

namespace corview {

class TForm1;

// The largest factor zoom in goes to is the largest at which both sides of the image stay
// within Image::kMaxSide (2147483647 pixels, the largest side a 32-bit number holds): for a sheet
// of 10000 x 10000, factor 214748. Beyond it zoom in does nothing, so no product leaves 32 bits.

// Both act only on a drawn sheet. W and H are the header texts, converted at every step.
void ZoomIn(TForm1& form);
void ZoomOut(TForm1& form);

// The grid position under the cursor at (x, y) of the image, in Label2 and Label3.
void ShowPosition(TForm1& form, int x, int y);

}  // namespace corview
