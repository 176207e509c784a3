#include <gtest/gtest.h>

#include <string>

#include "core/Errors.h"
#include "core/ShownMessage.h"

namespace corview {
namespace {

const std::string kLong(kMaxShownFieldBytes, 'a');

// What a box shows of an error: the program's text whole, the quoted field cut with an
// ellipsis (Windows-1252 0x85) once it is longer than kMaxShownFieldBytes.
TEST(ShownError, CutsTheQuotedFieldOnly) {
  const struct {
    const char* name;
    Error error;
    std::string text;
  } kCases[] = {
      {"a short field stays", ConvertError("12x"), "'12x' ist kein g\xFCltiger Integerwert."},
      {"a field of the limit stays", ConvertError(kLong),
       "'" + kLong + "' ist kein g\xFCltiger Integerwert."},
      {"a longer field is cut", ConvertError(kLong + "bcd"),
       "'" + kLong + "\x85' ist kein g\xFCltiger Integerwert."},
      {"a megabyte of short words", ConvertError(std::string(1 << 20, ' ').replace(0, 3, "1 2")),
       "'1 2" + std::string(kMaxShownFieldBytes - 3, ' ') +
           "\x85' ist kein g\xFCltiger Integerwert."},
      {"a long file name", CreateError(kLong + "/x.bmp"),
       "Datei " + kLong + "\x85 kann nicht erstellt werden."},
      {"no field", InOutError(2), "Datei nicht gefunden."},
  };
  for (const auto& c : kCases) EXPECT_EQ(ShownError(c.error).text, c.text) << c.name;
}

// A file name is shown as the system gave it (UTF-8 here), not read as Windows-1252; the rest
// of the message is the program's Windows-1252 text.
TEST(ShownError, FileNamesAsTheSystemGaveThem) {
  const std::string name = "/tmp/gr\xC3\xBCn.bmp";
  const ShownText shown = ShownError(CreateError(name));
  EXPECT_EQ(shown.text, "Datei " + name + " kann nicht erstellt werden.");
  EXPECT_EQ(shown.text.substr(shown.name_start, shown.name_size), name);
  EXPECT_EQ(ShownUtf8(shown), "Datei /tmp/gr\xC3\xBCn.bmp kann nicht erstellt werden.");
  EXPECT_EQ(ShownUtf8(ShownError(ConvertError("gr\xFCn"))),
            "'gr\xC3\xBCn' ist kein g\xC3\xBCltiger Integerwert.");

  // A long name is cut between characters, never inside one.
  const std::string umlauts = std::string(kMaxShownFieldBytes - 1, 'a') + "\xC3\xBC\xC3\xBC";
  const ShownText cut = ShownError(CreateError(umlauts));
  EXPECT_EQ(ShownUtf8(cut), "Datei " + std::string(kMaxShownFieldBytes - 1, 'a') +
                                "\xE2\x80\xA6 kann nicht erstellt werden.");
}

}  // namespace
}  // namespace corview
