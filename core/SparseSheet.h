#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/Colour.h"
#include "core/SparsePoints.h"

namespace corview {

// A growable array of points in memory of its own: it grows by remapping, without a second
// copy, and only the pages written to are ever taken from the machine.
class PointArray {
 public:
  PointArray() = default;
  ~PointArray();
  PointArray(const PointArray& other);
  PointArray& operator=(const PointArray& other);
  PointArray(PointArray&& other) noexcept;
  PointArray& operator=(PointArray&& other) noexcept;

  std::size_t Size() const { return size_; }
  std::size_t Capacity() const { return capacity_; }
  SparsePoint* Data() { return data_; }
  const SparsePoint* Data() const { return data_; }
  SparsePoint* begin() { return data_; }
  SparsePoint* end() { return data_ + size_; }
  const SparsePoint* begin() const { return data_; }
  const SparsePoint* end() const { return data_ + size_; }
  SparsePoint& operator[](std::size_t i) { return data_[i]; }
  const SparsePoint& operator[](std::size_t i) const { return data_[i]; }

  // Room for `count` points in all; false (and the array as it was) when the memory cannot be
  // had.
  bool Reserve(std::size_t count);
  // Within the capacity.
  void Append(const SparsePoint& point) { data_[size_++] = point; }
  void Truncate(std::size_t count) { size_ = std::min(size_, count); }
  // Within the capacity; new points are left as they are, for the caller to fill.
  void Resize(std::size_t count) { size_ = std::min(count, capacity_); }
  void Release();

 private:
  SparsePoint* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // points
  std::size_t mapped_ = 0;    // bytes
};

// A walk over sorted points band by band of rows, top-down or bottom-up, that visits each
// point once: one cursor per column, each only moving on, so that the bands in all cost the
// points plus a look at each column still holding some. A search per column and band would
// cost more than the points on a wide sheet. Points of one band come column by column.
class ColumnCursors {
 public:
  explicit ColumnCursors(std::span<const SparsePoint> points) : points_(points.data()) {
    for (std::size_t at = 0; at < points.size();) {
      std::size_t end = at + 1;
      while (end < points.size() && points[end].column == points[at].column) ++end;
      columns_.push_back({at, end});
      at = end;
    }
  }
  // Top-down: the points not yet visited in the rows above `end_row`.
  template <typename Visit>
  void TakeAbove(std::uint32_t end_row, Visit&& visit) {
    for (Cursor& cursor : columns_) {
      for (; cursor.at < cursor.end && points_[cursor.at].row < end_row; ++cursor.at) {
        visit(points_[cursor.at]);
      }
    }
    DropDone();
  }
  // Bottom-up: the points not yet visited in the rows from `first_row` on.
  template <typename Visit>
  void TakeFrom(std::uint32_t first_row, Visit&& visit) {
    for (Cursor& cursor : columns_) {
      for (; cursor.end > cursor.at && points_[cursor.end - 1].row >= first_row; --cursor.end) {
        visit(points_[cursor.end - 1]);
      }
    }
    DropDone();
  }

 private:
  struct Cursor {
    std::size_t at;
    std::size_t end;
  };
  void DropDone() {
    std::erase_if(columns_, [](const Cursor& c) { return c.at == c.end; });
  }
  const SparsePoint* points_;
  std::vector<Cursor> columns_;
};

// The points of a sheet too large to hold every pixel: its non-white pixels as records sorted
// by (column, row), the coordinate file's order and the filter's.
//
// Writes are not placed at once: they go to a log, which the next read sorts and folds into
// the points, so that plotting a file of many millions of points costs one sort instead of a
// search per point. The log keeps the order of the writes where it matters, so the summed
// colours come out as they do when each point is written in its turn. Erasing an existing
// point only marks it white; the marks are dropped before the points are lent out.
//
// The sheet's size lives with the sheet; positions given here are inside it.
class SparseSheet {
 public:
  // Writes: a plain write stores the low 24 bits of `value` (white erases the point); an added
  // point takes `value` on a white pixel, and otherwise the low 24 bits of the pixel's value
  // plus `value`, as drawing does.
  void Set(std::uint32_t column, std::uint32_t row, Colour value) {
    Log(column, row, (value & kWhite));
  }
  void Add(std::uint32_t column, std::uint32_t row, Colour value) {
    Log(column, row, (value & kWhite) | kAddFlag);
  }

  Colour Pixel(std::uint32_t column, std::uint32_t row) const;
  bool HasPoints() const;
  std::size_t Count() const;
  // Count() or more, without sorting the pending writes in: each counts as a point.
  std::size_t CountAtMost() const { return points_.Size() - white_ + log_.Size(); }

  // The points, sorted by (column, row), each pixel at most once, none white. A caller may
  // turn points white in place (erasing them) and then call DropWhite.
  std::span<SparsePoint> Points();
  std::span<const SparsePoint> Points() const;
  void DropWhite();
  // Sorts the pending writes in now instead of at the next read.
  void SortIn() const { Fold(); }

  // Takes `points`, each pixel at most once and none white, in any order, as the sheet's only
  // points (a dense sheet that grows past the dense form's bound hands its points over so).
  void Adopt(PointArray&& points);

  // The sheet's size, which every position written stays below; it shapes how a large log of
  // writes is sorted.
  void Bound(std::int32_t width, std::int32_t height) {
    columns_ = static_cast<std::uint32_t>(width);
    rows_ = static_cast<std::uint32_t>(height);
  }
  // Drops the points outside `width` x `height`, and takes it as the bound.
  void Crop(std::int32_t width, std::int32_t height);
  void Clear();

  // The points inside the columns [first_column, last_column) and rows [first_row, last_row),
  // row by row from the top, each from the left. Called in rounds of rows, so that a large
  // area needs little memory.
  template <typename Visit>
  void ForEachPointIn(std::int32_t first_column, std::int32_t last_column, std::int32_t first_row,
                      std::int32_t last_row, Visit&& visit) const {
    RowWindows windows(*this, first_column, last_column, first_row, last_row);
    std::vector<SparsePoint> round;
    while (windows.NextRound(round)) {
      for (const SparsePoint& p : round) {
        visit(static_cast<std::int32_t>(p.column), static_cast<std::int32_t>(p.row), p.colour);
      }
    }
  }

  // The number of points logged writes may take, for tests of running out of memory; by
  // default what the machine's memory allows.
  void LimitPoints(std::size_t count) { limit_ = count; }

  friend bool operator==(const SparseSheet& a, const SparseSheet& b);

 private:
  static constexpr std::uint32_t kAddFlag = 0x80000000;

  // Walks a rectangle's points in rounds of rows.
  class RowWindows {
   public:
    RowWindows(const SparseSheet& sheet, std::int32_t first_column, std::int32_t last_column,
               std::int32_t first_row, std::int32_t last_row);
    // The next round's points, sorted by (row, column); false when there are none left.
    bool NextRound(std::vector<SparsePoint>& round);

   private:
    struct Cursor {
      std::size_t at;
      std::size_t end;
    };
    const SparsePoint* points_;
    std::vector<Cursor> columns_;
    std::int64_t next_row_;
    std::int64_t last_row_;
    std::int64_t rows_per_round_;
  };

  void Log(std::uint32_t column, std::uint32_t row, std::uint32_t word) {
    if (log_.Size() >= log_room_ || log_.Size() == log_.Capacity()) GrowLog();
    if (log_.Size() == 0) {
      log_word_ = word;
    } else if (word != log_word_) {
      log_ordered_ = true;
    }
    log_.Append({column, row, word});
  }
  void GrowLog();
  void Fold() const;
  void FoldOne(const SparsePoint& write) const;
  void FoldSorted() const;
  std::size_t Find(std::uint32_t column, std::uint32_t row) const;

  mutable PointArray points_;  // sorted; white ones are erased points still to be dropped
  mutable std::size_t white_ = 0;
  mutable PointArray log_;  // writes not yet folded, in the order they were made
  // The colour word of the first logged write, and whether any other differs from it: only
  // then does the order of the writes to one pixel matter.
  mutable std::uint32_t log_word_ = 0;
  mutable bool log_ordered_ = false;
  // How many writes the log may hold before it must grow (or the memory runs out).
  mutable std::size_t log_room_ = 0;
  std::size_t limit_ = 0;  // 0: the machine's memory
  // The bound of the positions written (0 x 0: not known, taken from the writes).
  std::uint32_t columns_ = 0;
  std::uint32_t rows_ = 0;
};

}  // namespace corview
