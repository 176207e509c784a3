// Point lines are formatted eight digits a word, or from the number before: every digit count,
// every boundary between them, and the byte after the number, against the standard library's
// formatting.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cordot/Decimal.h"

namespace corview {
namespace {

std::string Formatted(std::uint32_t value, char after) {
  char text[32];
  const char* const end = Put(text, Decimal(value, after));
  return std::string(static_cast<const char*>(text), end);
}

std::string Expected(std::uint32_t value, char after) {
  char text[16];
  const char* end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(static_cast<const char*>(text), end) + after;
}

TEST(Decimal, EveryDigitCountAndItsBounds) {
  std::vector<std::uint32_t> values = {0, 1, 4294967295u, 2147483647u, 4200000000u, 100000001u};
  for (std::uint64_t power = 10; power <= 1000000000; power *= 10) {
    values.push_back(static_cast<std::uint32_t>(power - 1));
    values.push_back(static_cast<std::uint32_t>(power));
    values.push_back(static_cast<std::uint32_t>(power + 1));
    values.push_back(static_cast<std::uint32_t>(2 * power - 1));
  }
  std::mt19937 rng(20261215);
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<std::uint32_t>(rng() >> (i % 32)));
  for (const std::uint32_t value : values) {
    for (const char after : {',', '\r'}) {
      ASSERT_EQ(Formatted(value, after), Expected(value, after)) << "value " << value;
      // The next number's text, from this one's.
      if (value == 4294967295u) continue;
      char text[32];
      const char* const end = Put(text, NextDecimal(Decimal(value, after), value, after));
      ASSERT_EQ(std::string(static_cast<const char*>(text), end), Expected(value + 1, after))
          << "after value " << value;
    }
  }
}

}  // namespace
}  // namespace corview
