#pragma once

// The coordinate file (.cor), as read; coords/CoordWriter writes it. Bytes, no character set.
//
//   Line         Holds                            Rule
//   1            the grid's width W, as text      kept byte for byte; converted at each use
//   2            the grid's height H, as text     as line 1
//   3, 4, ...    one point "x,y"                  x from the left, y from the bottom, from 1;
//                                                 (x, y) is the sheet's pixel (x - 1, H - y)
//
//   Line ends    LF or CR LF; any other CR is dropped; the last line needs none
//                (core/TextReader)
//   Longest line 1048576 bytes before its end (TextReader::kMaxLineBytes); a longer one fails
//                with "Zeile N ist l\xE4nger als 1048576 Zeichen"
//   Data ends    when no byte is left, or when the byte after a point line is Ctrl-Z (26);
//                the first point line is read even when the header is all there is
//   Point line   split at its first comma: x before it, y after it with every further comma
//                left out; no comma: all of it is x and y is empty; nothing trimmed
//                (SplitPointLine)
//   Numbers      optional leading blanks, then +/- and decimal digits (32-bit signed), or
//                hex after $, x, X, 0x, 0X (at most 8 digits, two's complement); anything
//                else fails with "'...' ist kein g\xFCltiger Integerwert" (core/Numbers);
//                per point H, then y, then x are converted
//   Outside      points outside the grid change nothing
//   Colours      a point adds the drawing colour to its pixel (32-bit sum, low 24 bits
//                kept); a white pixel takes the colour as it is (coords/Draw)

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Numbers.h"
#include "core/TextReader.h"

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

// Nearly every line of a real file is two plain numbers and a comma, with its line end, whole
// in the reader's buffer: those are read there in one pass, without a scan for the line end.
// Anything else (blanks, signs, hex, more commas, more than nine digits, errors, a line at the
// end of the buffer) goes through the full rules.
//
// Returns the bytes the line takes, line end (LF or CR LF) included, or 0 when it is no such
// line or may not lie whole in `bytes`. It looks at 21 bytes at most.
inline std::size_t ReadBufferedPlainPoint(std::string_view bytes, std::int32_t& x,
                                          std::int32_t& y) {
  if (bytes.size() < 21) return 0;
  const char* p = bytes.data();
  // Up to nine digits; a tenth is a reason to leave the line to the full rules.
  const auto digits = [&p](std::int32_t& value) {
    std::uint32_t number = 0;
    int count = 0;
    for (std::uint32_t digit;
         count < 10 && (digit = static_cast<unsigned char>(p[count]) - 48u) <= 9; ++count) {
      number = number * 10 + digit;
    }
    p += count;
    value = static_cast<std::int32_t>(number);
    return count >= 1 && count <= 9;
  };
  if (!digits(x) || *p++ != ',' || !digits(y)) return 0;
  if (*p == '\r') ++p;
  if (*p != '\n') return 0;
  return static_cast<std::size_t>(p + 1 - bytes.data());
}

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

// Reads the next point line of `file` and converts its fields, y before x, as the draw does:
// a plain line straight from the reader's buffer, any other by the full rules (`scratch` holds
// the y text of a line with further commas). Throws ConvertError or the reader's errors.
inline void ReadPoint(TextReader& file, std::string& scratch, std::int32_t& x, std::int32_t& y) {
  if (const std::size_t taken = ReadBufferedPlainPoint(file.Buffered(), x, y); taken != 0) {
    file.SkipLine(taken);
    return;
  }
  const PointTexts texts = SplitPointLine(file.ReadLine(), scratch);
  y = ConvertField(texts.y);
  x = ConvertField(texts.x);
}

}  // namespace corview
