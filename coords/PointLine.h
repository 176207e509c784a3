#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Numbers.h"

namespace corview {

// The two texts of a point line.
struct PointTexts {
  std::string_view x;
  std::string_view y;
};

// Splits a point line at its first comma: x is everything before it, y everything after it
// with every further comma left out (gathered in `scratch` then, so the texts live as long as
// the line and `scratch`). No comma: the whole line is x and y is empty. Nothing is trimmed.
PointTexts SplitPointLine(std::string_view line, std::string& scratch);

// The whole-number conversion of a field, with a shortcut for plain digits, which is what
// nearly every field of a real file holds.
inline std::int32_t ConvertField(std::string_view text) {
  // Nine digits cannot overflow; longer texts, signs, blanks and hex take the full rule.
  if (!text.empty() && text.size() <= 9) {
    std::uint32_t value = 0;
    for (const char c : text) {
      const std::uint32_t digit = static_cast<unsigned char>(c) - static_cast<unsigned>('0');
      if (digit > 9) return StrToInt(text);
      value = value * 10 + digit;
    }
    return static_cast<std::int32_t>(value);
  }
  return StrToInt(text);
}

}  // namespace corview
