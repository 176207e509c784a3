#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <vector>

#include "core/Sheet.h"

namespace corview {

// Paints part of a sheet stretched to an image size without blending: image pixel (X, Y) shows
// sheet pixel (X * sheet width / image width, Y * sheet height / image height). Only the asked
// rectangle is made, straight from the sheet's rows, so the cost and the memory follow the
// exposed area and never the zoom factor. The buffers are kept between calls and only grow.
class StretchPainter {
 public:
  // The part `exposed` (in image pixels, inside the image) of `sheet` stretched to `image`.
  // The result points into this painter's buffer and stays valid until the next call.
  QImage Paint(const Sheet& sheet, QSize image, QRect exposed);

 private:
  std::vector<std::uint32_t> pixels_;
  std::vector<std::uint32_t> columns_;  // byte offset in a sheet row, per exposed column
};

}  // namespace corview
