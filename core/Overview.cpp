#include "core/Overview.h"

#include <algorithm>
#include <bit>
#include <thread>

#include "core/Errors.h"
#include "core/Numbers.h"

namespace corview {
namespace {

// A point's place in scanning order, rows from the top and each from the left, as one number:
// the smaller key comes first. Both coordinates are below 2^31.
constexpr std::uint64_t kNone = UINT64_MAX;
// Fewer bands than this are quicker on one thread than a thread is to start.
constexpr std::int64_t kBandsForTwoThreads = 64;
constexpr std::size_t kPointsForTwoThreads = std::size_t{1} << 20;
// The part of a reduced image that a sheet of points is dealt out to at a time: at least this
// many pixels, and as many as a quarter of its points where that is more (8 bytes a pixel
// beside the sheet's 12 a point). An image in one round is made by the one pass over the points
// on two threads; rounds each walk every column still holding points, on one.
constexpr std::int64_t kRoundPixels = std::int64_t{1} << 20;
constexpr std::int64_t kPointsPerRoundPixel = 4;
std::uint64_t Key(std::int64_t column, std::int64_t row) {
  return static_cast<std::uint64_t>(row) << 32 | static_cast<std::uint64_t>(column);
}
std::int64_t KeyRow(std::uint64_t key) { return static_cast<std::int64_t>(key >> 32); }
std::int64_t KeyColumn(std::uint64_t key) { return static_cast<std::int64_t>(key & 0xFFFFFFFF); }

// A factor beyond the longer side makes the same single block; keeping it there keeps every
// product of a block number and the factor well inside 64 bits.
std::int64_t UsefulFactor(const Sheet& sheet, std::int64_t factor) {
  const std::int64_t longest = std::max<std::int64_t>({sheet.Width(), sheet.Height(), 1});
  return std::clamp<std::int64_t>(factor, 1, longest);
}

// Finds the first point of each of the `blocks` blocks of `factor` columns in the sheet rows
// [first_row, last_row); `keys` come in as kNone. A dense band is done after its first rows: it
// scans one row, then one more, then two, four, ..., each time only the runs of blocks still
// without a point. An empty band is scanned once in all, in a handful of calls.
void FindFirstPoints(const Sheet& sheet, std::int64_t factor, std::int64_t first_row,
                     std::int64_t last_row, std::uint64_t* keys, Colour* colours,
                     std::int64_t blocks) {
  const int shift = std::has_single_bit(static_cast<std::uint64_t>(factor))
                        ? std::countr_zero(static_cast<std::uint64_t>(factor))
                        : -1;
  // Both below 2^31 (UsefulFactor): the 32-bit division is the faster one.
  const std::uint32_t divisor = static_cast<std::uint32_t>(factor);
  const std::int64_t width = sheet.Width();
  std::int64_t open = blocks;
  std::int64_t step = 1;
  for (std::int64_t row = first_row; row < last_row && open > 0; step *= 2) {
    const std::int64_t end = std::min(last_row, row + step);
    for (std::int64_t x = 0; x < blocks;) {
      if (keys[x] != kNone) {
        ++x;
        continue;
      }
      std::int64_t run_end = x + 1;
      while (run_end < blocks && keys[run_end] == kNone) ++run_end;
      sheet.ForEachPointIn(static_cast<std::int32_t>(x * factor),
                           static_cast<std::int32_t>(std::min(width, run_end * factor)),
                           static_cast<std::int32_t>(row), static_cast<std::int32_t>(end),
                           [&](std::int32_t column, std::int32_t point_row, Colour colour) {
                             const std::int64_t block =
                                 shift >= 0 ? column >> shift
                                            : static_cast<std::uint32_t>(column) / divisor;
                             if (keys[block] != kNone) return;
                             keys[block] = Key(column, point_row);
                             colours[block] = colour;
                             --open;
                           });
      x = run_end;
    }
    row = end;
  }
}

// n / d for n < 2^31 and 1 <= d <= 2^31 by a multiplication: m = ceil(2^(32+l) / d) with
// 2^l >= d errs by less than n / 2^(32+l) < 1 / d, too little to reach the next multiple of d,
// and n * m stays below 2^64. A division costs several times as much, once a point.
class Divider {
 public:
  explicit Divider(std::uint32_t d) {
    const int l = std::bit_width(d - 1);
    shift_ = 32 + l;
    multiplier_ = ((std::uint64_t{1} << shift_) + d - 1) / d;
  }
  std::uint32_t operator()(std::uint32_t n) const {
    return static_cast<std::uint32_t>((n * multiplier_) >> shift_);
  }

 private:
  std::uint64_t multiplier_;
  int shift_;
};

// The first point of each block of an image so far, offered the points of each block's
// columns from the left and each column's from the top, so that a point wins only with a
// smaller row than the block's best: `rows` and `colours` (and `columns`, where given) come in
// as kNoRow, white (anything) and get the first point's row, colour (column). A block's best
// falls a few times (about the logarithm of the factor) and then stays, so where the blocks are
// few against the points a branch on the comparison is almost always right and skips the
// stores; where they are many, a point wins too often for that, and the comparison is made
// without a branch.
constexpr std::uint32_t kNoRow = UINT32_MAX;
struct BlockBests {
  std::uint32_t* rows;
  Colour* colours;
  std::uint32_t* columns;
  bool few_wins;

  static bool FewWins(std::uint64_t blocks, std::uint32_t factor, std::size_t points) {
    return blocks * static_cast<std::uint64_t>(std::bit_width(factor) + 1) < points / 8;
  }
  void Offer(std::size_t at, std::uint32_t row, Colour colour, std::uint32_t column) const {
    const std::uint32_t best = rows[at];
    if (few_wins) {
      if (row >= best) return;
      rows[at] = row;
      colours[at] = colour;
      if (columns != nullptr) columns[at] = column;
    } else {
      const std::uint32_t wins = 0u - static_cast<std::uint32_t>(row < best);
      rows[at] = best ^ ((row ^ best) & wins);
      colours[at] ^= (colour ^ colours[at]) & wins;
      if (columns != nullptr) columns[at] ^= (column ^ columns[at]) & wins;
    }
  }
};

// The cell of each point's block in an image `width` blocks wide, for points that come column
// by column: a column is divided once, a point's row once.
class BlockCells {
 public:
  BlockCells(std::uint32_t factor, std::size_t width) : divide_(factor), width_(width) {}
  std::size_t Of(const SparsePoint& p) {
    if (p.column != column_) {
      column_ = p.column;
      block_column_ = divide_(p.column);
    }
    return divide_(p.row) * width_ + block_column_;
  }

 private:
  Divider divide_;
  std::size_t width_;
  std::uint32_t column_ = UINT32_MAX;
  std::size_t block_column_ = 0;
};

// The first point of every block of factor x factor pixels, straight from a sheet's points,
// into blocks_wide x blocks_high BlockBests. Each point is read once, in the sheet's (column,
// row) order. On many points a second thread takes the right half of the columns, cut at a
// block's edge so that the two never write the same block.
void FirstPointsOfBlocks(std::span<const SparsePoint> points, std::int64_t factor,
                         std::int64_t blocks_wide, std::int64_t blocks_high, std::uint32_t* rows,
                         Colour* colours, std::uint32_t* columns = nullptr) {
  const auto divisor = static_cast<std::uint32_t>(factor);
  const auto width = static_cast<std::size_t>(blocks_wide);
  const BlockBests bests{rows, colours, columns,
                         BlockBests::FewWins(static_cast<std::uint64_t>(blocks_wide * blocks_high),
                                             divisor, points.size())};
  const auto scan = [=](const SparsePoint* first, const SparsePoint* last) {
    BlockCells cells(divisor, width);
    for (const SparsePoint* p = first; p != last; ++p) {
      bests.Offer(cells.Of(*p), p->row, p->colour, p->column);
    }
  };
  const SparsePoint* begin = points.data();
  const SparsePoint* end = begin + points.size();
  if (points.size() >= kPointsForTwoThreads && std::thread::hardware_concurrency() >= 2) {
    const std::uint32_t cut = begin[points.size() / 2].column / divisor * divisor;
    const SparsePoint* middle = std::lower_bound(
        begin, end, cut, [](const SparsePoint& p, std::uint32_t c) { return p.column < c; });
    std::jthread right(scan, middle, end);
    scan(begin, middle);
  } else {
    scan(begin, end);
  }
}

}  // namespace

std::int64_t ReducedSide(std::int64_t side, std::int64_t factor) {
  return side <= 0 ? 0 : (side - 1) / factor + 1;
}

std::int64_t FitFactor(std::int64_t width, std::int64_t height, std::int64_t max_width,
                       std::int64_t max_height) {
  if (width <= 0 || height <= 0) return 1;
  return std::max<std::int64_t>({1, ReducedSide(width, std::max<std::int64_t>(max_width, 1)),
                                 ReducedSide(height, std::max<std::int64_t>(max_height, 1))});
}

void ForEachReducedRow(const Sheet& sheet, std::int64_t factor, const ReducedRowVisit& visit) {
  if (sheet.Empty()) return;
  factor = UsefulFactor(sheet, factor);
  const std::int64_t width = ReducedSide(sheet.Width(), factor);
  const std::int64_t height = ReducedSide(sheet.Height(), factor);
  std::vector<Colour> colours(static_cast<std::size_t>(width));
  if (!sheet.IsDense()) {
    // A search per band would cost every column each time: the points are dealt out to rounds
    // of bands in one walk instead, a round as many rows of the image as make about
    // kRoundPixels or more. They come column by column, as BlockBests needs them.
    const std::int64_t round_pixels = std::max<std::int64_t>(
        kRoundPixels,
        static_cast<std::int64_t>(sheet.Sparse().Points().size()) / kPointsPerRoundPixel);
    const std::int64_t rows_per_round = std::clamp<std::int64_t>(round_pixels / width, 1, height);
    if (rows_per_round == height) {
      // One round: the whole image at once, on two threads where the points are many.
      std::vector<std::uint32_t> rows(static_cast<std::size_t>(height * width), kNoRow);
      colours.assign(rows.size(), kWhite);
      FirstPointsOfBlocks(sheet.Sparse().Points(), factor, width, height, rows.data(),
                          colours.data());
      for (std::int64_t y = 0; y < height; ++y) {
        visit(y, std::span<const Colour>(colours).subspan(static_cast<std::size_t>(y * width),
                                                          static_cast<std::size_t>(width)));
      }
      return;
    }
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(rows_per_round * width));
    colours.resize(rows.size());
    const std::span<const SparsePoint> points = sheet.Sparse().Points();
    const BlockBests bests{rows.data(), colours.data(), nullptr,
                           BlockBests::FewWins(static_cast<std::uint64_t>(height * width),
                                               static_cast<std::uint32_t>(factor), points.size())};
    ColumnCursors cursors(points);
    for (std::int64_t first = 0; first < height; first += rows_per_round) {
      const std::int64_t last = std::min(height, first + rows_per_round);
      const auto cells = static_cast<std::size_t>((last - first) * width);
      std::fill_n(rows.begin(), cells, kNoRow);
      std::fill_n(colours.begin(), cells, kWhite);
      const auto end_row =
          static_cast<std::uint32_t>(std::min<std::int64_t>(sheet.Height(), last * factor));
      const std::size_t first_cell = static_cast<std::size_t>(first) * width;
      BlockCells block_cells(static_cast<std::uint32_t>(factor), static_cast<std::size_t>(width));
      cursors.TakeAbove(end_row, [&](const SparsePoint& point) {
        bests.Offer(block_cells.Of(point) - first_cell, point.row, point.colour, point.column);
      });
      for (std::int64_t y = first; y < last; ++y) {
        visit(y,
              std::span<const Colour>(colours).subspan(
                  static_cast<std::size_t>((y - first) * width), static_cast<std::size_t>(width)));
      }
    }
    return;
  }
  std::vector<std::uint64_t> keys(static_cast<std::size_t>(width));
  for (std::int64_t y = 0; y < height; ++y) {
    std::fill(keys.begin(), keys.end(), kNone);
    std::fill(colours.begin(), colours.end(), kWhite);
    FindFirstPoints(sheet, factor, y * factor,
                    std::min<std::int64_t>(sheet.Height(), (y + 1) * factor), keys.data(),
                    colours.data(), width);
    visit(y, colours);
  }
}

// ---------------------------------------------------------------------------------------------

struct Overview::Best {
  std::uint64_t key = kNone;
  Colour colour = kWhite;
};

// One block of the reduced image: columns [first_column, last_column), rows [first_row,
// last_row), cut by the sheet.
struct Overview::Query {
  const Sheet& sheet;
  std::int64_t first_column, last_column, first_row, last_row;
};

void Overview::Clear() {
  built_ = false;
  width_ = 0;
  height_ = 0;
  levels_.clear();
  levels_.shrink_to_fit();
}

void Overview::Build(const Sheet& sheet) {
  Clear();
  built_ = true;
  if (sheet.Empty()) return;
  // A sheet that holds only its points takes in the writes it has pending at its first read;
  // that read happens here, before a second thread reads beside this one.
  static_cast<void>(sheet.HasPoints());
  width_ = sheet.Width();
  height_ = sheet.Height();

  // The finest level: the smallest power-of-two blocks of which there are at most max_cells_.
  int shift = 0;
  while (ReducedSide(width_, std::int64_t{1} << shift) *
             ReducedSide(height_, std::int64_t{1} << shift) >
         max_cells_) {
    ++shift;
  }
  Level finest;
  finest.shift = shift;
  finest.width = ReducedSide(width_, std::int64_t{1} << shift);
  finest.height = ReducedSide(height_, std::int64_t{1} << shift);
  const std::size_t cells = static_cast<std::size_t>(finest.width * finest.height);
  finest.keys.assign(cells, kNone);
  finest.colours.assign(cells, kWhite);
  const std::int64_t side = std::int64_t{1} << shift;
  if (!sheet.IsDense()) {
    std::vector<std::uint32_t> rows(cells, kNoRow);
    std::vector<std::uint32_t> columns(cells);
    FirstPointsOfBlocks(sheet.Sparse().Points(), side, finest.width, finest.height, rows.data(),
                        finest.colours.data(), columns.data());
    for (std::size_t at = 0; at < cells; ++at) {
      if (rows[at] != kNoRow) finest.keys[at] = Key(columns[at], rows[at]);
    }
    levels_.push_back(std::move(finest));
    BuildCoarserLevels();
    return;
  }
  const auto index_bands = [&](std::int64_t first, std::int64_t last) {
    for (std::int64_t y = first; y < last; ++y) {
      const std::size_t at = static_cast<std::size_t>(y * finest.width);
      FindFirstPoints(sheet, side, y * side, std::min<std::int64_t>(height_, (y + 1) * side),
                      finest.keys.data() + at, finest.colours.data() + at, finest.width);
    }
  };
  // The bands are independent: on a large sheet a second thread takes the lower half of them,
  // so that the index after a draw costs half the time there is to wait for.
  if (finest.height >= kBandsForTwoThreads && std::thread::hardware_concurrency() >= 2) {
    const std::int64_t half = finest.height / 2;
    std::jthread lower(index_bands, half, finest.height);
    index_bands(0, half);
  } else {
    index_bands(0, finest.height);
  }
  levels_.push_back(std::move(finest));
  BuildCoarserLevels();
}

void Overview::BuildCoarserLevels() {
  // Each coarser level: the first of the four blocks below it, which is the smallest key.
  while (levels_.back().width > 1 || levels_.back().height > 1) {
    const Level& fine = levels_.back();
    Level coarse;
    coarse.shift = fine.shift + 1;
    coarse.width = ReducedSide(fine.width, 2);
    coarse.height = ReducedSide(fine.height, 2);
    coarse.keys.assign(static_cast<std::size_t>(coarse.width * coarse.height), kNone);
    coarse.colours.assign(coarse.keys.size(), kWhite);
    for (std::int64_t y = 0; y < fine.height; ++y) {
      for (std::int64_t x = 0; x < fine.width; ++x) {
        const std::size_t from = static_cast<std::size_t>(y * fine.width + x);
        const std::size_t to = static_cast<std::size_t>(y / 2 * coarse.width + x / 2);
        if (fine.keys[from] < coarse.keys[to]) {
          coarse.keys[to] = fine.keys[from];
          coarse.colours[to] = fine.colours[from];
        }
      }
    }
    levels_.push_back(std::move(coarse));
  }
}

std::int64_t Overview::FinestSide() const {
  return levels_.empty() ? 0 : std::int64_t{1} << levels_.front().shift;
}

std::vector<Colour> Overview::Reduce(const Sheet& sheet, std::int64_t factor) const {
  if (levels_.empty()) return {};
  factor = UsefulFactor(sheet, factor);
  const std::int64_t width = ReducedSide(width_, factor);
  const std::int64_t height = ReducedSide(height_, factor);
  if (width * height > kMaxReducedPixels) {
    throw SheetSizeError("Das verkleinerte Bild ist mit " + IntToStr(width) + " x " +
                         IntToStr(height) + " Pixeln zu gro\xDF");
  }
  // A level whose blocks are the factor's is the answer itself.
  for (const Level& level : levels_) {
    if (std::int64_t{1} << level.shift == factor) return level.colours;
  }

  std::vector<Colour> image(static_cast<std::size_t>(width * height), kWhite);
  if (!sheet.IsDense()) {
    // Read block by block, a sheet of points costs a search in every column each time: one
    // pass over its points costs less than that at every factor.
    std::vector<std::uint32_t> rows(image.size(), kNoRow);
    FirstPointsOfBlocks(sheet.Sparse().Points(), factor, width, height, rows.data(), image.data());
    return image;
  }
  const Level& finest = levels_.front();
  if (factor < 4 * (std::int64_t{1} << finest.shift)) {
    ScanBands(sheet, factor, width, height, image);
    return image;
  }

  // Larger blocks each ask the coarsest level whose blocks are at least as large, where they
  // meet at most two by two of them, and go down only where those are cut.
  std::size_t start = 0;
  while (start + 1 < levels_.size() && (std::int64_t{1} << levels_[start].shift) < factor) ++start;
  const int shift = levels_[start].shift;
  for (std::int64_t y = 0; y < height; ++y) {
    for (std::int64_t x = 0; x < width; ++x) {
      const Query query{sheet, x * factor, std::min<std::int64_t>(width_, (x + 1) * factor),
                        y * factor, std::min<std::int64_t>(height_, (y + 1) * factor)};
      Best best;
      for (std::int64_t ny = query.first_row >> shift; ny <= (query.last_row - 1) >> shift; ++ny) {
        for (std::int64_t nx = query.first_column >> shift; nx <= (query.last_column - 1) >> shift;
             ++nx) {
          Search(query, start, nx, ny, best);
        }
      }
      image[static_cast<std::size_t>(y * width + x)] = best.colour;
    }
  }
  return image;
}

void Overview::ScanBands(const Sheet& sheet, std::int64_t factor, std::int64_t width,
                         std::int64_t height, std::vector<Colour>& image) const {
  // Blocks about the size of the finest ones or smaller: each band of `factor` rows is read
  // from the sheet, part by part where it crosses the finest blocks' rows, and in each part only
  // where a finest block holds a point and a block of the image has none yet. As in
  // FindFirstPoints the rows double each time; within one step the runs of a block may come in
  // any order, so the smallest key wins rather than the first visited.
  const Level& finest = levels_.front();
  const int shift = finest.shift;
  const std::uint32_t divisor = static_cast<std::uint32_t>(factor);
  std::vector<std::uint64_t> keys(static_cast<std::size_t>(width));
  std::vector<std::int64_t> open_blocks;  // of the band, without a point yet, left to right
  std::vector<std::pair<std::int64_t, std::int64_t>> runs;
  for (std::int64_t y = 0; y < height; ++y) {
    std::fill(keys.begin(), keys.end(), kNone);
    open_blocks.resize(static_cast<std::size_t>(width));
    for (std::int64_t x = 0; x < width; ++x) open_blocks[static_cast<std::size_t>(x)] = x;
    Colour* colours = image.data() + static_cast<std::size_t>(y * width);
    std::int64_t open = width;
    const std::int64_t band_top = y * factor;
    const std::int64_t band_bottom = std::min<std::int64_t>(height_, band_top + factor);
    for (std::int64_t cell_row = band_top >> shift;
         cell_row <= (band_bottom - 1) >> shift && open > 0; ++cell_row) {
      const std::uint64_t* cells =
          finest.keys.data() + static_cast<std::size_t>(cell_row * finest.width);
      const std::int64_t part_bottom = std::min(band_bottom, (cell_row + 1) << shift);
      std::int64_t step = 1;
      for (std::int64_t row = std::max(band_top, cell_row << shift); row < part_bottom && open > 0;
           step *= 2) {
        const std::int64_t end = std::min(part_bottom, row + step);
        // The open blocks' columns where a finest block of this row holds a point.
        std::erase_if(open_blocks, [&](std::int64_t block) {
          return keys[static_cast<std::size_t>(block)] != kNone;
        });
        runs.clear();
        for (const std::int64_t block : open_blocks) {
          const std::int64_t block_left = block * factor;
          const std::int64_t block_right = std::min<std::int64_t>(width_, block_left + factor);
          for (std::int64_t cell = block_left >> shift; cell <= (block_right - 1) >> shift;
               ++cell) {
            if (cells[cell] == kNone) continue;
            const std::int64_t left = std::max(block_left, cell << shift);
            const std::int64_t right = std::min(block_right, (cell + 1) << shift);
            if (!runs.empty() && runs.back().second == left) {
              runs.back().second = right;
            } else {
              runs.emplace_back(left, right);
            }
          }
        }
        for (const auto& [left, right] : runs) {
          sheet.ForEachPointIn(static_cast<std::int32_t>(left), static_cast<std::int32_t>(right),
                               static_cast<std::int32_t>(row), static_cast<std::int32_t>(end),
                               [&](std::int32_t column, std::int32_t point_row, Colour colour) {
                                 const std::size_t block =
                                     static_cast<std::uint32_t>(column) / divisor;
                                 const std::uint64_t key = Key(column, point_row);
                                 if (key >= keys[block]) return;
                                 if (keys[block] == kNone) --open;
                                 keys[block] = key;
                                 colours[block] = colour;
                               });
        }
        row = end;
      }
    }
  }
}

void Overview::Search(const Query& query, std::size_t level, std::int64_t x, std::int64_t y,
                      Best& best) const {
  const Level& here = levels_[level];
  const std::size_t at = static_cast<std::size_t>(y * here.width + x);
  const std::uint64_t key = here.keys[at];
  // Nothing in this block comes before its own first point.
  if (key >= best.key) return;
  const std::int64_t key_row = KeyRow(key);
  const std::int64_t key_column = KeyColumn(key);
  if (key_row >= query.first_row && key_row < query.last_row && key_column >= query.first_column &&
      key_column < query.last_column) {
    best = {key, here.colours[at]};
    return;
  }
  // The part of this block inside the query: its first point lies elsewhere, so look closer.
  const std::int64_t first_column = std::max(x << here.shift, query.first_column);
  const std::int64_t last_column = std::min((x + 1) << here.shift, query.last_column);
  const std::int64_t first_row = std::max(y << here.shift, query.first_row);
  std::int64_t last_row = std::min((y + 1) << here.shift, query.last_row);
  if (first_column >= last_column || first_row >= last_row) return;

  if (level > 0) {
    const Level& below = levels_[level - 1];
    for (std::int64_t cy = 2 * y; cy <= 2 * y + 1 && cy < below.height; ++cy) {
      for (std::int64_t cx = 2 * x; cx <= 2 * x + 1 && cx < below.width; ++cx) {
        Search(query, level - 1, cx, cy, best);
      }
    }
    return;
  }

  // The finest level: the sheet itself, rows from the top, doubling the rows each time, and
  // never below the best point found so far.
  if (best.key != kNone) last_row = std::min(last_row, KeyRow(best.key) + 1);
  std::int64_t step = 1;
  for (std::int64_t row = first_row; row < last_row; row += step, step *= 2) {
    bool found = false;
    query.sheet.ForEachPointIn(
        static_cast<std::int32_t>(first_column), static_cast<std::int32_t>(last_column),
        static_cast<std::int32_t>(row), static_cast<std::int32_t>(std::min(last_row, row + step)),
        [&](std::int32_t column, std::int32_t point_row, Colour colour) {
          const std::uint64_t point = Key(column, point_row);
          if (point < best.key) best = {point, colour};
          found = true;
        });
    // Every later row comes after what was found here.
    if (found) return;
  }
}

}  // namespace corview
