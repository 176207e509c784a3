/*
 * Pins down the conversions between text and 32-bit integers and the German error messages. One
 * table drives TryStrToInt, which reports failure through its result, while StrToInt is checked
 * for the exception it throws on the same kind of text. The messages are compared as bytes, with
 * each umlaut a single byte such as \xFC.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/Errors.h"
#include "core/Numbers.h"

namespace corview {
namespace {

struct ConversionCase {
  std::string text;
  std::optional<std::int32_t> expected;  // nullopt: the text must fail
};

// Hexadecimal text gives a 32-bit pattern, so $FFFFFFFF is -1, while decimal text must lie within
// the signed range. Leading zeros do not count towards the digits in either. Literals such as the
// one before "5" are split because a hex escape would swallow a following digit, and the last
// entry gives its length to keep its zero byte.
const ConversionCase kConversions[] = {
    // Decimal, with leading blanks and sign.
    {"0", 0},
    {"007", 7},
    {"12", 12},
    {"  0100", 100},
    {"+3", 3},
    {"-2", -2},
    {"-0", 0},
    {" -17", -17},
    {"2147483647", 2147483647},
    {"-2147483648", INT32_MIN},
    {"00000000000000002147483647", 2147483647},
    // Decimal out of range.
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999", std::nullopt},
    // Hexadecimal after each of the five prefixes.
    {"$A", 10},
    {"0x0B", 11},
    {"0x1f", 31},
    {"0X1F", 31},
    {"x10", 16},
    {"X10", 16},
    {"  $ff", 255},
    {"$FFFFFFFF", -1},
    {"$80000000", INT32_MIN},
    {"$7FFFFFFF", 2147483647},
    {"$000000001", 1},
    {"0x00000000000000000FFFFFFFF", -1},
    // Hexadecimal that fails.
    {"$100000000", std::nullopt},
    {"$123456789", std::nullopt},
    {"$", std::nullopt},
    {"0x", std::nullopt},
    {"-$1", std::nullopt},
    {"+$1", std::nullopt},
    {"-0x1", std::nullopt},
    {"$G", std::nullopt},
    {"00x1", std::nullopt},
    {"$ 1", std::nullopt},
    // Nothing may follow the last digit; only spaces count as blanks.
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"3 ", std::nullopt},
    {"3\r", std::nullopt},
    {"\t3", std::nullopt},
    {"1,2", std::nullopt},
    {"- 1", std::nullopt},
    {"1e3", std::nullopt},
    {"\xEF\xBB\xBF"
     "5",
     std::nullopt},
    {std::string("5\0", 2), std::nullopt},
};

// The value is compared only after a success; what it holds after a failure is left open.
TEST(StrToInt, FollowsTheWholeNumberRule) {
  for (const auto& c : kConversions) {
    std::int32_t value = 12345;
    const bool ok = TryStrToInt(c.text, value);
    EXPECT_EQ(ok, c.expected.has_value()) << "text '" << c.text << "'";
    if (ok && c.expected) {
      EXPECT_EQ(value, *c.expected) << "text '" << c.text << "'";
    }
  }
}

// The message quotes the text unchanged, blanks included, so "  5 " keeps all its spaces between
// the quotes.
TEST(StrToInt, FailureCarriesTheWholeText) {
  const struct {
    std::string text, message;
  } kCases[] = {
      {"", "'' ist kein g\xFCltiger Integerwert"},
      {"  5 ", "'  5 ' ist kein g\xFCltiger Integerwert"},
      {"abc", "'abc' ist kein g\xFCltiger Integerwert"},
  };
  for (const auto& c : kCases) {
    try {
      StrToInt(c.text);
      ADD_FAILURE() << "no error for '" << c.text << "'";
    } catch (const ConvertError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_EQ(StrToInt(" 42"), 42);
}

// INT32_MIN is the edge case: its magnitude does not fit in an int32_t, so negating it first would
// overflow.
TEST(IntToStr, PlainDecimal) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(510), "510");
  EXPECT_EQ(IntToStr(-7), "-7");
  EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
}

// Codes without a text of their own, here 32 and 112, get the general message with the number.
// Code() returns the number in both cases.
TEST(InOutError, MessagesByNumber) {
  const struct {
    int code;
    std::string message;
  } kCases[] = {
      {2, "Datei nicht gefunden"},
      {3, "Ung\xFCltiger Dateiname"},
      {4,
       "Zu viele ge\xF6"
       "ffnete Dateien"},
      {5, "Dateizugriff verweigert"},
      {100, "Versuch hinter dem Dateiende zu lesen"},
      {101, "Zu wenig Speicherplatz"},
      {106, "Ung\xFCltige numerische Eingabe"},
      {32, "E/A-Fehler 32"},
      {112, "E/A-Fehler 112"},
  };
  for (const auto& c : kCases) {
    const InOutError e(c.code);
    EXPECT_EQ(std::string(e.what()), c.message) << "code " << c.code;
    EXPECT_EQ(e.Code(), c.code);
  }
}

}  // namespace
}  // namespace corview
