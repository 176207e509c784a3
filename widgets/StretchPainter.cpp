#include "widgets/StretchPainter.h"

#include <cstring>

namespace corview {

QImage StretchPainter::Paint(const Sheet& sheet, QSize image, QRect exposed) {
  exposed &= QRect(QPoint(0, 0), image);
  if (sheet.Empty() || exposed.isEmpty()) return {};
  const std::int64_t sheet_width = sheet.Width();
  const std::int64_t sheet_height = sheet.Height();
  const std::size_t width = static_cast<std::size_t>(exposed.width());
  const std::size_t height = static_cast<std::size_t>(exposed.height());
  if (pixels_.size() < width * height) pixels_.resize(width * height);
  if (columns_.size() < width) columns_.resize(width);

  for (std::size_t x = 0; x < width; ++x) {
    const std::int64_t column =
        (exposed.x() + static_cast<std::int64_t>(x)) * sheet_width / image.width();
    columns_[x] = static_cast<std::uint32_t>(column * 3);
  }
  std::int64_t previous_row = -1;
  for (std::size_t y = 0; y < height; ++y) {
    std::uint32_t* out = pixels_.data() + y * width;
    const std::int64_t row =
        (exposed.y() + static_cast<std::int64_t>(y)) * sheet_height / image.height();
    if (row == previous_row) {
      std::memcpy(out, out - width, width * sizeof(std::uint32_t));
      continue;
    }
    previous_row = row;
    if (!sheet.IsDense()) {  // stand-in until the painter goes through ForEachPointIn
      for (std::size_t x = 0; x < width; ++x) {
        const std::int64_t column =
            (exposed.x() + static_cast<std::int64_t>(x)) * sheet_width / image.width();
        const Colour c =
            sheet.Pixel(static_cast<std::int32_t>(column), static_cast<std::int32_t>(row));
        out[x] = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
      }
      continue;
    }
    const std::uint8_t* source = sheet.Row(static_cast<std::int32_t>(row));
    const std::uint32_t* column = columns_.data();
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint8_t* p = source + column[x];  // blue, green, red
      out[x] = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }
  }
  return QImage(reinterpret_cast<const uchar*>(pixels_.data()), exposed.width(), exposed.height(),
                exposed.width() * 4, QImage::Format_RGB32);
}

}  // namespace corview
