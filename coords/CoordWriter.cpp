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

// One point line at most: ten digits, a comma, ten digits, CR LF; plus room for the 16-byte
// copy of the column's "x," text.
constexpr std::size_t kMaxPointLine = 40;

// A column's lines all begin with the same "x,", made once per column.
class ColumnLines {
 public:
  ColumnLines(std::int32_t column, std::int32_t height) : height_(height) {
    const GridPoint point = SheetToGrid(column, 0, height);
    char* comma = std::to_chars(prefix_, prefix_ + 11, point.x).ptr;
    *comma = ',';
    prefix_bytes_ = static_cast<std::size_t>(comma + 1 - prefix_);
  }
  void Write(TextWriter& out, std::int32_t row) const {
    char* const line = out.Room(kMaxPointLine);
    std::memcpy(line, prefix_, sizeof prefix_);
    // y lies in 1 .. 2^31, ten digits at most.
    char* end =
        std::to_chars(line + prefix_bytes_, line + prefix_bytes_ + 10, std::int64_t{height_} - row)
            .ptr;
    end[0] = '\r';
    end[1] = '\n';
    out.Advance(static_cast<std::size_t>(end + 2 - line));
  }

 private:
  char prefix_[16] = {};
  std::size_t prefix_bytes_;
  std::int32_t height_;
};

bool EightWhite(const std::uint8_t* pixels) {
  std::uint64_t words[3];
  std::memcpy(words, pixels, sizeof words);
  return (words[0] & words[1] & words[2]) == ~std::uint64_t{0};
}

std::uint64_t NotWhite(const std::uint8_t* pixel) { return Sheet::IsWhite(pixel) ? 0 : 1; }

void WriteColumnByColumn(TextWriter& out, const Sheet& sheet) {
  for (std::int32_t column = 0; column < sheet.Width(); ++column) {
    const ColumnLines lines(column, sheet.Height());
    for (std::int32_t row = 0; row < sheet.Height(); ++row) {
      if (!Sheet::IsWhite(sheet.Row(row) + static_cast<std::size_t>(column) * 3)) {
        lines.Write(out, row);
      }
    }
  }
}

// Marks the points of `count` columns from `first` in rows [row, row + 64) (fewer at the
// bottom): bit k of block[i] for row + k of column first + i. The block is small enough to stay
// in the nearest cache, so a point costs no more than a bit set there, without a branch.
void MarkBlock(const Sheet& sheet, std::int32_t first, std::int32_t count, std::int32_t row,
               std::uint64_t* block) {
  std::fill(block, block + count, 0);
  const std::int32_t last = std::min(sheet.Height(), row + 64);
  for (std::int32_t r = row; r < last; ++r) {
    const std::uint8_t* pixels = sheet.Row(r) + static_cast<std::size_t>(first) * 3;
    const int shift = r - row;
    std::int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
      if (EightWhite(pixels + i * 3)) continue;
      for (std::int32_t k = i; k < i + 8; ++k) block[k] |= NotWhite(pixels + k * 3) << shift;
    }
    for (; i < count; ++i) block[i] |= NotWhite(pixels + i * 3) << shift;
  }
}

// The points of a strip of columns, marked 64 rows at a time and kept in a bit set held column
// by column, so that they can be written column by column.
class StripMarks {
 public:
  StripMarks(std::int32_t strip, std::size_t words_per_column)
      : words_per_column_(words_per_column),
        marks_(static_cast<std::size_t>(strip) * words_per_column),
        block_(static_cast<std::size_t>(strip)) {}

  void Mark(const Sheet& sheet, std::int32_t first, std::int32_t count) {
    first_ = first;
    count_ = count;
    for (std::size_t w = 0; w < words_per_column_; ++w) {
      MarkBlock(sheet, first, count, static_cast<std::int32_t>(w * 64), block_.data());
      for (std::int32_t i = 0; i < count; ++i) {
        marks_[static_cast<std::size_t>(i) * words_per_column_ + w] = block_[i];
      }
    }
  }

  void Write(TextWriter& out, std::int32_t height) const {
    for (std::int32_t i = 0; i < count_; ++i) {
      const ColumnLines lines(first_ + i, height);
      const std::uint64_t* column = marks_.data() + static_cast<std::size_t>(i) * words_per_column_;
      for (std::size_t w = 0; w < words_per_column_; ++w) {
        for (std::uint64_t bits = column[w]; bits != 0; bits &= bits - 1) {
          lines.Write(out, static_cast<std::int32_t>(w * 64 + std::countr_zero(bits)));
        }
      }
    }
  }

 private:
  std::size_t words_per_column_;
  std::vector<std::uint64_t> marks_;
  std::vector<std::uint64_t> block_;
  std::int32_t first_ = 0;
  std::int32_t count_ = 0;
};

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
  StripMarks marks(strip, words_per_column);
  for (std::int32_t first = 0; first < width; first += strip) {
    marks.Mark(sheet, first, std::min(strip, width - first));
    marks.Write(out, height);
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
