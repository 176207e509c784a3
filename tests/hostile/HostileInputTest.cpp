// Files that were never meant as coordinate files, cut off, endless or out of reach: each gives
// the message the user sees and changes no more than the draw command's steps before the
// failing one (header texts, view, sheet), through DrawCoordFile and through corbatch.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "batch/Batch.h"
#include "coords/Draw.h"
#include "core/Cp1252.h"
#include "core/Errors.h"
#include "core/Sheet.h"
#include "core/ShownMessage.h"
#include "tests/hostile/Unprivileged.h"
#include "tests/support/SheetPoints.h"
#include "tests/support/TempFolder.h"

namespace corview {
namespace {

using testing::TempFolder;

using Point = testing::SheetPoint;
using testing::InColumnOrder;
using testing::SheetPoints;

// Before every case the sheet holds an earlier drawing: a grid of 3 x 2 with the points (1, 1)
// and (3, 2) in red, and the header texts "3" and "2".
constexpr char kEarlierFile[] = "3\n2\n1,1\n3,2\n";
const std::vector<Point> kEarlierPoints = {{2, 0, kRed}, {0, 1, kRed}};

// A file of `bytes` bytes of `fill` without any line end, written in blocks.
std::string WriteLongLine(const TempFolder& folder, const std::string& head, std::size_t bytes,
                          char fill) {
  const std::string path = folder.Path("long.cor");
  std::ofstream out(path, std::ios::binary);
  out << head;
  const std::string block(std::size_t{1} << 20, fill);
  for (std::size_t left = bytes; left > 0; left -= std::min(left, block.size())) {
    out.write(block.data(), static_cast<std::streamsize>(std::min(left, block.size())));
  }
  return path;
}

struct HostileCase {
  const char* name;
  std::function<std::string(const TempFolder&)> make;  // the name to draw
  std::string message;                                 // as thrown; empty: draws well
  std::string width_text;                              // header texts afterwards
  std::string height_text;
  std::int32_t width;  // the sheet afterwards
  std::int32_t height;
  std::vector<Point> points;
  std::uint64_t line = 0;  // the point line corbatch names, 0 for none
  // What corbatch says of its --bmp where the draw goes well but the bitmap cannot be written.
  std::string bitmap_message = {};
};

std::function<std::string(const TempFolder&)> File(std::string bytes) {
  return [bytes](const TempFolder& folder) { return folder.Write("in.cor", bytes); };
}

std::string Integer(const std::string& text) { return ConvertError(text).what(); }

const std::string kLine1TooLong = "Zeile 1 ist l\xE4nger als 1048576 Zeichen";
constexpr std::size_t k100MB = std::size_t{100} << 20;

const HostileCase kCases[] = {
    // Binary garbage: the first line is the width text and does not convert.
    {"binary garbage", File(std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\xFF\xFE", 18)),
     Integer("\x89PNG"), "\x89PNG", "\x1A", 3, 2, kEarlierPoints},
    // A NUL ends the message where the user sees it, as a C string does; the points before
    // the failing line are on the sheet (the one at (1, 1) now twice red).
    {"NUL bytes",
     File(std::string("3\n2\n1,1\n2\0,1\n", 13)),
     "'2",
     "3",
     "2",
     3,
     2,
     {{2, 0, kRed}, {0, 1, 2 * kRed}},
     4},
    {"UTF-8 byte-order mark",
     File("\xEF\xBB\xBF"
          "3\r\n2\r\n1,1\r\n"),
     Integer("\xEF\xBB\xBF"
             "3"),
     "\xEF\xBB\xBF"
     "3",
     "2", 3, 2, kEarlierPoints},
    {"lines ending in CR alone", File("4\r3\r1,1\r2,2\r"), Integer("431,12,2"), "431,12,2", "", 3,
     2, kEarlierPoints},
    // Ctrl-Z at the start of a line ends the data; inside a line it is a character.
    {"Ctrl-Z ends the data",
     File("3\r\n2\r\n2,1\r\n\x1A"
          "3,1\r\ngarbage\0"),
     "",
     "3",
     "2",
     3,
     2,
     {{2, 0, kRed}, {0, 1, kRed}, {1, 1, kRed}}},
    {"Ctrl-Z inside a line",
     File("3\n2\n2,\x1A"
          "1\n"),
     Integer("\x1A"
             "1"),
     "3", "2", 3, 2, kEarlierPoints, 3},
    {"header of 0 x 0", File("0\n0\n1,1\n"), "", "0", "0", 0, 0, {}},
    {"header of -1", File("-1\n2\n1,1\n"),
     "Ung\xFCltige Bildgr\xF6\xDF"
     "e -1 x 2",
     "-1", "2", 3, 2, kEarlierPoints},
    // The largest grid draws; its bitmap cannot be written, so corbatch writes neither file.
    {"header of 2147483647 x 2147483647",
     File("2147483647\n2147483647\n1,1\n"),
     "",
     "2147483647",
     "2147483647",
     2147483647,
     2147483647,
     {{2, 0, kRed}, {0, 1, kRed}, {0, 2147483646, kRed}},
     0,
     "Das Bild ist mit 2147483647 x 2147483647 Pixeln zu gro\xDF f\xFCr eine Bitmap-Datei "
     "(h\xF6"
     "chstens 4294967295 Bytes)"},
    // Nothing of the line is kept: the header texts stay those of the earlier drawing.
    {"a single line of 100 MB",
     [](const TempFolder& folder) { return WriteLongLine(folder, "", k100MB, '7'); }, kLine1TooLong,
     "3", "2", 3, 2, kEarlierPoints},
    {"a point line of 100 MB",
     [](const TempFolder& folder) { return WriteLongLine(folder, "4\n2\n1,2\n", k100MB, ','); },
     "Zeile 4 ist l\xE4nger als 1048576 Zeichen",
     "4",
     "2",
     4,
     2,
     {{0, 0, kRed}, {2, 0, kRed}, {0, 1, kRed}}},
    // Holding the endless line would exhaust memory; the limit ends it after 1 MiB.
    {"a file that never ends", [](const TempFolder&) { return std::string("/dev/zero"); },
     kLine1TooLong, "3", "2", 3, 2, kEarlierPoints},
    {"a folder given as the file", [](const TempFolder& folder) { return folder.Path(); },
     "Dateizugriff verweigert", "3", "2", 3, 2, kEarlierPoints},
    {"a file deleted after it was chosen",
     [](const TempFolder& folder) {
       const std::string path = folder.Write("chosen.cor", kEarlierFile);
       std::remove(path.c_str());
       return path;
     },
     "Datei nicht gefunden", "3", "2", 3, 2, kEarlierPoints},
    {"a file whose folder was deleted after it was chosen",
     [](const TempFolder& folder) {
       std::filesystem::create_directory(folder.Path("gone"));
       const std::string path = folder.Write("gone/chosen.cor", kEarlierFile);
       std::filesystem::remove_all(folder.Path("gone"));
       return path;
     },
     "Ung\xFCltiger Dateiname", "3", "2", 3, 2, kEarlierPoints},
};

TEST(HostileInput, ClearMessageAndNothingChangedBeyondTheFailingStep) {
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    Sheet sheet;
    HeaderTexts view;
    DrawCoordFile(folder.Write("earlier.cor", kEarlierFile), sheet, kRed, view);
    ASSERT_EQ(SheetPoints(sheet), InColumnOrder(kEarlierPoints));

    const std::string path = c.make(folder);
    std::string message;
    try {
      DrawCoordFile(path, sheet, kRed, view);
    } catch (const Error& e) {
      message = e.what();
    }
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(view.width_text, c.width_text);
    EXPECT_EQ(view.height_text, c.height_text);
    EXPECT_EQ(sheet.Width(), c.width);
    EXPECT_EQ(sheet.Height(), c.height);
    EXPECT_EQ(SheetPoints(sheet), InColumnOrder(c.points));
  }
}

// corbatch shows the same message, in UTF-8 and with the period the window's error box adds,
// after the input's name (and the point line's number), and writes no output file.
TEST(HostileInput, CorbatchShowsTheMessageAndWritesNothing) {
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = c.make(folder);
    const std::vector<std::string> names_before = folder.Names();
    std::ostringstream out, err;
    const std::vector<std::string> args = {path, "--cor", folder.Path("out.cor"), "--bmp",
                                           folder.Path("out.bmp")};
    const int code = BatchMain(args, out, err);
    const std::string& message = c.bitmap_message.empty() ? c.message : c.bitmap_message;
    if (message.empty()) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(err.str(), "");
      continue;
    }
    EXPECT_EQ(code, 1);
    const std::string where = !c.bitmap_message.empty() ? folder.Path("out.bmp")
                              : c.line == 0             ? path
                                                        : path + ":" + std::to_string(c.line);
    EXPECT_EQ(err.str(), "corbatch: " + ForTerminal(where) + ": " +
                             ForTerminal(Cp1252ToUtf8(ShownMessage(message))) + "\n");
    EXPECT_EQ(folder.Names(), names_before);
  }
}

// What the user reads for the odd bytes above: they are shown as Windows-1252 characters.
TEST(HostileInput, OddBytesAreShownAsWindowsCharacters) {
  const struct {
    std::string message;
    std::string shown;
  } kShown[] = {
      {Integer("\x89PNG"), "'\xE2\x80\xB0PNG' ist kein g\xC3\xBCltiger Integerwert."},
      {Integer("\xEF\xBB\xBF"
               "3"),
       "'\xC3\xAF\xC2\xBB\xC2\xBF"
       "3' ist kein g\xC3\xBCltiger Integerwert."},
      {"'2", "'2."},
  };
  for (const auto& row : kShown) {
    EXPECT_EQ(Cp1252ToUtf8(ShownMessage(row.message)), row.shown) << row.shown;
  }
}

// Root reads every file whatever its permissions, so the refusal is shown by a process
// without root's rights (as root the test gives them up; otherwise it runs as it is).
TEST(HostileInput, FileWithoutReadPermission) {
  TempFolder folder;
  chmod(folder.Path().c_str(), 0755);
  const std::string path = folder.Write("secret.cor", kEarlierFile);
  chmod(path.c_str(), 0200);
  const std::string result = testing::AsUnprivileged([&] {
    Sheet sheet;
    HeaderTexts view;
    view.width_text = "before";
    try {
      DrawCoordFile(path, sheet, kRed, view);
    } catch (const Error& e) {
      const bool unchanged = view.width_text == "before" && sheet == Sheet();
      return std::string(e.what()) + (unchanged ? "" : ", and something changed");
    }
    return std::string("drawn");
  });
  EXPECT_EQ(result, "Dateizugriff verweigert");
}

}  // namespace
}  // namespace corview
