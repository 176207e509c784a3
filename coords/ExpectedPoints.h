#pragma once

#include <cstdint>

namespace corview {

// About how many point lines a coordinate file of `file_bytes` bytes holds for a grid of
// width x height (both at least 1), for choosing the sheet's form before the points are read;
// Sheet::kUnknownPoints when the size is not known (0 bytes: a pipe or a device).
//
// The lines are taken as "x,y" and LF, with x and y spread evenly over the grid. A file of
// CR LF lines reads as about a tenth more points than it holds, which errs towards the dense
// form; one whose points crowd near the origin, with shorter numbers, reads as fewer, but its
// points then meet on few pixels, and even twice the points at the bound of the sparse form
// take less memory than the buffer would.
std::uint64_t ExpectedPoints(std::uint64_t file_bytes, std::int32_t width, std::int32_t height);

}  // namespace corview
