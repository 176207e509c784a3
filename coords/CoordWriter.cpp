#include "coords/CoordWriter.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "coords/Grid.h"
#include "platform/TextWriter.h"

namespace corview {
namespace {

// The points go out column by column, but the sheet is stored row by row. Reading it row by
// row keeps the reads sequential: a strip of columns is scanned down all its rows at once, its
// points marked in a bit set held column by column, and then written column by column. The
// bit set holds at most kMaxMarks bits (2 MiB); a sheet so tall that not even two columns fit
// is written a column at a time straight from the sheet.
constexpr std::uint64_t kMaxMarks = std::uint64_t{1} << 24;

void WritePoint(TextWriter& out, std::int32_t column, std::int32_t row, std::int32_t height) {
  const GridPoint point = SheetToGrid(column, row, height);
  // Both numbers lie in 1 .. 2^31, ten digits at most.
  char line[24];
  char* comma = std::to_chars(line, line + 11, point.x).ptr;
  *comma = ',';
  char* end = std::to_chars(comma + 1, line + sizeof line, point.y).ptr;
  out.WriteLine(std::string_view(line, static_cast<std::size_t>(end - line)));
}

bool EightWhite(const std::uint8_t* pixels) {
  std::uint64_t words[3];
  std::memcpy(words, pixels, sizeof words);
  return (words[0] & words[1] & words[2]) == ~std::uint64_t{0};
}

void WriteColumnByColumn(TextWriter& out, const Sheet& sheet) {
  for (std::int32_t column = 0; column < sheet.Width(); ++column) {
    for (std::int32_t row = 0; row < sheet.Height(); ++row) {
      if (!Sheet::IsWhite(sheet.Row(row) + static_cast<std::size_t>(column) * 3)) {
        WritePoint(out, column, row, sheet.Height());
      }
    }
  }
}

void WritePoints(TextWriter& out, const Sheet& sheet) {
  const std::int32_t width = sheet.Width();
  const std::int32_t height = sheet.Height();
  const std::size_t words_per_column = (static_cast<std::size_t>(height) + 63) / 64;
  const std::uint64_t strip_limit = kMaxMarks / (words_per_column * 64);
  if (strip_limit < 2) {
    WriteColumnByColumn(out, sheet);
    return;
  }
  const auto strip = static_cast<std::int32_t>(std::min<std::uint64_t>(strip_limit, width));
  std::vector<std::uint64_t> marks(static_cast<std::size_t>(strip) * words_per_column);
  for (std::int32_t first = 0; first < width; first += strip) {
    const std::int32_t count = std::min(strip, width - first);
    std::fill(marks.begin(), marks.end(), 0);
    for (std::int32_t row = 0; row < height; ++row) {
      const std::uint8_t* pixels = sheet.Row(row) + static_cast<std::size_t>(first) * 3;
      const std::size_t word = static_cast<std::size_t>(row) / 64;
      const std::uint64_t bit = std::uint64_t{1} << (row % 64);
      for (std::int32_t i = 0; i < count; ++i) {
        if (i % 8 == 0 && i + 8 <= count && EightWhite(pixels + i * 3)) {
          i += 7;
          continue;
        }
        if (!Sheet::IsWhite(pixels + i * 3)) {
          marks[static_cast<std::size_t>(i) * words_per_column + word] |= bit;
        }
      }
    }
    for (std::int32_t i = 0; i < count; ++i) {
      const std::uint64_t* column = marks.data() + static_cast<std::size_t>(i) * words_per_column;
      for (std::size_t w = 0; w < words_per_column; ++w) {
        for (std::uint64_t bits = column[w]; bits != 0; bits &= bits - 1) {
          const auto row = static_cast<std::int32_t>(w * 64 + std::countr_zero(bits));
          WritePoint(out, first + i, row, height);
        }
      }
    }
  }
}

}  // namespace

AtomicFile PrepareCoordFile(const std::string& file_name, const std::string& width_text,
                            const std::string& height_text, const Sheet& sheet) {
  TextWriter out(file_name);
  out.WriteLine(width_text);
  out.WriteLine(height_text);
  if (!sheet.Empty()) WritePoints(out, sheet);
  return out.Finish();
}

void WriteCoordFile(const std::string& file_name, const std::string& width_text,
                    const std::string& height_text, const Sheet& sheet) {
  PrepareCoordFile(file_name, width_text, height_text, sheet).Commit();
}

}  // namespace corview
