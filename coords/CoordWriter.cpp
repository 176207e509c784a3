#include "coords/CoordWriter.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "coords/Grid.h"
#include "platform/TextWriter.h"

namespace corview {
namespace {

// The points go out column by column, but the sheet is stored row by row: scanning a strip of
// columns down all rows at once keeps the reads sequential. What a strip finds is held until
// its columns are written, at most kMaxHeldRows rows in all.
constexpr std::int32_t kStripColumns = 64;
constexpr std::int64_t kMaxHeldRows = std::int64_t{1} << 22;

bool AllWhite(const std::uint8_t* bytes, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    if (word != ~std::uint64_t{0}) return false;
  }
  for (; i < count; ++i) {
    if (bytes[i] != 0xFF) return false;
  }
  return true;
}

void WritePoint(TextWriter& out, std::int32_t column, std::int32_t row, std::int32_t height) {
  const GridPoint point = SheetToGrid(column, row, height);
  // Both numbers lie in 1 .. 2^31, ten digits at most.
  char line[24];
  char* comma = std::to_chars(line, line + 11, point.x).ptr;
  *comma = ',';
  char* end = std::to_chars(comma + 1, line + sizeof line, point.y).ptr;
  out.WriteLine(std::string_view(line, static_cast<std::size_t>(end - line)));
}

void WritePoints(TextWriter& out, const Sheet& sheet) {
  const std::int32_t width = sheet.Width();
  const std::int32_t height = sheet.Height();
  const std::int32_t strip =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(kMaxHeldRows / height, 1, kStripColumns));
  std::vector<std::int32_t> found[kStripColumns];
  for (std::int32_t first = 0; first < width; first += strip) {
    const std::int32_t count = std::min(strip, width - first);
    for (std::int32_t row = 0; row < height; ++row) {
      const std::uint8_t* pixels = sheet.Row(row) + static_cast<std::size_t>(first) * 3;
      if (AllWhite(pixels, static_cast<std::size_t>(count) * 3)) continue;
      for (std::int32_t i = 0; i < count; ++i) {
        if (!Sheet::IsWhite(pixels + i * 3)) found[i].push_back(row);
      }
    }
    for (std::int32_t i = 0; i < count; ++i) {
      for (const std::int32_t row : found[i]) WritePoint(out, first + i, row, height);
      found[i].clear();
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
