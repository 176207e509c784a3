#include "coords/Draw.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>

#include "coords/CoordReader.h"
#include "coords/ExpectedPoints.h"
#include "coords/Grid.h"
#include "coords/SparseDraw.h"
#include "core/Numbers.h"
#include "core/Os.h"
#include "core/TextReader.h"

namespace corview {
namespace {

// On a large sheet nearly every pixel's read misses the cache, and its address takes a walk of
// the page tables first: the points are read a block at a time into a list of pixel addresses,
// then plotted in a tight loop that fetches the pixel kFetchAhead points on, so that the misses
// of many points overlap. On 10000 x 10000 to 30000 x 30000 sheets this made parse and plot
// 1.6 to 2 times as fast as fetching each pixel as its line is parsed; distances of 8 or 32 did
// no better than 16.
constexpr std::size_t kFetchAhead = 16;

// Plots the pixels at address(0), ..., address(count - 1) in their order, so that colours add
// up on a pixel as the lines name it. Where a pixel already holds a point the colours add up
// as 32-bit numbers; the sheet keeps the low 24 bits of the sum.
template <typename Address>
void PlotBlock(Address address, std::size_t count, Colour colour) {
  const auto plot_one = [colour](std::uint8_t* pixel) {
    Sheet::Encode(pixel, Sheet::IsWhite(pixel) ? colour : Sheet::Decode(pixel) + colour);
  };
  const std::size_t ahead = std::min(count, kFetchAhead);
  for (std::size_t i = 0; i < ahead; ++i) __builtin_prefetch(address(i), 1);
  std::size_t i = 0;
  for (; i + kFetchAhead < count; ++i) {
    __builtin_prefetch(address(i + kFetchAhead), 1);
    plot_one(address(i));
  }
  for (; i < count; ++i) plot_one(address(i));
}

// Where a point's pixel lies in a dense buffer of `columns` x `rows`. A point outside the sheet
// has no pixel: it reads as not white and its write does nothing.
struct PixelOffsets {
  static constexpr std::size_t kOutside = SIZE_MAX;
  std::uint64_t columns;
  std::uint64_t rows;
  std::size_t row_bytes;

  std::size_t Of(SheetPosition at) const {
    if (static_cast<std::uint64_t>(at.column) >= columns ||
        static_cast<std::uint64_t>(at.row) >= rows) {
      return kOutside;
    }
    return static_cast<std::size_t>(at.row) * row_bytes + static_cast<std::size_t>(at.column) * 3;
  }
};

// Reads the point lines to the file's end, by the file's rules, and hands take(offset) the
// pixel offset of each point inside the sheet; stops where take returns false. The first point
// line is read before the end is asked for, so even a file that ends with its header has one
// (empty) point line. The height text converted fine before, so it is not converted again for
// every point.
template <typename Take>
void ReadPixelOffsets(TextReader& file, const PixelOffsets& offsets, std::int32_t grid_height,
                      const Take& take) {
  std::string scratch;
  do {
    std::int32_t x, y;
    ReadPoint(file, scratch, x, y);
    const std::size_t offset = offsets.Of(GridToSheet(x, y, grid_height));
    if (offset != PixelOffsets::kOutside && !take(offset)) return;
  } while (!file.AtEnd());
}

// Plots every point line in file order, on this thread alone.
void PlotPoints(TextReader& file, Sheet& sheet, Colour colour, std::int32_t grid_height) {
  constexpr std::size_t kBlockPoints = 1024;
  std::uint8_t* const pixels = sheet.Data();
  const PixelOffsets offsets{static_cast<std::uint64_t>(sheet.Width()),
                             static_cast<std::uint64_t>(pixels == nullptr ? 0 : sheet.Height()),
                             sheet.RowBytes()};
  std::uint8_t* block[kBlockPoints];
  std::size_t count = 0;
  const auto plot = [&block, &count, colour] {
    PlotBlock([&block](std::size_t i) { return block[i]; }, count, colour);
    count = 0;
  };

  try {
    ReadPixelOffsets(file, offsets, grid_height, [&](std::size_t offset) {
      block[count++] = pixels + offset;
      if (count == kBlockPoints) plot();
      return true;
    });
  } catch (...) {
    // Every point before the failing line is drawn.
    plot();
    throw;
  }
  plot();
}

// Drawing on two threads. A second thread reads and parses the point lines, from the moment the
// header is read, into blocks of pixel positions (byte offsets into the sheet's buffer); this
// thread meanwhile makes the sheet, which for a large grid means the system clearing and us
// whitening hundreds of megabytes, and then plots the blocks in the file's order, fetching
// ahead as the one-thread draw does. The parser only parses: when it also asked for each pixel
// as soon as the buffer was there, its requests stalled it behind the misses, and the draw of
// 10000 x 10000 with 10 million points took 1.6 to 2.6 times as long (bench/README.md). Nor
// did it pay to let the parser plot the points of its own share of the rows beside: 1.3 times
// as long as this on a quiet machine.
//
// The parser may run up to kSlots blocks ahead (32 MiB of positions, within the 64 MiB that
// drawing may take beside the sheet).
class ParsedBlocks {
 public:
  static constexpr std::size_t kBlockPoints = 8192;

  // Whether the pixels of a sheet of `bytes` can be named by the 32-bit positions.
  static bool Fits(std::uint64_t bytes) { return bytes <= std::uint64_t{1} << 32; }

  // Starts parsing. Throws std::system_error when no thread can be had, std::bad_alloc when
  // the blocks cannot be.
  ParsedBlocks(TextReader& file, std::int32_t width, std::int32_t height)
      : file_(file), width_(width), height_(height), positions_(MapPositions()) {
    try {
      parser_ = std::thread([this] { Parse(); });
    } catch (...) {
      os::UnmapMemory(positions_, os::MappedSize(kPositionBytes));
      throw;
    }
  }
  ParsedBlocks(const ParsedBlocks&) = delete;
  ParsedBlocks& operator=(const ParsedBlocks&) = delete;
  ~ParsedBlocks() {
    Abandon();
    os::UnmapMemory(positions_, os::MappedSize(kPositionBytes));
  }

  // Plots every parsed point onto `pixels`, the sheet's buffer, now the sheet is made, until
  // the parser is done; then throws what stopped the parser, if anything did.
  void Plot(std::uint8_t* pixels, Colour colour) {
    for (std::uint64_t next = 0;; ++next) {
      // handed_ counts the blocks in steps of 2; its low bit says that no more will come.
      std::uint64_t handed = handed_.load(std::memory_order_acquire);
      while (handed >> 1 == next && (handed & 1) == 0) {
        handed_.wait(handed, std::memory_order_acquire);
        handed = handed_.load(std::memory_order_acquire);
      }
      if (handed >> 1 == next) break;
      const std::uint32_t* block = Slot(next);
      PlotBlock([pixels, block](std::size_t i) { return pixels + block[i]; },
                counts_[next % kSlots], colour);
      plotted_.store(next + 1, std::memory_order_release);
      plotted_.notify_one();
    }
    parser_.join();
    if (error_) std::rethrow_exception(error_);
  }

  // Stops the parser without plotting: the sheet could not be made.
  void Abandon() {
    if (!parser_.joinable()) return;
    stop_.store(true, std::memory_order_release);
    plotted_.fetch_add(1, std::memory_order_release);
    plotted_.notify_one();
    parser_.join();
  }

 private:
  static constexpr std::size_t kSlots = 1024;

  static constexpr std::size_t kPositionBytes = kSlots * kBlockPoints * sizeof(std::uint32_t);

  // On huge pages, as the sheet is: on small ones, the first touch of 32 MiB cost 8000 page
  // faults, a tenth of the sheet's clearing over again.
  static std::uint32_t* MapPositions() {
    void* memory = os::MapMemory(kPositionBytes);
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<std::uint32_t*>(memory);
  }

  std::uint32_t* Slot(std::uint64_t block) { return positions_ + block % kSlots * kBlockPoints; }

  // The parser thread: the point lines by the file's rules, each converted as the single-thread
  // draw converts it, so that the first failing line stops it with the same error.
  void Parse() {
    const PixelOffsets offsets{static_cast<std::uint64_t>(width_),
                               static_cast<std::uint64_t>(height_),
                               static_cast<std::size_t>(width_) * 3};
    std::uint32_t* block = Slot(0);
    std::size_t count = 0;
    try {
      ReadPixelOffsets(file_, offsets, height_, [&](std::size_t offset) {
        block[count++] = static_cast<std::uint32_t>(offset);
        if (count < kBlockPoints) return true;
        if (!HandOver(count)) return false;  // abandoned
        block = Slot(handed_count_);
        count = 0;
        return true;
      });
      if (stop_.load(std::memory_order_acquire)) return;
    } catch (...) {
      // Every point before the failing line is drawn.
      error_ = std::current_exception();
    }
    if (count != 0) HandOver(count);
    handed_.fetch_or(1, std::memory_order_release);
    handed_.notify_one();
  }

  // Hands over the block just filled and waits for a free slot; false when abandoned.
  bool HandOver(std::size_t count) {
    counts_[handed_count_ % kSlots] = count;
    ++handed_count_;
    handed_.fetch_add(2, std::memory_order_release);
    handed_.notify_one();
    std::uint64_t plotted = plotted_.load(std::memory_order_acquire);
    for (;;) {
      if (stop_.load(std::memory_order_acquire)) return false;
      if (handed_count_ - plotted < kSlots) return true;
      plotted_.wait(plotted, std::memory_order_acquire);
      plotted = plotted_.load(std::memory_order_acquire);
    }
  }

  TextReader& file_;
  const std::int32_t width_;
  const std::int32_t height_;
  std::uint32_t* const positions_;
  std::size_t counts_[kSlots] = {};
  std::uint64_t handed_count_ = 0;  // the parser's own count of handed_
  std::exception_ptr error_;
  // Apart, so that the two threads' writes do not share a cache line.
  alignas(64) std::atomic<std::uint64_t> handed_{0};
  alignas(64) std::atomic<std::uint64_t> plotted_{0};
  std::atomic<bool> stop_{false};
  std::thread parser_;
};

// Makes the sheet while a second thread parses the points, then plots them. False, with
// nothing done, where the sheet will not be dense or no second thread can be had.
bool DrawOnTwoThreads(TextReader& file, Sheet& sheet, Colour colour, std::int32_t width,
                      std::int32_t height, std::uint64_t expected_points, DrawView& view) {
  if (width == 0 || height == 0 || !sheet.WantsDense(width, height, expected_points) ||
      !ParsedBlocks::Fits(std::uint64_t{3} * static_cast<std::uint64_t>(width) *
                          static_cast<std::uint64_t>(height)) ||
      std::thread::hardware_concurrency() < 2) {
    return false;
  }
  std::unique_ptr<ParsedBlocks> parsed;
  try {
    parsed = std::make_unique<ParsedBlocks>(file, width, height);
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  // On failure, the parser is stopped and nothing is plotted.
  sheet.SetSize(width, height, expected_points);
  view.ScrollToBottom();
  parsed->Plot(sheet.Data(), colour);
  return true;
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
  const std::uint64_t expected_points = ExpectedPoints(file.FileBytes(), width, height);
  try {
    if (!DrawOnTwoThreads(file, sheet, colour, width, height, expected_points, view)) {
      sheet.SetSize(width, height, expected_points);
      view.ScrollToBottom();
      if (sheet.IsDense()) {
        PlotPoints(file, sheet, colour, height);
      } else {
        PlotSparsePoints(file, sheet, colour, height);
      }
    }
  } catch (ConvertError& error) {
    error.SetLine(file.LineNumber());  // corbatch names it; the window's box does not
    throw;
  }
  file.Close();
}

}  // namespace corview
