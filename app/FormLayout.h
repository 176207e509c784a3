#pragma once

#include <QFont>

namespace corview {

class TForm1;

// The window's font: `desktop` at the designed 11 pixels, narrowed as far as it takes for every
// designed caption to fit its designed box (the designed font is narrower than most desktop
// fonts, and a wider caption would run under its neighbour).
QFont DesignedFont(const QFont& desktop);
// The same for the desktop's general font.
QFont DesignedFont();

// Places the position readout "x= X  y= Y" after its values changed. Each value keeps its
// designed right edge while it fits between its caption and that edge; a longer value starts
// right after its caption and pushes what follows to the right, so that no value ever covers
// "x=" or "y=".
void PlaceReadout(TForm1& form);

}  // namespace corview
