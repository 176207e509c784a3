#pragma once

#include <string>

#include "core/AtomicFile.h"
#include "core/Sheet.h"

namespace corview {

// Writes `sheet` as a coordinate file: the two header texts byte for byte, then one "x,y" line
// per non-white pixel, column by column and top row first, every line ending in CR LF. The
// file replaces `file_name` only once it is complete. Throws InOutError.
void WriteCoordFile(const std::string& file_name, const std::string& width_text,
                    const std::string& height_text, const Sheet& sheet);

// As WriteCoordFile, but leaves the complete file beside its target: Commit puts it in place,
// and letting it go leaves the target as it was. For saving several files all or none.
AtomicFile PrepareCoordFile(const std::string& file_name, const std::string& width_text,
                            const std::string& height_text, const Sheet& sheet);

}  // namespace corview
