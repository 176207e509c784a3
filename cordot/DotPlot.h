#pragma once

#include <cstdint>

#include "cordot/Progress.h"
#include "cordot/Sequence.h"
#include "cordot/WordIndex.h"
#include "core/TextWriter.h"

namespace corview {

struct DotPlotOptions {
  int word = 16;                     // K, 1 .. 32
  bool reverse = false;              // B against the reverse complement of A
  std::uint32_t scale = 1;           // S: S x S positions make one pixel
  std::uint64_t max_repeats = 1000;  // a word more often in B makes no points; 0: no limit
  // The positions of A are compared in chunks of about this many, two at a time where there
  // are two cores, while the finished ones are written. The file does not depend on it.
  std::uint64_t chunk_letters = std::uint64_t{1} << 16;
};

// The side of the grid for a sequence of `length` letters: length / scale, rounded up.
inline std::uint64_t ScaledLength(std::uint64_t length, std::uint32_t scale) {
  return length / scale + (length % scale != 0 ? 1 : 0);
}

// Writes the coordinate file of the dot plot of A (x) against B (y), indexed as `b`: its
// header, then its point lines column by column from the left and within a column from the
// top (y descending), each pixel once: the order in which the program saves a sheet. The
// caller finishes the file. Returns the number of points.
std::uint64_t WriteDotPlot(const Sequence& a, const WordIndex& b, const DotPlotOptions& options,
                           TextWriter& out, Progress& progress);

}  // namespace corview
