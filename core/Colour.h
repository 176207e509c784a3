#pragma once

#include <cstdint>

namespace corview {

// A colour value: red in the lowest byte, then green, then blue.
using Colour = std::uint32_t;

// A pixel that holds no point.
inline constexpr Colour kWhite = 0xFFFFFF;
// What a read outside the sheet yields: equal to no value a pixel can hold.
inline constexpr Colour kOutside = 0xFFFFFFFF;
// The drawing colour at start.
inline constexpr Colour kRed = 0x0000FF;

}  // namespace corview
