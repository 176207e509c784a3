// Checks the whole-number conversion against a plain model of the rule, written from the rule
// itself and as slow and obvious as possible: arbitrary precision through a digit string.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/Errors.h"
#include "core/Numbers.h"

namespace {

bool IsDec(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The model: returns whether the text is accepted and its value.
bool Model(std::string_view t, std::int64_t& value) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  std::string_view rest = t.substr(i);
  std::string_view digits;
  bool hex = false;
  bool negative = false;
  if (rest.starts_with("0x") || rest.starts_with("0X")) {
    hex = true;
    digits = rest.substr(2);
  } else if (rest.starts_with("$") || rest.starts_with("x") || rest.starts_with("X")) {
    hex = true;
    digits = rest.substr(1);
  } else {
    if (rest.starts_with("+") || rest.starts_with("-")) {
      negative = rest[0] == '-';
      rest.remove_prefix(1);
    }
    digits = rest;
  }
  if (digits.empty()) return false;
  for (char c : digits) {
    if (hex ? !IsHex(c) : !IsDec(c)) return false;
  }
  while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
  if (hex) {
    if (digits.size() > 8) return false;
    const auto bits =
        static_cast<std::uint32_t>(std::strtoul(std::string(digits).c_str(), nullptr, 16));
    value = static_cast<std::int32_t>(bits);
    return true;
  }
  if (digits.size() > 10) return false;
  const std::int64_t magnitude = std::strtoll(std::string(digits).c_str(), nullptr, 10);
  value = negative ? -magnitude : magnitude;
  return value >= INT32_MIN && value <= INT32_MAX;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::int64_t expected = 0;
  const bool accepted = Model(text, expected);
  std::int32_t value = 0;
  const bool ok = corview::TryStrToInt(text, value);
  if (ok != accepted || (ok && value != expected)) std::abort();
  if (!ok) {
    try {
      corview::StrToInt(text);
      std::abort();
    } catch (const corview::ConvertError& e) {
      const std::string expected_message =
          "'" + std::string(text) + "' ist kein g\xFCltiger Integerwert";
      // what() is a C string: a NUL in the text ends the message there, as on the screen.
      if (expected_message.substr(0, expected_message.find('\0')) != e.what()) std::abort();
    }
  }
  return 0;
}
