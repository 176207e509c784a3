#pragma once

namespace corview {

class TForm1;

// Browse: the name confirmed in the open dialog goes into Edit1 and the sheet counts as not
// drawn. A cancelled dialog changes nothing, so a name typed by hand and the drawing stay.
void Browse(TForm1& form);

// Draw: the file named in Edit1 onto the sheet in the drawing colour, the view at factor 1 and
// at the bottom. An error ends it at the failing step; the sheet counts as drawn only once the
// whole file has been read.
void Draw(TForm1& form);

}  // namespace corview
