#pragma once

#include <cstdint>

namespace corview {

// About how many point lines a coordinate file of `file_bytes` bytes holds for a grid of
// width x height (both at least 1), for choosing the sheet's form before the points are read;
// Sheet::kUnknownPoints when the size is not known (0 bytes: a pipe or a device).
//
// The lines are taken as "x,y" and LF, with x and y spread evenly over the grid. A file of
// CR LF lines reads as about a tenth more points than it holds, which errs towards the dense
// form. One whose points crowd near the origin, with shorter numbers, reads as fewer: on a
// grid that the buffer could hold, at worst 3 times fewer (no line is shorter than "1,1" LF,
// and the mean line there is at most 12 bytes). Even that many lines at the bound of the
// sparse form take less memory than the buffer would: 24 bytes a point while they are sorted
// in, 2.3 bytes a pixel against 3.
std::uint64_t ExpectedPoints(std::uint64_t file_bytes, std::int32_t width, std::int32_t height);

}  // namespace corview
