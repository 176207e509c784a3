/*
 * Checks the mapping from errno to Windows error numbers, and the German message of the exception
 * thrown for the same errno and path.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "core/Errors.h"
#include "core/WindowsErrors.h"
#include "tests/support/TempFolder.h"

namespace corview {
namespace {

TEST(WindowsErrors, MapsErrnoToTheNumbersUsersKnow) {
  testing::TempFolder folder;
  // The path is empty where the expected number comes from errno alone. Numbers 2 to 5 have a
  // message of their own here; the others show "E/A-Fehler" and the number. The text with \xF6 is
  // split because the f after it is a hex digit and would join the escape.
  const struct {
    int errno_value;
    std::string path;
    int code;
    const char* message;
  } kCases[] = {
      // A missing file and a missing folder both say ENOENT; the parent tells them apart.
      {ENOENT, folder.Path("missing.cor"), 2, "Datei nicht gefunden"},
      {ENOENT, "missing.cor", 2, "Datei nicht gefunden"},
      {ENOENT, folder.Path("missing/x.cor"), 3, "Ung\xFCltiger Dateiname"},
      {ENOTDIR, folder.Path("file/x.cor"), 3, "Ung\xFCltiger Dateiname"},
      {EMFILE, "", 4,
       "Zu viele ge\xF6"
       "ffnete Dateien"},
      {ENFILE, "", 4,
       "Zu viele ge\xF6"
       "ffnete Dateien"},
      {EACCES, "", 5, "Dateizugriff verweigert"},
      {EPERM, "", 5, "Dateizugriff verweigert"},
      {EISDIR, "", 5, "Dateizugriff verweigert"},
      {ENOSPC, "", 112, "E/A-Fehler 112"},
      {EDQUOT, "", 112, "E/A-Fehler 112"},
      {EROFS, "", 19, "E/A-Fehler 19"},
      {ENAMETOOLONG, "", 206, "E/A-Fehler 206"},
      {EIO, "", 1117, "E/A-Fehler 1117"},
      {EOVERFLOW, "", 31, "E/A-Fehler 31"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(WindowsErrorCode(c.errno_value, c.path), c.code) << c.errno_value << " " << c.path;
    try {
      ThrowInOutError(c.errno_value, c.path);
    } catch (const InOutError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.errno_value;
    }
  }
}

}  // namespace
}  // namespace corview
