#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corview {

// Numbers are formatted eight digits at a time in one 64-bit word, the first digit in its
// lowest byte, so that a line is a few stores of whole words.
static_assert(std::endian::native == std::endian::little, "digits are laid out little-endian");
constexpr std::uint32_t kEightDigits = 100000000;

// The eight decimal digits of `value` (below 10^8), with leading zeros, as the bytes of a word.
constexpr std::uint64_t EightDigits(std::uint32_t value) {
  // Two halves of four digits, then in each half two pairs, then in each pair two digits: each
  // step divides all its lanes at once by a multiply and a shift, exact below these bounds.
  const std::uint64_t halves = (std::uint64_t{value % 10000} << 32) | (value / 10000);
  const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Fu;
  const std::uint64_t pairs = hundreds | ((halves - 100 * hundreds) << 16);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Fu;
  const std::uint64_t digits = tens | ((pairs - 10 * tens) << 8);
  return digits | 0x3030303030303030u;
}

// How many digits `value` has (1 for 0).
constexpr int DigitCount(std::uint32_t value) {
  constexpr std::uint32_t kPowers[] = {1,      10,      100,      1000,      10000,
                                       100000, 1000000, 10000000, 100000000, 1000000000};
  const int guess = (std::bit_width(value | 1) * 1233) >> 12;
  return guess + ((value | 1) >= kPowers[guess] ? 1 : 0);
}

// A number of up to 10 digits and a byte after it, as up to 16 bytes in two words.
struct Text16 {
  std::uint64_t low, high;
  std::size_t bytes;
};
constexpr Text16 Decimal(std::uint32_t value, char after) {
  const auto byte = [](char c, int at) {
    return std::uint64_t{static_cast<unsigned char>(c)} << (8 * at);
  };
  const int digits = DigitCount(value);
  if (value < kEightDigits) {
    const std::uint64_t text = EightDigits(value) >> (8 * (8 - digits));
    return digits < 8 ? Text16{text | byte(after, digits), 0, static_cast<std::size_t>(digits) + 1}
                      : Text16{text, byte(after, 0), 9};
  }
  const int head = digits - 8;  // 1 or 2
  const std::uint64_t tail = EightDigits(value % kEightDigits);
  const std::uint64_t first = EightDigits(value / kEightDigits) >> (8 * (8 - head));
  return {first | tail << (8 * head), (tail >> (8 * (8 - head))) | byte(after, head),
          static_cast<std::size_t>(digits) + 1};
}

// Decimal(value + 1, after) from text = Decimal(value, after): along a diagonal both numbers of
// a line grow by one from the line before, and mostly only the last digit changes.
constexpr Text16 NextDecimal(const Text16& text, std::uint32_t value, char after) {
  const std::size_t last = text.bytes - 2;  // the last digit's byte
  const std::uint64_t word = last < 8 ? text.low : text.high;
  const int shift = static_cast<int>(8 * (last % 8));
  if ((word >> shift & 0xFF) == '9') return Decimal(value + 1, after);
  Text16 next = text;
  (last < 8 ? next.low : next.high) += std::uint64_t{1} << shift;
  return next;
}

// Writes the 16 bytes of `text` at `at`; returns where its own bytes end.
inline char* Put(char* at, const Text16& text) {
  std::memcpy(at, &text.low, 8);
  std::memcpy(at + 8, &text.high, 8);
  return at + text.bytes;
}

}  // namespace corview
