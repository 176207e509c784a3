#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corview {

// The one rule by which every text becomes a number:
//
//   [blanks] [+|-] decimal-digits          -2147483648 .. 2147483647
//   [blanks] ($|x|X|0x|0X) hex-digits      at most 8 digits after leading zeros, read as a
//                                          32-bit two's-complement pattern ($FFFFFFFF is -1)
//
// Blanks are spaces only (no tab); no sign before a hex prefix; nothing after the last digit.
bool TryStrToInt(std::string_view text, std::int32_t& value);

// As TryStrToInt, but a text that fails raises ConvertError carrying the whole text.
std::int32_t StrToInt(std::string_view text);

// Plain decimal, a minus sign for negatives.
std::string IntToStr(std::int64_t value);

}  // namespace corview
