#include "coords/Draw.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>

#include "coords/CoordReader.h"
#include "coords/Grid.h"
#include "coords/SparseDraw.h"
#include "core/Numbers.h"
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

// Plots the pixels at `pixels` in their order, so that colours add up on a pixel as the lines
// name it. Where a pixel already holds a point the colours add up as 32-bit numbers; the sheet
// keeps the low 24 bits of the sum.
void PlotBlock(std::uint8_t* const* pixels, std::size_t count, Colour colour) {
  const auto plot_one = [colour](std::uint8_t* pixel) {
    Sheet::Encode(pixel, Sheet::IsWhite(pixel) ? colour : Sheet::Decode(pixel) + colour);
  };
  const std::size_t ahead = std::min(count, kFetchAhead);
  for (std::size_t i = 0; i < ahead; ++i) __builtin_prefetch(pixels[i], 1);
  std::size_t i = 0;
  for (; i + kFetchAhead < count; ++i) {
    __builtin_prefetch(pixels[i + kFetchAhead], 1);
    plot_one(pixels[i]);
  }
  for (; i < count; ++i) plot_one(pixels[i]);
}

// Plotting takes about twice as long as parsing, so the file's thread only parses and hands
// blocks of addresses to a second thread that plots them, in the file's order. A file of
// less than one block never starts the thread; where none can be had, the file's thread plots
// each block itself. The ring holds kSlots blocks (1 MiB of addresses), enough for either
// side to run on while the other catches up.
class PlotHandOver {
 public:
  static constexpr std::size_t kBlockPoints = 8192;

  explicit PlotHandOver(Colour colour) : colour_(colour) {}
  PlotHandOver(const PlotHandOver&) = delete;
  PlotHandOver& operator=(const PlotHandOver&) = delete;
  ~PlotHandOver() { Finish(); }

  // Where the addresses of the next block go: room for kBlockPoints.
  std::uint8_t** Block() { return slots_[handed_count_ % kSlots]; }

  // Hands over the `count` addresses in Block(); returns where the next block goes.
  std::uint8_t** HandOver(std::size_t count) {
    if (!plotter_.joinable() && !alone_) Start();
    if (alone_) {
      PlotBlock(Block(), count, colour_);
      return Block();
    }
    counts_[handed_count_ % kSlots] = count;
    ++handed_count_;
    handed_.fetch_add(2, std::memory_order_release);
    handed_.notify_one();
    // The next slot is free once the plotter is less than kSlots blocks behind.
    std::uint64_t plotted = plotted_.load(std::memory_order_acquire);
    while (handed_count_ - plotted >= kSlots) {
      plotted_.wait(plotted, std::memory_order_acquire);
      plotted = plotted_.load(std::memory_order_acquire);
    }
    return Block();
  }

  // Plots the last `count` addresses in Block() and waits until every block is plotted.
  void Finish(std::size_t count = 0) {
    if (plotter_.joinable()) {
      if (count != 0) HandOver(count);
      handed_.fetch_or(1, std::memory_order_release);
      handed_.notify_one();
      plotter_.join();
    } else {
      PlotBlock(Block(), count, colour_);
    }
  }

 private:
  static constexpr std::size_t kSlots = 16;

  void Start() {
    try {
      plotter_ = std::thread([this] { Plot(); });
    } catch (const std::system_error&) {
      alone_ = true;
    }
  }

  // The second thread: plots the blocks in the order they were handed over, until the last.
  void Plot() {
    for (std::uint64_t next = 0;; ++next) {
      // handed_ counts the blocks in steps of 2; its low bit says that no more will come.
      std::uint64_t handed = handed_.load(std::memory_order_acquire);
      while (handed >> 1 == next) {
        if ((handed & 1) != 0) return;
        handed_.wait(handed, std::memory_order_acquire);
        handed = handed_.load(std::memory_order_acquire);
      }
      PlotBlock(slots_[next % kSlots], counts_[next % kSlots], colour_);
      plotted_.store(next + 1, std::memory_order_release);
      plotted_.notify_one();
    }
  }

  Colour colour_;
  bool alone_ = false;
  std::uint64_t handed_count_ = 0;  // the file's thread's own count of handed_
  std::size_t counts_[kSlots] = {};
  // Apart, so that the two threads' writes do not share a cache line.
  alignas(64) std::atomic<std::uint64_t> handed_{0};
  alignas(64) std::atomic<std::uint64_t> plotted_{0};
  alignas(64) std::uint8_t* slots_[kSlots][kBlockPoints];
  std::thread plotter_;
};

// Plots every point line in file order.
void PlotPoints(TextReader& file, Sheet& sheet, Colour colour, std::int32_t grid_height) {
  std::uint8_t* const pixels = sheet.Data();
  const auto columns = static_cast<std::uint64_t>(sheet.Width());
  const auto rows = static_cast<std::uint64_t>(pixels == nullptr ? 0 : sheet.Height());
  const std::size_t row_bytes = sheet.RowBytes();
  // 1 MiB: on the heap, as the window's thread has a small stack.
  const auto plotter = std::make_unique<PlotHandOver>(colour);
  std::uint8_t** block = plotter->Block();
  std::size_t count = 0;

  // The first point line is read before the end is asked for, so even a file that ends with
  // its header has one (empty) point line. The height text converted fine before, so it is
  // not converted again for every point.
  std::string scratch;
  try {
    do {
      std::int32_t x, y;
      ReadPoint(file, scratch, x, y);
      const SheetPosition at = GridToSheet(x, y, grid_height);
      // A point outside the sheet reads as not white and its write does nothing.
      if (static_cast<std::uint64_t>(at.column) >= columns ||
          static_cast<std::uint64_t>(at.row) >= rows) {
        continue;
      }
      std::uint8_t* const pixel = pixels + static_cast<std::size_t>(at.row) * row_bytes +
                                  static_cast<std::size_t>(at.column) * 3;
      // Asked for here already, so that the pixel is on its way into the cache the two cores
      // share by the time the plotting thread reaches it.
      __builtin_prefetch(pixel, 0, 1);
      block[count++] = pixel;
      if (count == PlotHandOver::kBlockPoints) {
        block = plotter->HandOver(count);
        count = 0;
      }
    } while (!file.AtEnd());
  } catch (...) {
    // Every point before the failing line is drawn.
    plotter->Finish(count);
    throw;
  }
  plotter->Finish(count);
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
  sheet.SetSize(width, height);
  view.ScrollToBottom();

  try {
    if (sheet.IsDense()) {
      PlotPoints(file, sheet, colour, height);
    } else {
      PlotSparsePoints(file, sheet, colour, height);
    }
  } catch (ConvertError& error) {
    error.SetLine(file.LineNumber());  // corbatch names it; the window's box does not
    throw;
  }
  file.Close();
}

}  // namespace corview
