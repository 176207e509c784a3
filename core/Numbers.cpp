/*
 * Converts text to 32-bit integers and integers to decimal text. The non-throwing entry point
 * skips leading spaces and picks the hex or the decimal parser by the prefix, and each parser must
 * use up the rest of the text to succeed. The throwing one is built on it, so both accept exactly
 * the same texts.
 */
#include "core/Numbers.h"

#include <charconv>

#include "core/Errors.h"

namespace corview {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHex(const char* p, const char* end, std::int32_t& value) {
  if (p == end) return false;  // a prefix alone
  std::uint32_t bits = 0;
  int significant = 0;
  for (; p != end; ++p) {
    const int d = HexDigit(*p);
    if (d < 0) return false;
    if (significant == 0 && d == 0) continue;  // leading zeros do not count
    if (++significant > 8) return false;
    bits = (bits << 4) | static_cast<std::uint32_t>(d);
  }
  // The bit pattern is kept as it is, so $80000000 gives -2147483648.
  value = static_cast<std::int32_t>(bits);
  return true;
}

bool ParseDecimal(const char* p, const char* end, std::int32_t& value) {
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p == end) return false;  // empty, or a sign alone
  // The magnitude may reach 2^31 for a negative number; stop as soon as it cannot fit.
  const std::uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
  std::uint32_t magnitude = 0;
  for (; p != end; ++p) {
    const unsigned d = static_cast<unsigned char>(*p) - '0';
    if (d > 9) return false;
    // Tested before multiplying, so the magnitude never passes the limit: at 214748364 with limit
    // 2147483647, a digit 7 passes (2147483640 / 10 = 214748364) and an 8 fails (214748363).
    if (magnitude > (limit - d) / 10) return false;
    magnitude = magnitude * 10 + d;
  }
  // Negating while unsigned lets 2^31 become -2147483648 without signed overflow.
  value =
      negative ? static_cast<std::int32_t>(0u - magnitude) : static_cast<std::int32_t>(magnitude);
  return true;
}

}  // namespace

bool TryStrToInt(std::string_view text, std::int32_t& value) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p != end && *p == ' ') ++p;
  if (p == end) return false;
  if (*p == '$' || *p == 'x' || *p == 'X') return ParseHex(p + 1, end, value);
  if (*p == '0' && end - p >= 2 && (p[1] == 'x' || p[1] == 'X')) return ParseHex(p + 2, end, value);
  return ParseDecimal(p, end, value);
}

std::int32_t StrToInt(std::string_view text) {
  std::int32_t value = 0;
  if (!TryStrToInt(text, value)) throw ConvertError(text);
  return value;
}

std::string IntToStr(std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run out
  // of room.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace corview
