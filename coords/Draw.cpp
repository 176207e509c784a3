#include "coords/Draw.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "coords/CoordReader.h"
#include "coords/ExpectedPoints.h"
#include "coords/Grid.h"
#include "coords/SparseDraw.h"
#include "core/Numbers.h"
#include "core/TextReader.h"

namespace corview {
namespace {

// Plots every point line in file order. On a large sheet nearly every pixel's read misses
// the cache, and its address takes a walk of the page tables first: the points are read a block
// at a time into a list of pixel addresses, then plotted in a tight loop that fetches the pixel
// kFetchAhead points on, so that the misses of many points overlap and the parser never waits
// on them. The plotting keeps the file's order, so that colours add up on a pixel as the lines
// name it. On 10000 x 10000 to 30000 x 30000 sheets this made parse and plot 1.6 to 2 times as
// fast as fetching each pixel as its line is parsed; blocks of 256 or 4096 points and distances
// of 8 or 32 did no better than 1024 and 16.
constexpr std::size_t kBlockPoints = 1024;
constexpr std::size_t kFetchAhead = 16;

class PointBlock {
 public:
  explicit PointBlock(Colour colour) : colour_(colour) {}

  void Add(std::uint8_t* pixel) { pixels_[count_++] = pixel; }
  bool Full() const { return count_ == kBlockPoints; }

  // Where a pixel already holds a point the colours add up as 32-bit numbers; the sheet keeps
  // the low 24 bits of the sum.
  void Plot() {
    const std::size_t ahead = std::min(count_, kFetchAhead);
    for (std::size_t i = 0; i < ahead; ++i) __builtin_prefetch(pixels_[i], 1);
    std::size_t i = 0;
    for (; i + kFetchAhead < count_; ++i) {
      __builtin_prefetch(pixels_[i + kFetchAhead], 1);
      PlotOne(pixels_[i]);
    }
    for (; i < count_; ++i) PlotOne(pixels_[i]);
    count_ = 0;
  }

 private:
  void PlotOne(std::uint8_t* pixel) const {
    Sheet::Encode(pixel, Sheet::IsWhite(pixel) ? colour_ : Sheet::Decode(pixel) + colour_);
  }

  Colour colour_;
  std::size_t count_ = 0;
  std::uint8_t* pixels_[kBlockPoints];
};

void PlotPoints(TextReader& file, Sheet& sheet, Colour colour, std::int32_t grid_height) {
  std::uint8_t* const pixels = sheet.Data();
  const auto columns = static_cast<std::uint64_t>(sheet.Width());
  const auto rows = static_cast<std::uint64_t>(pixels == nullptr ? 0 : sheet.Height());
  const std::size_t row_bytes = sheet.RowBytes();
  PointBlock block(colour);

  // The first point line is read before the end is asked for, so even a file that ends with
  // its header has one (empty) point line. The height text converted fine before, so it is
  // not converted again for every point.
  std::string scratch;
  try {
    do {
      std::int32_t x, y;
      ReadPoint(file, scratch, x, y);
      const SheetPosition at = GridToSheet(x, y, grid_height);
      // A point outside the sheet reads as not white and its write does nothing.
      if (static_cast<std::uint64_t>(at.column) >= columns ||
          static_cast<std::uint64_t>(at.row) >= rows) {
        continue;
      }
      block.Add(pixels + static_cast<std::size_t>(at.row) * row_bytes +
                static_cast<std::size_t>(at.column) * 3);
      if (block.Full()) block.Plot();
    } while (!file.AtEnd());
  } catch (...) {
    // Every point before the failing line is drawn.
    block.Plot();
    throw;
  }
  block.Plot();
}

}  // namespace

void DrawCoordFile(const std::string& file_name, Sheet& sheet, Colour colour, DrawView& view) {
  TextReader file(file_name);

  const std::string width_text(file.ReadLine());
  view.SetWidthText(width_text);
  const std::string height_text(file.ReadLine());
  view.SetHeightText(height_text);

  view.ResetView();
  const std::int32_t width = StrToInt(width_text);
  view.SetImageWidth(width);
  const std::int32_t height = StrToInt(height_text);
  view.SetImageHeight(height);

  Sheet::CheckSize(width, height);
  sheet.SetSize(width, height, ExpectedPoints(file.FileBytes(), width, height));
  view.ScrollToBottom();

  try {
    if (sheet.IsDense()) {
      PlotPoints(file, sheet, colour, height);
    } else {
      PlotSparsePoints(file, sheet, colour, height);
    }
  } catch (ConvertError& error) {
    error.SetLine(file.LineNumber());  // corbatch names it; the window's box does not
    throw;
  }
  file.Close();
}

}  // namespace corview
