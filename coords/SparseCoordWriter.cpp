#include "coords/SparseCoordWriter.h"

#include <charconv>
#include <cstring>

#include "coords/Grid.h"

namespace corview {

// The points lie in the file's order already; each column's "x," is made once.
void WriteSparsePoints(TextWriter& out, const Sheet& sheet) {
  constexpr std::size_t kMaxPointLine = 24;  // ten digits, a comma, ten digits, CR LF
  const std::int32_t height = sheet.Height();
  char prefix[12];
  std::size_t prefix_bytes = 0;
  std::uint32_t prefix_column = 0;
  bool have_prefix = false;
  for (const SparsePoint& p : sheet.Sparse().Points()) {
    if (!have_prefix || p.column != prefix_column) {
      const GridPoint grid = SheetToGrid(static_cast<std::int32_t>(p.column), 0, height);
      char* comma = std::to_chars(prefix, prefix + 11, grid.x).ptr;
      *comma = ',';
      prefix_bytes = static_cast<std::size_t>(comma + 1 - prefix);
      prefix_column = p.column;
      have_prefix = true;
    }
    char* const line = out.Room(kMaxPointLine);
    std::memcpy(line, prefix, prefix_bytes);
    const std::int64_t y = SheetToGrid(0, static_cast<std::int32_t>(p.row), height).y;
    char* end = std::to_chars(line + prefix_bytes, line + prefix_bytes + 10, y).ptr;
    end[0] = '\r';
    end[1] = '\n';
    out.Advance(static_cast<std::size_t>(end + 2 - line));
  }
}

}  // namespace corview
