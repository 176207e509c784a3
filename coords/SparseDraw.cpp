#include "coords/SparseDraw.h"

#include <string>
#include <string_view>

#include "coords/CoordReader.h"
#include "coords/Grid.h"

namespace corview {
namespace {

// A plain "digits,digits" line with its line end, whole in the reader's buffer, read there in
// one pass (the dense draw takes the same shortcut); 0 for anything else, which then goes
// through the full rules. Looks at 21 bytes at most.
std::size_t ReadPlainPoint(std::string_view bytes, std::int32_t& x, std::int32_t& y) {
  if (bytes.size() < 21) return 0;
  const char* p = bytes.data();
  const auto digits = [&p](std::int32_t& value) {
    std::uint32_t number = 0;
    int count = 0;
    for (std::uint32_t digit;
         count < 10 && (digit = static_cast<unsigned char>(p[count]) - 48u) <= 9; ++count) {
      number = number * 10 + digit;
    }
    p += count;
    value = static_cast<std::int32_t>(number);
    return count >= 1 && count <= 9;
  };
  if (!digits(x) || *p++ != ',' || !digits(y)) return 0;
  if (*p == '\r') ++p;
  if (*p != '\n') return 0;
  return static_cast<std::size_t>(p + 1 - bytes.data());
}

}  // namespace

void PlotSparsePoints(TextReader& file, Sheet& sheet, Colour colour, std::int32_t grid_height) {
  SparseSheet& points = sheet.Sparse();
  const auto columns = static_cast<std::uint64_t>(sheet.Width());
  const auto rows = static_cast<std::uint64_t>(sheet.Height());
  std::string scratch;
  do {
    std::int32_t x, y;
    if (const std::size_t taken = ReadPlainPoint(file.Buffered(), x, y); taken != 0) {
      file.SkipLine(taken);
    } else {
      const PointTexts texts = SplitPointLine(file.ReadLine(), scratch);
      y = ConvertField(texts.y);
      x = ConvertField(texts.x);
    }
    const SheetPosition at = GridToSheet(x, y, grid_height);
    // A point outside the sheet reads as not white and its write does nothing.
    if (static_cast<std::uint64_t>(at.column) < columns &&
        static_cast<std::uint64_t>(at.row) < rows) {
      points.Add(static_cast<std::uint32_t>(at.column), static_cast<std::uint32_t>(at.row), colour);
    }
  } while (!file.AtEnd());
}

}  // namespace corview
