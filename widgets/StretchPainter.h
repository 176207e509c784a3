#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Sheet.h"

namespace corview {

// Paints part of a sheet stretched to an image size without blending: image pixel (X, Y) shows
// sheet pixel (X * sheet width / image width, Y * sheet height / image height), in 64 bits. An
// enlarged sheet pixel becomes a block; a reduced sheet leaves rows and columns out.
//
// Only the asked rectangle is made: it starts white and each point that the sheet reports in
// the rows and columns the rectangle shows is placed as its block, so the cost follows the
// rectangle and the points in it, never the image's size or the zoom factor. Rows that the
// image leaves out are not asked for at all.
//
// The buffer is kept between calls for speed but follows the rectangles asked for: it shrinks
// once a call needs less than a quarter of it, or when its owner says what it still needs.
class StretchPainter {
 public:
  // The most pixels one call should be asked for; a larger area is painted in bands of rows
  // (BandRows), so that what the view keeps stays bounded however large the window.
  static constexpr std::int64_t kBandPixels = std::int64_t{1} << 20;  // 4 MiB of RGB32

  // The part `exposed` (in image pixels) of `sheet` stretched to `image`, cut to the image.
  // The result points into this painter's buffer and stays valid until the next call.
  QImage Paint(const Sheet& sheet, QSize image, QRect exposed);

  // Rows per band for an area of width x height: bands of nearly equal size (so the buffer
  // is not shrunk and grown again within one paint), each within kBandPixels unless a single
  // row is larger.
  static int BandRows(int width, int height);

  // Lets go of the buffer when it holds more than `pixels`; the next call makes what it needs.
  void KeepAtMost(std::size_t pixels);

  // What the painter holds between calls.
  std::size_t BufferBytes() const { return pixels_.capacity() * sizeof(std::uint32_t); }

 private:
  std::vector<std::uint32_t> pixels_;
};

}  // namespace corview
