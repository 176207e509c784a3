#include "coords/Draw.h"

#include <string_view>

#include "coords/Grid.h"
#include "coords/PointLine.h"
#include "platform/Numbers.h"
#include "platform/TextReader.h"

namespace corview {
namespace {

// Where a pixel already holds a point the colours add up as 32-bit numbers; the sheet keeps
// the low 24 bits of the sum.
void PlotPoint(Sheet& sheet, SheetPosition at, Colour colour) {
  if (static_cast<std::uint64_t>(at.column) >= static_cast<std::uint64_t>(sheet.Width()) ||
      static_cast<std::uint64_t>(at.row) >= static_cast<std::uint64_t>(sheet.Height())) {
    return;
  }
  std::uint8_t* pixel = sheet.Row(static_cast<std::int32_t>(at.row)) + at.column * 3;
  Sheet::Encode(pixel, Sheet::IsWhite(pixel) ? colour : Sheet::Decode(pixel) + colour);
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
  sheet.SetSize(width, height);
  view.ScrollToBottom();

  // The first point line is read before the end is asked for, so even a file that ends with
  // its header has one (empty) point line. The height text converted fine above, so it is
  // not converted again for every point.
  std::string scratch;
  do {
    const PointTexts texts = SplitPointLine(file.ReadLine(), scratch);
    const std::int32_t y = ConvertField(texts.y);
    const std::int32_t x = ConvertField(texts.x);
    PlotPoint(sheet, GridToSheet(x, y, height), colour);
  } while (!file.AtEnd());

  file.Close();
}

}  // namespace corview
