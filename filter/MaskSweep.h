#pragma once

#include <cstdint>
#include <memory>

#include "core/Sheet.h"
#include "filter/Filter.h"

namespace corview {

// The filter on one bit a pixel: the points of each value a band holds become bit masks over
// rows, and a run's steps along the rising diagonal become shifts and ANDs of those masks, 64
// columns at a time. It pays where N is small and the sheet has few values; sheets of summed
// values may have many, and then the band is left to the per-point sweeps (filter/FastFilter).
class MaskSweep {
 public:
  // The largest N the masks take on, and the widest band they work in at a time.
  static constexpr std::int32_t kMaxLength = 64;
  static constexpr std::int32_t kBandColumns = 8192;

  // Whether the masks may beat the per-point sweeps on a sheet of this height at this N. A
  // strict step costs the masks one word for every point of a long line, where the per-point
  // sweep counts the line once: from N = 20 or so on, that sweep is faster. A sheet of one row
  // has no runs, and the masks would only read it twice.
  static bool Pays(FilterMode mode, std::int32_t min_length, std::int32_t height) {
    return height > 1 && min_length <= (mode == FilterMode::kTolerant ? kMaxLength : 20);
  }

  // Whether the sheet's bottom rows hold fewer than one point in 32 pixels, the density below
  // which every band would leave them to the per-point sweeps at once: those then take bands as
  // wide as they like, which read the sheet's rows in longer stretches.
  static bool TooSparse(const Sheet& sheet);

  // min_length from 2 to kMaxLength; band_columns from 1 to kBandColumns. Throws
  // std::bad_alloc when the masks cannot be had.
  MaskSweep(Sheet& sheet, FilterMode mode, std::int32_t min_length, std::int32_t band_columns);
  ~MaskSweep();
  MaskSweep(const MaskSweep&) = delete;
  MaskSweep& operator=(const MaskSweep&) = delete;

  // Decides the points of columns [first, last), every band left of it done and every band
  // right of it untouched, row by row from the bottom up. Returns -1 when the band is done, or
  // the row from which upwards it is left undecided, every row below it done, when the band
  // holds more values than masks are kept for or too few points for the masks to pay.
  std::int32_t SweepBand(std::int32_t first, std::int32_t last);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corview
