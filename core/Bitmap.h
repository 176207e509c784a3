#pragma once

#include <string>

#include "core/AtomicFile.h"
#include "core/Sheet.h"

namespace corview {

// Saves `sheet` as an uncompressed 24-bit bitmap file (an empty sheet gives a 0-byte file).
// The file replaces `file_name` only once it is complete. Throws BitmapSizeError, before
// anything is written, when the sheet is too large for the format, CreateError when the file
// cannot be created and StreamWriteError when a write fails.
void SaveBitmap(const std::string& file_name, const Sheet& sheet);

// As SaveBitmap, but leaves the complete file beside its target: Commit puts it in place, and
// letting it go leaves the target as it was. For saving several files all or none.
AtomicFile PrepareBitmap(const std::string& file_name, const Sheet& sheet);

}  // namespace corview
