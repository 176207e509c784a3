#pragma once

#include <cstdint>

namespace corview {

// About how many point lines a coordinate file of `file_bytes` bytes holds for a grid of
// width x height (both at least 1), for choosing the sheet's form before the points are read;
// Sheet::kUnknownPoints when the size is not known (0 bytes: a pipe or a device).
//
// The lines are taken as "x,y" and LF, with x and y spread evenly over the grid, so a file of
// CR LF lines reads as about a tenth more points than it holds, and one whose points crowd
// near the origin as more: a guess that errs towards the dense form, the one every sheet of
// a few points could still take.
std::uint64_t ExpectedPoints(std::uint64_t file_bytes, std::int32_t width, std::int32_t height);

}  // namespace corview
