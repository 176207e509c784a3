#pragma once

namespace corview {

class TForm1;

// "ok": refuses without a drawn sheet or a minimum length, asks before the long run, brings
// the view back to 1:1, removes the noise from the sheet and offers to save what is left as a
// coordinate file.
void RemoveNoise(TForm1& form);

}  // namespace corview
