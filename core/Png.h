#pragma once

#include <cstdint>
#include <string>

#include "core/AtomicFile.h"
#include "core/Errors.h"
#include "core/Sheet.h"

namespace corview {

// PNG's own limit on a side.
inline constexpr std::int64_t kMaxPngSide = 2147483647;
// The widest row we write in one buffer (three bytes a pixel): a wider image needs a reduction.
inline constexpr std::int64_t kMaxPngRowPixels = std::int64_t{1} << 26;

// An image too large for a PNG file, or one without pixels.
class PngSizeError : public Error {
 public:
  using Error::Error;
};

// Whether an image of width x height can be written as a PNG file here.
bool PngFits(std::int64_t width, std::int64_t height);

// Writes `sheet` as an 8-bit RGB PNG file, at full size (factor 1) or reduced by `factor` as
// ForEachReducedRow reduces it, and leaves it complete beside its target: Commit puts it in
// place. Row by row from the sheet through one row buffer. Throws PngSizeError when the image
// has no pixels or does not fit (PngFits), CreateError when the file cannot be created and
// StreamWriteError when a write fails.
AtomicFile PreparePng(const std::string& file_name, const Sheet& sheet, std::int64_t factor);

}  // namespace corview
