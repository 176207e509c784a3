#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "core/PointScan.h"
#include "core/Sheet.h"

namespace corview {

// The points of a band's rows for a sweep that goes up the sheet. The processor fetches ahead
// of reads that go up through memory, not of reads that go down it: finding the points row by
// row going up took 28 ms on a 10000 x 10000 sheet, going down 20. So the rows are scanned a
// stripe at a time, each stripe from its top row down, front to back in memory, and handed out
// from its bottom row up while the stripe is still in the cache for the sweep's own reads.
//
// A row's points may be taken before the sweep reaches the row because the sweep changes no
// row above the one it decides.
//
// Both sweeps take their rows from here. The tolerant sweep, whose work on the points waits on
// the rows above, was no faster with stripes while it fetched whole rows above it ahead; it is
// (1.7 to 1.9 x the bare pass at N = 5 instead of 2.1 to 2.4) since it asks, before a row is
// decided, for just the lines that its points' runs read first (filter/FastFilter.cpp). A
// second thread scanning the stripes ahead made the strict sweep slower and the tolerant one
// no faster.
class StripePoints {
 public:
  // stripe_rows: the rows of a stripe, at least 2; 0: as many as span kStripeBytes of the sheet.
  StripePoints(const Sheet& sheet, std::int32_t band_columns, std::int32_t stripe_rows = 0)
      : data_(sheet.Data()),
        stride_(static_cast<std::ptrdiff_t>(sheet.RowBytes())),
        rows_(static_cast<std::int32_t>(std::clamp<std::size_t>(
            stripe_rows > 0
                ? static_cast<std::size_t>(stripe_rows)
                : kStripeBytes / (std::size_t{3} * static_cast<std::size_t>(band_columns)),
            2, std::max<std::size_t>(2, static_cast<std::size_t>(sheet.Height()))))),
        starts_(static_cast<std::size_t>(rows_) + 1),
        columns_(std::make_unique_for_overwrite<std::int32_t[]>(
            static_cast<std::size_t>(rows_) * static_cast<std::size_t>(band_columns) +
            kCollectSlack)) {}

  // The band [first, last), at most band_columns wide; no row of it is taken yet.
  void Start(std::int32_t first, std::int32_t last) {
    first_ = first;
    last_ = last;
    top_ = std::numeric_limits<std::int32_t>::max();
  }

  // The columns of the points of row r in the band, left to right. Rows are asked for from
  // the bottom up, each once.
  std::span<const std::int32_t> Row(std::int32_t r) {
    if (r < top_) Take(r);
    const auto i = static_cast<std::size_t>(r - top_);
    return {columns_.get() + starts_[i], columns_.get() + starts_[i + 1]};
  }

 private:
  // The stripe's bytes of the sheet; a stripe as large as the cache of one core was fastest,
  // a quarter of it or four times it slower.
  static constexpr std::size_t kStripeBytes = std::size_t{1} << 20;

  // The stripe whose bottom row is `bottom`.
  void Take(std::int32_t bottom) {
    top_ = std::max(0, bottom - rows_ + 1);
    std::size_t at = 0;
    for (std::int32_t y = top_; y <= bottom; ++y) {
      starts_[static_cast<std::size_t>(y - top_)] = at;
      at += CollectPoints(data_ + y * stride_, first_, last_, columns_.get() + at);
    }
    starts_[static_cast<std::size_t>(bottom - top_ + 1)] = at;
  }

  const std::uint8_t* data_;
  std::ptrdiff_t stride_;
  std::int32_t rows_;                // of a stripe
  std::vector<std::size_t> starts_;  // where each row's columns start in columns_, and the end
  // Room for every pixel of a stripe to be a point, left as it comes: only what a sparse
  // stripe's points fill is ever touched.
  std::unique_ptr<std::int32_t[]> columns_;
  std::int32_t first_ = 0;
  std::int32_t last_ = 0;
  std::int32_t top_ = 0;  // the top row of the stripe taken
};

}  // namespace corview
