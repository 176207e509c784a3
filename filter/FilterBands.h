#pragma once

#include <cstdint>

#include "core/Sheet.h"
#include "filter/Filter.h"

namespace corview {

// The fast filter sweeps the sheet in bands of at most this many columns, so that the memory it
// keeps beside the sheet has a fixed size however wide the sheet is: the points of a stripe of
// rows (filter/StripePoints.h), at most 4 bytes for each of its pixels, 1.4 MiB, and tolerant,
// the memo of the band's diagonals, 16 bytes a column of one band, 1 MiB; strict, the line
// lengths of two rows, 512 KiB. Where the bit masks
// take a band (filter/MaskSweep.h), bands are at most 8192 columns and the masks add up to 2 N + 2
// rows, rounded up to a power of two, of the band's bits for each of up to eight values: 17 KiB a
// value at N = 5, 268 KiB at N = 64, the largest they take (tolerant: twice that).
constexpr std::int32_t kFilterBandColumns = std::int32_t{1} << 16;

// FilterSheet with bands of `band_columns` columns (at least 1) and, where the sweeps scan rows
// in stripes (filter/StripePoints.h), stripes of `stripe_rows` rows (at least 2; 0:
// as many as span 1 MiB of the sheet), for the tests, which check every band width and stripe
// height against the column-by-column scan on small sheets.
void FilterSheetInBands(Sheet& sheet, FilterMode mode, std::int32_t min_length,
                        std::int32_t band_columns, std::int32_t stripe_rows = 0);

// Asks for the cache line at `p` ahead of the sweep's use of it.
inline void PrefetchLine(const void* p) {
#if defined(__GNUC__)
  __builtin_prefetch(p);
  asm volatile("" : : "r"(p));  // or the optimiser drops loops of prefetches as idle
#else
  (void)p;
#endif
}

}  // namespace corview
