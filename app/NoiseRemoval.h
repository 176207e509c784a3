#pragma once

namespace corview {

class TForm1;

// "ok": refuses without a drawn sheet or a minimum length, then asks before the long run.
void RemoveNoise(TForm1& form);

}  // namespace corview
