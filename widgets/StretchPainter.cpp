#include "widgets/StretchPainter.h"

#include <algorithm>
#include <cstring>

namespace corview {
namespace {

constexpr std::uint32_t kWhiteRgb32 = 0xFFFFFFFFu;

// Qt's RGB32 holds red in the third byte, the sheet's colour value in the lowest.
std::uint32_t Rgb32(Colour c) {
  return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

// The first image pixel that shows sheet pixel `index` or a later one, when `image` pixels
// show `sheet` pixels: the least x with x * sheet / image >= index. Products stay below 2^62.
std::int64_t FirstShowing(std::int64_t index, std::int64_t sheet, std::int64_t image) {
  return (index * image + sheet - 1) / sheet;
}

}  // namespace

int StretchPainter::BandRows(int width, int height) {
  const std::int64_t rows = std::max(height, 1);
  const std::int64_t row_pixels = std::max(width, 1);
  const std::int64_t most_rows = std::max<std::int64_t>(1, kBandPixels / row_pixels);
  const std::int64_t bands = (rows + most_rows - 1) / most_rows;
  return static_cast<int>((rows + bands - 1) / bands);
}

void StretchPainter::KeepAtMost(std::size_t pixels) {
  if (pixels_.capacity() > pixels) std::vector<std::uint32_t>().swap(pixels_);
}

QImage StretchPainter::Paint(const Sheet& sheet, QSize image, QRect exposed) {
  exposed &= QRect(QPoint(0, 0), image);
  if (sheet.Empty() || sheet.Width() <= 0 || sheet.Height() <= 0 || exposed.isEmpty()) return {};
  const std::int64_t sheet_width = sheet.Width();
  const std::int64_t sheet_height = sheet.Height();
  const std::int64_t image_width = image.width();
  const std::int64_t image_height = image.height();
  const std::int64_t left = exposed.x();
  const std::int64_t top = exposed.y();
  const std::int64_t width = exposed.width();
  const std::int64_t height = exposed.height();

  const std::size_t need = static_cast<std::size_t>(width * height);
  if (pixels_.capacity() / 4 > need) std::vector<std::uint32_t>().swap(pixels_);
  pixels_.assign(need, kWhiteRgb32);

  // The sheet columns the exposed part shows: those of its first and its last pixel, and all
  // between.
  const auto first_column = static_cast<std::int32_t>(left * sheet_width / image_width);
  const auto end_column =
      static_cast<std::int32_t>((left + width - 1) * sheet_width / image_width + 1);

  // The sheet rows likewise. One walk over the whole rectangle: a sheet that holds only its
  // points then finds the points of each column once, not once for every row it shows.
  const auto first_row = static_cast<std::int32_t>(top * sheet_height / image_height);
  const auto end_row =
      static_cast<std::int32_t>((top + height - 1) * sheet_height / image_height + 1);
  sheet.ForEachPointIn(
      first_column, end_column, first_row, end_row,
      [&](std::int32_t column, std::int32_t row, Colour colour) {
        // The first exposed image row of the row's block; none where the image leaves it out.
        const std::int64_t y =
            std::max<std::int64_t>(FirstShowing(row, sheet_height, image_height) - top, 0);
        const std::int64_t y_end =
            FirstShowing(std::int64_t{row} + 1, sheet_height, image_height) - top;
        if (y >= y_end || y >= height) return;
        std::uint32_t* out = pixels_.data() + y * width;
        const std::int64_t from =
            std::max<std::int64_t>(FirstShowing(column, sheet_width, image_width) - left, 0);
        const std::int64_t to = std::min(
            FirstShowing(std::int64_t{column} + 1, sheet_width, image_width) - left, width);
        if (from < to) std::fill(out + from, out + to, Rgb32(colour));
      });
  // Each shown sheet row is painted in the first image row of its block; the rest copy it.
  std::int64_t y = 0;
  while (y < height) {
    const std::int64_t row = (top + y) * sheet_height / image_height;
    const std::int64_t block_end =
        std::min(FirstShowing(row + 1, sheet_height, image_height) - top, height);
    const std::uint32_t* out = pixels_.data() + y * width;
    for (std::int64_t copy = y + 1; copy < block_end; ++copy) {
      std::memcpy(pixels_.data() + copy * width, out,
                  static_cast<std::size_t>(width) * sizeof(std::uint32_t));
    }
    y = block_end;
  }
  return QImage(reinterpret_cast<const uchar*>(pixels_.data()), exposed.width(), exposed.height(),
                exposed.width() * 4, QImage::Format_RGB32);
}

}  // namespace corview
