#include "coords/CoordWriter.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "coords/Grid.h"
#include "coords/SparseCoordWriter.h"
#include "core/PointScan.h"
#include "core/TextWriter.h"

namespace corview {
namespace {

// The points go out column by column, but the sheet is stored row by row. Reading it row by
// row keeps the reads sequential: a strip of columns is scanned down all its rows at once, its
// points marked in a bit set of one word per column and 64 rows, and then written column by
// column. The bit set holds at most kMaxMarks bits (2 MiB); a sheet so tall that not even two
// columns fit is written a column at a time straight from the sheet.
constexpr std::uint64_t kMaxMarks = std::uint64_t{1} << 24;

// Room for one point line (at most ten digits, a comma, ten digits, CR LF) with the 16-byte
// copies that make it.
constexpr std::size_t kMaxPointLine = 40;

// The "y" CR LF ending of a point line by row. For sheets up to kMaxTableRows rows each row's
// ending is made once, 16 bytes apiece, and copied whole; taller ones are formatted per line.
class RowEndings {
 public:
  static constexpr std::int32_t kMaxTableRows = std::int32_t{1} << 18;

  explicit RowEndings(std::int32_t height) : height_(height) {
    if (height > kMaxTableRows) return;
    table_.resize(static_cast<std::size_t>(height));
    for (std::int32_t row = 0; row < height; ++row) {
      Ending& e = table_[static_cast<std::size_t>(row)];
      e.length = static_cast<std::uint8_t>(Format(e.text, row) - e.text);
    }
  }
  // Writes the ending for `row` at `at`, and up to 16 bytes of it: returns its end.
  char* Put(char* at, std::int32_t row) const {
    if (table_.empty()) return Format(at, row);
    const Ending& e = table_[static_cast<std::size_t>(row)];
    std::memcpy(at, &e, sizeof e);
    return at + e.length;
  }

 private:
  struct Ending {
    char text[15];
    std::uint8_t length;
  };
  char* Format(char* at, std::int32_t row) const {
    // y lies in 1 .. 2^31, ten digits at most.
    char* end = std::to_chars(at, at + 10, SheetToGrid(0, row, height_).y).ptr;
    end[0] = '\r';
    end[1] = '\n';
    return end + 2;
  }

  std::int32_t height_;
  std::vector<Ending> table_;
};

// A column's lines all begin with the same "x,", made once per column.
class ColumnLines {
 public:
  explicit ColumnLines(std::int32_t column) {
    char* comma = std::to_chars(prefix_, prefix_ + 11, SheetToGrid(column, 0, 0).x).ptr;
    *comma = ',';
    prefix_bytes_ = static_cast<std::size_t>(comma + 1 - prefix_);
  }
  void Write(TextWriter& out, std::int32_t row, const RowEndings& endings) const {
    char* const line = out.Room(kMaxPointLine);
    std::memcpy(line, prefix_, sizeof prefix_);
    char* end = endings.Put(line + prefix_bytes_, row);
    out.Advance(static_cast<std::size_t>(end - line));
  }

 private:
  char prefix_[16] = {};
  std::size_t prefix_bytes_;
};

void WriteColumnByColumn(TextWriter& out, const Sheet& sheet, const RowEndings& endings) {
  for (std::int32_t column = 0; column < sheet.Width(); ++column) {
    const ColumnLines lines(column);
    for (std::int32_t row = 0; row < sheet.Height(); ++row) {
      if (!Sheet::IsWhite(sheet.Row(row) + static_cast<std::size_t>(column) * 3)) {
        lines.Write(out, row, endings);
      }
    }
  }
}

// Marks the points of `count` columns from `first` in rows [row, row + 64) (fewer at the
// bottom): bit k of block[i] for row + k of column first + i. The points of each row are found
// by CollectPoints into `columns` (room for count + kCollectSlack).
void MarkBlock(const Sheet& sheet, std::int32_t first, std::int32_t count, std::int32_t row,
               std::uint64_t* block, std::int32_t* columns) {
  std::fill(block, block + count, 0);
  const std::int32_t last = std::min(sheet.Height(), row + 64);
  for (std::int32_t r = row; r < last; ++r) {
    const std::uint64_t bit = std::uint64_t{1} << (r - row);
    const std::size_t found = CollectPoints(sheet.Row(r), first, first + count, columns);
    for (std::size_t i = 0; i < found; ++i) block[columns[i] - first] |= bit;
  }
}

// The points of a strip of columns, marked 64 rows at a time: the words of one block of rows
// lie side by side, a word per column, so that marking writes them in order and the words of a
// few neighbouring columns, read down the blocks when they are written, share cache lines.
class StripMarks {
 public:
  StripMarks(std::int32_t strip, std::size_t words_per_column)
      : words_per_column_(words_per_column),
        marks_(static_cast<std::size_t>(strip) * words_per_column),
        columns_(static_cast<std::size_t>(strip) + kCollectSlack) {}

  void Mark(const Sheet& sheet, std::int32_t first, std::int32_t count) {
    first_ = first;
    count_ = count;
    for (std::size_t w = 0; w < words_per_column_; ++w) {
      MarkBlock(sheet, first, count, static_cast<std::int32_t>(w * 64),
                marks_.data() + w * static_cast<std::size_t>(count), columns_.data());
    }
  }

  void Write(TextWriter& out, const RowEndings& endings) const {
    for (std::int32_t i = 0; i < count_; ++i) {
      const ColumnLines lines(first_ + i);
      const std::uint64_t* word = marks_.data() + i;
      for (std::size_t w = 0; w < words_per_column_; ++w, word += count_) {
        for (std::uint64_t bits = *word; bits != 0; bits &= bits - 1) {
          lines.Write(out, static_cast<std::int32_t>(w * 64 + std::countr_zero(bits)), endings);
        }
      }
    }
  }

 private:
  std::size_t words_per_column_;
  std::vector<std::uint64_t> marks_;
  std::vector<std::int32_t> columns_;  // the points of one row of the strip
  std::int32_t first_ = 0;
  std::int32_t count_ = 0;
};

void WritePoints(TextWriter& out, const Sheet& sheet) {
  const std::int32_t width = sheet.Width();
  const std::int32_t height = sheet.Height();
  const std::size_t words_per_column = (static_cast<std::size_t>(height) + 63) / 64;
  const std::uint64_t strip_limit = kMaxMarks / (words_per_column * 64);
  const RowEndings endings(height);
  if (strip_limit < 2) {
    WriteColumnByColumn(out, sheet, endings);
    return;
  }
  const auto strip = static_cast<std::int32_t>(std::min<std::uint64_t>(strip_limit, width));
  // Where there is more than one strip, a second thread marks the next strip while this one
  // writes the last: the file is the same, its lines still written in order by this thread.
  const bool two_threads = width > strip && std::thread::hardware_concurrency() >= 2;
  // Nothing can be written before the first strip is marked, and nothing marked while the last
  // is written: those two are a quarter of the others' width, so that the threads work side by
  // side for longer.
  const std::int32_t edge = std::max(1, strip / 4);
  const auto strip_width = [width, strip, edge, two_threads](std::int32_t first) {
    const std::int32_t left = width - first;
    if (!two_threads) return std::min(strip, left);
    if (first == 0 || left <= edge) return std::min(edge, left);
    return left <= strip + edge ? left - edge : strip;
  };
  StripMarks marks[2] = {StripMarks(strip, words_per_column),
                         StripMarks(two_threads ? strip : 0, words_per_column)};
  marks[0].Mark(sheet, 0, strip_width(0));
  for (std::int32_t first = 0, current = 0; first < width; first += strip_width(first)) {
    const std::int32_t next = first + strip_width(first);
    const std::int32_t other = two_threads ? current ^ 1 : current;
    const auto mark_next = [&sheet, &marks, &strip_width, next, other] {
      marks[other].Mark(sheet, next, strip_width(next));
    };
    std::jthread marker;  // joined when this strip is done, also when a write fails
    if (next < width && two_threads) {
      try {
        marker = std::jthread(mark_next);
      } catch (const std::system_error&) {
        // No second thread to be had: this one marks the next strip once it has written.
      }
    }
    marks[current].Write(out, endings);
    if (next < width && !marker.joinable()) mark_next();
    current = other;
  }
}

}  // namespace

AtomicFile PrepareCoordFile(const std::string& file_name, const std::string& width_text,
                            const std::string& height_text, const Sheet& sheet) {
  TextWriter out(file_name);
  out.WriteLine(width_text);
  out.WriteLine(height_text);
  if (!sheet.Empty()) {
    if (sheet.IsDense()) {
      WritePoints(out, sheet);
    } else {
      WriteSparsePoints(out, sheet);
    }
  }
  return out.Finish();
}

void WriteCoordFile(const std::string& file_name, const std::string& width_text,
                    const std::string& height_text, const Sheet& sheet) {
  PrepareCoordFile(file_name, width_text, height_text, sheet).Commit();
}

}  // namespace corview
