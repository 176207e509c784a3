#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "coords/Draw.h"
#include "core/Errors.h"
#include "tests/support/SheetPoints.h"
#include "tests/support/TempFolder.h"

namespace corview {
namespace {

using testing::TempFolder;

// Writes down what drawing does beside the sheet, in order.
class RecordingView : public DrawView {
 public:
  void SetWidthText(const std::string& text) override { Add("width '" + text + "'"); }
  void SetHeightText(const std::string& text) override { Add("height '" + text + "'"); }
  void ResetView() override { Add("reset"); }
  void SetImageWidth(std::int32_t width) override { Add("image width " + std::to_string(width)); }
  void SetImageHeight(std::int32_t height) override {
    Add("image height " + std::to_string(height));
  }
  void ScrollToBottom() override { Add("bottom"); }

  std::string events;

 private:
  void Add(const std::string& event) { events += events.empty() ? event : " | " + event; }
};

using Pixel = testing::SheetPoint;
using Pixels = std::vector<Pixel>;
using testing::InColumnOrder;
using testing::SheetPoints;

// Draws and returns the error message, or "" when it went through.
std::string Draw(const std::string& path, Sheet& sheet, Colour colour, RecordingView& view) {
  try {
    DrawCoordFile(path, sheet, colour, view);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

const char kAllSteps53[] =
    "width '5' | height '3' | reset | image width 5 | image height 3 | bottom";

struct DrawCase {
  const char* name;
  std::string bytes;
  std::string events;
  std::string error;  // empty: the draw goes through
  std::int32_t width;
  std::int32_t height;
  Pixels pixels;  // every pixel that is not white afterwards
};

const DrawCase kDrawCases[] = {
    // The worked example and its line-end variants.
    {"example",
     "5\r\n3\r\n1,1\r\n5,3\r\n2,2",
     kAllSteps53,
     "",
     5,
     3,
     {{4, 0, kRed}, {1, 1, kRed}, {0, 2, kRed}}},
    {"LF only",
     "5\n3\n1,1\n5,3\n2,2\n",
     kAllSteps53,
     "",
     5,
     3,
     {{4, 0, kRed}, {1, 1, kRed}, {0, 2, kRed}}},
    {"last line with CR LF", "5\r\n3\r\n1,1\r\n", kAllSteps53, "", 5, 3, {{0, 2, kRed}}},
    {"Ctrl-Z ends the data",
     "5\r\n3\r\n1,1\r\n\x1A"
     "2,2\r\nnot read\r\n",
     kAllSteps53,
     "",
     5,
     3,
     {{0, 2, kRed}}},
    {"blanks and zeros in the header",
     "  0005\r\n3\r\n5,1",
     "width '  0005' | height '3' | reset | image width 5 | image height 3 | bottom",
     "",
     5,
     3,
     {{4, 2, kRed}}},
    // How point lines split and convert.
    {"leading blanks", "5\r\n3\r\n  2, 3", kAllSteps53, "", 5, 3, {{1, 0, kRed}}},
    {"further commas are left out",
     "5\r\n50\r\n3,4,5",
     "width '5' | height '50' | reset | image width 5 | image height 50 | bottom",
     "",
     5,
     50,
     {{2, 5, kRed}}},
    {"double comma", "5\r\n3\r\n3,,2", kAllSteps53, "", 5, 3, {{2, 1, kRed}}},
    {"hexadecimal",
     "$10\r\n$10\r\n$A,0x0B",
     "width '$10' | height '$10' | reset | image width 16 | image height 16 | bottom",
     "",
     16,
     16,
     {{9, 5, kRed}}},
    {"points outside change nothing",
     "5\r\n3\r\n0,1\r\n6,1\r\n1,0\r\n1,4\r\n-2,+3\r\n2147483647,-2147483648\r\n-2147483648,"
     "2147483647\r\n3,2",
     kAllSteps53,
     "",
     5,
     3,
     {{2, 1, kRed}}},
    // Point lines that fail: everything before stays.
    {"empty line after the last point",
     "5\r\n3\r\n1,1\r\n\r\n",
     kAllSteps53,
     "'' ist kein g\xFCltiger Integerwert",
     5,
     3,
     {{0, 2, kRed}}},
    {"header only", "5\r\n3\r\n", kAllSteps53, "'' ist kein g\xFCltiger Integerwert", 5, 3, {}},
    {"trailing blank",
     "5\r\n3\r\n1,1\r\n3 ,2",
     kAllSteps53,
     "'3 ' ist kein g\xFCltiger Integerwert",
     5,
     3,
     {{0, 2, kRed}}},
    {"no comma", "5\r\n3\r\n5", kAllSteps53, "'' ist kein g\xFCltiger Integerwert", 5, 3, {}},
    {"no x", "5\r\n3\r\n,5", kAllSteps53, "'' ist kein g\xFCltiger Integerwert", 5, 3, {}},
    {"y converts before x",
     "5\r\n3\r\na,b",
     kAllSteps53,
     "'b' ist kein g\xFCltiger Integerwert",
     5,
     3,
     {}},
    {"y without its commas in the message",
     "5\r\n3\r\n1,2,x",
     kAllSteps53,
     "'2x' ist kein g\xFCltiger Integerwert",
     5,
     3,
     {}},
    {"tab is no blank",
     "5\r\n3\r\n\t1,1",
     kAllSteps53,
     "'\t1' ist kein g\xFCltiger Integerwert",
     5,
     3,
     {}},
    // Headers that fail.
    {"width not a number",
     "abc\r\n3\r\n1,1",
     "width 'abc' | height '3' | reset",
     "'abc' ist kein g\xFCltiger Integerwert",
     1,
     1,
     {}},
    {"height not a number",
     "5\r\n3x\r\n1,1",
     "width '5' | height '3x' | reset | image width 5",
     "'3x' ist kein g\xFCltiger Integerwert",
     1,
     1,
     {}},
    {"empty file",
     "",
     "width '' | height '' | reset",
     "'' ist kein g\xFCltiger Integerwert",
     1,
     1,
     {}},
    {"CR-only line ends",
     "5\r3\r1,1\r2,2\r",
     "width '531,12,2' | height '' | reset",
     "'531,12,2' ist kein g\xFCltiger Integerwert",
     1,
     1,
     {}},
    {"byte-order mark",
     "\xEF\xBB\xBF"
     "5\r\n3\r\n1,1",
     "width '\xEF\xBB\xBF"
     "5' | height '3' | reset",
     "'\xEF\xBB\xBF"
     "5' ist kein g\xFCltiger Integerwert",
     1,
     1,
     {}},
    // Sizes that cannot be a sheet are refused once the image has them; 0 is a size.
    {"negative width",
     "-1\r\n3\r\n1,1",
     "width '-1' | height '3' | reset | image width -1 | image height 3",
     "Ung\xFCltige Bildgr\xF6\xDF"
     "e -1 x 3",
     1,
     1,
     {}},
    // A grid larger than any buffer: the sheet holds its points only.
    {"ten billion pixels",
     "100000\r\n100000\r\n1,1\r\n100000,100000",
     "width '100000' | height '100000' | reset | image width 100000 | image height 100000 | "
     "bottom",
     "",
     100000,
     100000,
     {{99999, 0, kRed}, {0, 99999, kRed}}},
    {"zero size",
     "0\r\n0\r\n1,1",
     "width '0' | height '0' | reset | image width 0 | image height 0 | bottom",
     "",
     0,
     0,
     {}},
    {"zero height",
     "4\r\n0\r\n1,1",
     "width '4' | height '0' | reset | image width 4 | image height 0 | bottom",
     "",
     4,
     0,
     {}},
};

TEST(DrawCoordFile, FollowsTheStepsAndStopsAtTheFailingOne) {
  TempFolder folder;
  for (const auto& c : kDrawCases) {
    const std::string path = folder.Write("in.cor", c.bytes);
    Sheet sheet;
    RecordingView view;
    EXPECT_EQ(Draw(path, sheet, kRed, view), c.error) << c.name;
    EXPECT_EQ(view.events, c.events) << c.name;
    EXPECT_EQ(sheet.Width(), c.width) << c.name;
    EXPECT_EQ(sheet.Height(), c.height) << c.name;
    EXPECT_EQ(SheetPoints(sheet), InColumnOrder(c.pixels)) << c.name;
  }
}

TEST(DrawCoordFile, OpenFailuresChangeNothing) {
  TempFolder folder;
  const struct {
    const char* name;
    std::string path;
    const char* error;
  } kCases[] = {
      {"missing file", folder.Path("missing.cor"), "Datei nicht gefunden"},
      {"missing folder", folder.Path("missing/a.cor"), "Ung\xFCltiger Dateiname"},
      {"a folder", folder.Path(), "Dateizugriff verweigert"},
  };
  for (const auto& c : kCases) {
    Sheet sheet;
    RecordingView view;
    EXPECT_EQ(Draw(c.path, sheet, kRed, view), c.error) << c.name;
    EXPECT_EQ(view.events, "") << c.name;
    EXPECT_TRUE(sheet == Sheet()) << c.name;
  }
}

std::size_t OpenFiles() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

TEST(DrawCoordFile, FileIsClosedWhateverHappens) {
  TempFolder folder;
  const std::string kFiles[] = {"5\r\n3\r\n1,1", "5\r\n3\r\n1,1\r\n\r\n", "x\r\n3\r\n1,1",
                                "-5\r\n3\r\n1,1"};
  const std::size_t before = OpenFiles();
  for (const auto& bytes : kFiles) {
    Sheet sheet;
    RecordingView view;
    Draw(folder.Write("in.cor", bytes), sheet, kRed, view);
    EXPECT_EQ(OpenFiles(), before) << bytes;
  }
}

TEST(DrawCoordFile, SheetTooLargeForMemoryIsRefused) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the test allows";
#endif
  // 16000 x 16000 is a dense sheet of 768 MB; the child may have 512 MiB. The points are read
  // while the sheet is made: a bad line among them does not take the place of the sheet's
  // failure, which comes first. A few points would make the sheet sparse, so the sheet is held
  // dense as a fuller file would have it.
  TempFolder folder;
  const std::string kFiles[] = {"16000\r\n16000\r\n1,1",
                                "16000\r\n16000\r\n1,1\r\n2,2\r\nx,x\r\n3,3\r\n"};
  for (const std::string& bytes : kFiles) {
    const std::string path = folder.Write("in.cor", bytes);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit limit{std::size_t{512} << 20, std::size_t{512} << 20};
      setrlimit(RLIMIT_AS, &limit);
      Sheet sheet;
      sheet.ForceForm(SheetForm::kDense);
      RecordingView view;
      const std::string error = Draw(path, sheet, kRed, view);
      const bool refused =
          error == "Zu wenig Arbeitsspeicher f\xFCr ein Bild von 16000 x 16000 Pixeln" &&
          sheet == Sheet() && view.events.find("bottom") == std::string::npos;
      _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << bytes;
  }
}

TEST(DrawCoordFile, ColoursAddUpWherePointsMeet) {
  TempFolder folder;
  const struct {
    const char* name;
    Colour colour;
    int times;
    Colour expected;
  } kCases[] = {
      {"red twice", kRed, 2, 510},
      {"a third of white three times is white", 0x555555, 3, kWhite},
      {"and a fourth time the colour again", 0x555555, 4, 0x555555},
      {"white leaves white", kWhite, 1, kWhite},
      {"black on white", 0, 1, 0},
      {"black on black", 0, 3, 0},
      {"a sum beyond 24 bits keeps its low 24 bits", 0xFFFFFE, 2, 0xFFFFFC},
  };
  for (const auto& c : kCases) {
    std::string bytes = "2\r\n2\r\n";
    for (int i = 0; i < c.times; ++i) bytes += "2,1\r\n";
    Sheet sheet;
    RecordingView view;
    EXPECT_EQ(Draw(folder.Write("in.cor", bytes), sheet, c.colour, view), "") << c.name;
    EXPECT_EQ(sheet.Pixel(1, 1), c.expected) << c.name;
  }
}

TEST(DrawCoordFile, SecondFileDrawsOverTheFirst) {
  TempFolder folder;
  Sheet sheet;
  RecordingView view;
  // 4 x 4: the four corners in red.
  ASSERT_EQ(Draw(folder.Write("a.cor", "4\r\n4\r\n1,1\r\n4,1\r\n1,4\r\n4,4"), sheet, kRed, view),
            "");
  // 3 x 5 in blue: the top-left corner again (row 0 of the sheet), and a new point.
  ASSERT_EQ(Draw(folder.Write("b.cor", "3\r\n5\r\n1,5\r\n2,1"), sheet, 0xFF0000, view), "");
  // The red corners keep their sheet positions where they still fit: (0,0) sums, (0,3) stays;
  // the columns beyond 3 are gone.
  EXPECT_EQ(SheetPoints(sheet), InColumnOrder({{0, 0, 0xFF00FF}, {0, 3, kRed}, {1, 4, 0xFF0000}}));
}

TEST(DrawCoordFile, LinesWithBytesBehindThemFollowTheSameRules) {
  // A plain line with enough bytes behind it is recognised in the reader's buffer; every line
  // there must give the same point or message as the full rules. Each line is followed by four
  // points at (19, 0), which count only when the data goes on.
  const std::string behind = "20,20\r\n20,20\r\n20,20\r\n20,20\r\n";
  const Pixel four_behind = {19, 0, 4 * kRed};
  struct BufferedCase {
    const char* name;
    std::string line;
    std::string error;
    Pixels pixels;
  };
  const BufferedCase cases[] = {
      {"plain", "3,4\r\n", "", {four_behind, {2, 16, kRed}}},
      {"LF only", "3,4\n", "", {four_behind, {2, 16, kRed}}},
      {"CR inside the line is dropped", "1\r2,4\r\n", "", {four_behind, {11, 16, kRed}}},
      {"two CRs before the LF", "3,4\r\r\n", "", {four_behind, {2, 16, kRed}}},
      {"nine digits", "000000003,000000004\r\n", "", {four_behind, {2, 16, kRed}}},
      {"ten digits", "0000000003,0000000004\r\n", "", {four_behind, {2, 16, kRed}}},
      {"sign", "+3,4\r\n", "", {four_behind, {2, 16, kRed}}},
      {"further comma", "3,1,2\r\n", "", {four_behind, {2, 8, kRed}}},
      {"Ctrl-Z after the line ends the data", "3,4\r\n\x1A", "", {{2, 16, kRed}}},
      {"Ctrl-Z inside the line", "3,4\x1A\r\n", "'4\x1A' ist kein g\xFCltiger Integerwert", {}},
      {"beyond 32 bits", "3,10000000000\r\n", "'10000000000' ist kein g\xFCltiger Integerwert", {}},
      {"blank after x", "3 ,4\r\n", "'3 ' ist kein g\xFCltiger Integerwert", {}},
      {"empty line", "\r\n", "'' ist kein g\xFCltiger Integerwert", {}},
  };
  TempFolder folder;
  for (const BufferedCase& c : cases) {
    Sheet sheet;
    RecordingView view;
    const std::string path = folder.Write("in.cor", "20\r\n20\r\n" + c.line + behind);
    EXPECT_EQ(Draw(path, sheet, kRed, view), c.error) << c.name;
    EXPECT_EQ(SheetPoints(sheet), InColumnOrder(c.pixels)) << c.name;
  }
}

TEST(DrawCoordFile, SumsAndFailuresAcrossPlottingBlocks) {
  // Points are parsed on one thread and plotted on another, a block at a time: the sums on a
  // pixel follow the file's order however the lines fall into blocks, a failing line leaves
  // every point before it drawn and is named by its number, and Ctrl-Z ends the data wherever
  // it stands. Colour 1 makes each pixel count the lines that name it; the lines cycle over
  // three pixels. Blocks of 8192 points pass between the threads, at most 16 apart once the
  // sheet is made; a thread alone plots 1024 at a time.
  enum class After { kNothing, kBadLine, kCtrlZ };
  const struct {
    int lines;
    After after;
  } kCases[] = {
      {1, After::kNothing},         {1023, After::kNothing},
      {1024, After::kNothing},      {1025, After::kNothing},
      {8191, After::kNothing},      {8192, After::kNothing},
      {8193, After::kNothing},      {8192 * 17 + 5, After::kNothing},
      {1023, After::kBadLine},      {1024, After::kBadLine},
      {1025, After::kBadLine},      {2048, After::kBadLine},
      {8192, After::kBadLine},      {8193, After::kBadLine},
      {8192 * 16, After::kBadLine}, {8192 * 17 + 5, After::kBadLine},
      {8192, After::kCtrlZ},        {8192 * 17 + 5, After::kCtrlZ},
  };
  TempFolder folder;
  for (const auto& c : kCases) {
    std::string bytes = "3\r\n1\r\n";
    for (int i = 0; i < c.lines; ++i) bytes += std::to_string(i % 3 + 1) + ",1\r\n";
    if (c.after == After::kBadLine) bytes += "1,x\r\n2,1\r\n";
    if (c.after == After::kCtrlZ)
      bytes +=
          "\x1A"
          "1,1\r\n2,1\r\n";
    const std::string name = std::to_string(c.lines) + " lines, then " +
                             (c.after == After::kBadLine ? "a bad line"
                              : c.after == After::kCtrlZ ? "Ctrl-Z"
                                                         : "nothing");
    Sheet sheet;
    RecordingView view;
    std::string error;
    std::uint64_t line = 0;
    try {
      DrawCoordFile(folder.Write("in.cor", bytes), sheet, 1, view);
    } catch (const Error& e) {
      error = e.what();
      line = e.Line();
    }
    if (c.after == After::kBadLine) {
      EXPECT_EQ(error, "'x' ist kein g\xFCltiger Integerwert") << name;
      EXPECT_EQ(line, static_cast<std::uint64_t>(c.lines) + 3) << name;
    } else {
      EXPECT_EQ(error, "") << name;
    }
    for (int column = 0; column < 3; ++column) {
      const auto named = static_cast<Colour>((c.lines - column + 2) / 3);
      EXPECT_EQ(sheet.Pixel(column, 0), named == 0 ? kWhite : named) << name << ", " << column;
    }
  }
}

TEST(DrawCoordFile, LargeFilesDrawOverOneAnother) {
  // Each draw has plotted all its points before it returns, so the next one adds to them.
  TempFolder folder;
  std::string bytes = "3\r\n1\r\n";
  for (int i = 0; i < 50000; ++i) bytes += std::to_string(i % 3 + 1) + ",1\r\n";
  const std::string path = folder.Write("in.cor", bytes);
  Sheet sheet;
  RecordingView view;
  for (int times = 1; times <= 3; ++times) {
    ASSERT_EQ(Draw(path, sheet, 1, view), "") << times;
    EXPECT_EQ(sheet.Pixel(0, 0), static_cast<Colour>(16667 * times)) << times;
    EXPECT_EQ(sheet.Pixel(1, 0), static_cast<Colour>(16667 * times)) << times;
    EXPECT_EQ(sheet.Pixel(2, 0), static_cast<Colour>(16666 * times)) << times;
  }
}

TEST(DrawCoordFile, ManyPointsAcrossReadBlocks) {
  // Enough lines to cross several read blocks; every point lands once.
  TempFolder folder;
  std::string bytes = "300\r\n300\r\n";
  for (int x = 1; x <= 300; ++x) {
    for (int y = 1; y <= 300; ++y) {
      if ((x + y) % 3 == 0) bytes += std::to_string(x) + "," + std::to_string(y) + "\r\n";
    }
  }
  while (bytes.size() < 3 * 1024 * 1024) bytes += "0,0\r\n";
  Sheet sheet;
  RecordingView view;
  ASSERT_EQ(Draw(folder.Write("in.cor", bytes), sheet, kRed, view), "");
  for (int x = 1; x <= 300; ++x) {
    for (int y = 1; y <= 300; ++y) {
      ASSERT_EQ(sheet.Pixel(x - 1, 300 - y), (x + y) % 3 == 0 ? kRed : kWhite) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace corview
