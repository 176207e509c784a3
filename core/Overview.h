#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/Colour.h"
#include "core/Sheet.h"

namespace corview {

// The sheet reduced by a block factor b >= 1, without losing a point: the reduced image is
// ceil(W / b) x ceil(H / b), and reduced pixel (x, y) takes the colour of the first point of
// the sheet's block of columns [x b, x b + b) and rows [y b, y b + b), scanning the block's
// rows from the top, each from the left; white when the block holds none. Blocks at the right
// and bottom edges are cut by the sheet.
//
// Everything here reads the sheet only through ForEachPointIn, so it works on every form of
// the sheet at a cost that follows the points where the sheet allows it.

// ceil(side / factor) for factor >= 1, in 64 bits.
std::int64_t ReducedSide(std::int64_t side, std::int64_t factor);

// The smallest factor whose reduced image fits max_width x max_height (each at least 1); 1
// for an empty sheet.
std::int64_t FitFactor(std::int64_t width, std::int64_t height, std::int64_t max_width,
                       std::int64_t max_height);

// The reduced image by `factor`, one row at a time from the top: visit(y, row) gets
// ReducedSide(width, factor) colours that stay valid until the next call. On a dense sheet it
// holds one row and scans each band of `factor` sheet rows only until every block of it has
// found its first point; on a sheet of points it holds rows of about a million pixels in all,
// or of a quarter as many pixels as it holds points where that is more, and reads each point
// once. Nothing on an empty sheet.
using ReducedRowVisit = std::function<void(std::int64_t y, std::span<const Colour> row)>;
void ForEachReducedRow(const Sheet& sheet, std::int64_t factor, const ReducedRowVisit& visit);

// An index of the sheet from which a reduced image by any factor is made without scanning the
// whole sheet again: a pyramid of power-of-two block sizes, each block holding its first point
// (position and colour). Its finest level has blocks just large enough that it holds at most
// `max_cells` of them, so it stays small on every sheet. It answers for the sheet as it was
// when built: after a change of the sheet it is built anew, or cleared until it is needed.
class Overview {
 public:
  static constexpr std::int64_t kDefaultMaxCells = std::int64_t{1} << 20;

  explicit Overview(std::int64_t max_cells = kDefaultMaxCells) : max_cells_(max_cells) {}

  // Indexes `sheet`; what Reduce answers follows it until the next Build.
  void Build(const Sheet& sheet);
  // Forgets the sheet (and frees the index).
  void Clear();
  bool Built() const { return built_; }
  // The size of the sheet last built.
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }

  // The reduced image of the sheet last built by `factor`, rows from the top, each
  // ReducedSide(width, factor) colours. `sheet` must be that sheet, unchanged: it is read where
  // a block cuts the index's finest blocks. Throws SheetSizeError when the image would have
  // more than kMaxReducedPixels pixels; empty for an empty sheet.
  static constexpr std::int64_t kMaxReducedPixels = std::int64_t{1} << 28;
  std::vector<Colour> Reduce(const Sheet& sheet, std::int64_t factor) const;

  // The finest level's block side, for measuring.
  std::int64_t FinestSide() const;

 private:
  struct Level {
    int shift = 0;  // blocks of 2^shift pixels a side
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<std::uint64_t> keys;  // first point: row << 32 | column; kNone when none
    std::vector<Colour> colours;
  };
  struct Best;
  struct Query;

  void BuildCoarserLevels();
  void ScanBands(const Sheet& sheet, std::int64_t factor, std::int64_t width, std::int64_t height,
                 std::vector<Colour>& image) const;
  void Search(const Query& query, std::size_t level, std::int64_t x, std::int64_t y,
              Best& best) const;

  std::int64_t max_cells_;
  bool built_ = false;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::vector<Level> levels_;  // finest first
};

}  // namespace corview
