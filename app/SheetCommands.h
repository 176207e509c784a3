#pragma once

namespace corview {

class TForm1;

// Empties the sheet; the image keeps its size and the zoom steps wait for the next draw.
void ClearSheet(TForm1& form);
// The colour dialog, opened on the drawing colour; Panel1 shows the colour it leaves.
void ChangeColour(TForm1& form);
// The sheet at its own size as a 24-bit bitmap file, the name completed with ".bmp".
// A cancelled dialog does nothing.
void SaveToBitmap(TForm1& form);

}  // namespace corview
