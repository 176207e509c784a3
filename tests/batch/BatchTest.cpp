/*
 * Checks the batch program by calling BatchMain inside the test process and comparing its exit
 * code, its two text streams and the bytes of the files it writes. Exit code 0 stands for success,
 * 1 for an input, filter or output that failed and 2 for a usage error. Several tests also list
 * their TempFolder at the end, so that a leftover file fails them too. ParseColour, ParseBatchArgs
 * and ForTerminal are tested directly as well. Where the real standard output matters, a forked
 * child runs BatchMain, because descriptor 1 belongs to the whole process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "batch/Batch.h"
#include "batch/BatchOptions.h"
#include "tests/support/TempFolder.h"

namespace corview {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using Args = std::vector<std::string>;
using Names = std::vector<std::string>;

struct Outcome {
  int exit_code;
  std::string out;
  std::string err;
};

// The streams catch messages and help. Coordinates sent to "-" do not arrive here, as they go to
// descriptor 1.
Outcome RunCorbatch(const Args& args) {
  std::ostringstream out, err;
  const int code = BatchMain(args, out, err);
  return {code, out.str(), err.str()};
}

// A 24-bit bitmap of a small sheet given as text rows, top row first: '.' white, 'r' red,
// 'g' green, 'b' blue; resolution 0 (a resized sheet).
std::string Bitmap(const std::vector<std::string>& rows) {
  // The first row sets the width, so there must be at least one row and all must be equally long.
  const std::uint32_t width = static_cast<std::uint32_t>(rows[0].size());
  const std::uint32_t height = static_cast<std::uint32_t>(rows.size());
  // Rows are padded to a multiple of 4 bytes: 5 pixels are 120 bits, (120 + 31) / 32 = 4 words, so
  // 16 bytes with 1 of padding.
  const std::uint32_t row_size = (width * 24 + 31) / 32 * 4;
  // Bitmap headers store numbers with the lowest byte first, whatever the machine's own order is.
  const auto u32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  // The pixels start after 14 + 40 = 54 header bytes. The field with 1 plane and 24 bits needs its
  // length given, since the literal would otherwise end at its first zero byte. A 5 x 3 sheet
  // makes a file of 54 + 48 = 102 bytes.
  std::string bytes = "BM" + u32(54 + row_size * height) + u32(0) + u32(54) + u32(40) + u32(width) +
                      u32(height) + std::string("\x01\0\x18\0", 4) + u32(0) +
                      u32(row_size * height) + u32(0) + u32(0) + u32(0) + u32(0);
  // A positive height means that the bottom row is stored first, so the text rows are walked
  // backwards.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    for (const char pixel : *row) {
      // Each pixel is stored as blue, green, red, which puts the 0xFF of a red one last.
      bytes += pixel == 'r'   ? std::string("\0\0\xFF", 3)
               : pixel == 'g' ? std::string("\0\xFF\0", 3)
               : pixel == 'b' ? std::string("\xFF\0\0", 3)
                              : std::string("\xFF\xFF\xFF");
    }
    bytes += std::string(row_size - width * 3, '\0');
  }
  return bytes;
}

TEST(Corbatch, DrawsAndWritesByteExactFiles) {
  TempFolder folder;
  const std::string in = folder.Write("in.cor", "5\r\n3\r\n1,1\r\n5,3\r\n2,2");
  const Outcome outcome =
      RunCorbatch({in, "--cor", folder.Path("out.cor"), "--bmp", folder.Path("out.bmp")});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.err, "");
  // The points come out ordered by column, not as they were read: 5,3 was read before 2,2 and is
  // written after it.
  EXPECT_EQ(ReadFile(folder.Path("out.cor")), "5\r\n3\r\n1,1\r\n2,2\r\n5,3\r\n");
  EXPECT_EQ(ReadFile(folder.Path("out.bmp")), Bitmap({"....r", ".r...", "r...."}));
}

TEST(Corbatch, DrawsFilesOverEachOtherInTheirColours) {
  TempFolder folder;
  const std::string a = folder.Write("a.cor", "3\r\n2\r\n1,1\r\n3,2");
  // " 3" and "02" convert to the same 3 x 2 size as the other headers, but differ as text, which
  // shows whose header is written.
  const std::string b = folder.Write("b.cor", " 3\r\n02\r\n2,2");
  const std::string c = folder.Write("c.cor", "3\r\n2\r\n2,1");
  const Outcome outcome =
      RunCorbatch({a, "--colour", "#0000FF", b, c, "--colour", "65280", b, "--cor",
                   folder.Path("out.cor"), "--bmp", folder.Path("out.bmp")});
  ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
  // The last file's header texts as read; every point of every file.
  EXPECT_EQ(ReadFile(folder.Path("out.cor")), " 3\r\n02\r\n1,1\r\n2,2\r\n2,1\r\n3,2\r\n");
  // (2,2) got blue and then green: the sum 0xFFFF00 is cyan, blue 0xFF and green 0xFF.
  std::string expected = Bitmap({".br", "rb."});
  // Skips the header, the bottom row (3 pixels are 9 bytes, padded to 12) and one pixel of the top
  // row, which is where (2,2) is stored.
  expected.replace(54 + 12 + 3, 3, std::string("\xFF\xFF\0", 3));
  EXPECT_EQ(ReadFile(folder.Path("out.bmp")), expected);
}

TEST(Corbatch, FailureWritesNothingAndShowsTheWindowsMessage) {
  TempFolder folder;
  const std::string good = folder.Write("good.cor", "2\r\n2\r\n1,1");
  const std::string old_cor = folder.Write("out.cor", "old coordinates");
  const std::string old_bmp = folder.Write("out.bmp", "old picture");
  const struct {
    const char* name;
    Args args;
    std::string err;
  } kCases[] = {
      {"missing file",
       {good, folder.Path("missing.cor")},
       "corbatch: " + folder.Path("missing.cor") + ": Datei nicht gefunden.\n"},
      {"missing folder",
       {folder.Path("none/a.cor")},
       "corbatch: " + folder.Path("none/a.cor") + ": Ung\xC3\xBCltiger Dateiname.\n"},
      {"a folder", {folder.Path()}, "corbatch: " + folder.Path() + ": Dateizugriff verweigert.\n"},
      {"header only",
       {good, folder.Write("h.cor", "2\r\n2\r\n")},
       "corbatch: " + folder.Path("h.cor") + ":3: '' ist kein g\xC3\xBCltiger Integerwert.\n"},
      {"file bytes shown as Windows-1252",
       {folder.Write("ae.cor", "\xE4\x80\r\n2\r\n1,1")},
       "corbatch: " + folder.Path("ae.cor") +
           ": '\xC3\xA4\xE2\x82\xAC' ist kein g\xC3\xBCltiger Integerwert.\n"},
      {"a size no sheet can have",
       {folder.Write("neg.cor", "2\r\n-2\r\n1,1")},
       "corbatch: " + folder.Path("neg.cor") +
           ": Ung\xC3\xBCltige Bildgr\xC3\xB6\xC3\x9F"
           "e 2 x -2.\n"},
      {"bitmap cannot be created",
       {good, "--bmp", folder.Path("none/x.bmp")},
       "corbatch: " + folder.Path("none/x.bmp") + ": Datei " + folder.Path("none/x.bmp") +
           " kann nicht erstellt werden.\n"},
      {"bitmap write fails",
       {good, "--bmp", "/dev/full"},
       "corbatch: /dev/full: Stream-Schreibfehler.\n"},
      {"coordinate file fails",
       {good, "--cor", "/dev/full"},
       "corbatch: /dev/full: E/A-Fehler 112.\n"},
  };
  for (const auto& c : kCases) {
    Args args = c.args;
    // Adds the output a row does not name, pointing it at an existing old file. A failure on one
    // output can then be seen to leave the other file alone too.
    for (const char* kind : {"--cor", "--bmp"}) {
      const bool given = std::find(args.begin(), args.end(), kind) != args.end();
      if (!given)
        args.insert(args.end(),
                    {kind, folder.Path(kind == std::string("--cor") ? "out.cor" : "out.bmp")});
    }
    const Outcome outcome = RunCorbatch(args);
    EXPECT_EQ(outcome.exit_code, 1) << c.name;
    EXPECT_EQ(outcome.err, c.err) << c.name;
    EXPECT_EQ(ReadFile(old_cor), "old coordinates") << c.name;
    EXPECT_EQ(ReadFile(old_bmp), "old picture") << c.name;
  }
  // Neither an unfinished output nor a temporary file may be left beside the inputs.
  EXPECT_EQ(folder.Names(),
            (Names{"ae.cor", "good.cor", "h.cor", "neg.cor", "out.bmp", "out.cor"}));
}

TEST(Corbatch, FullDiskLeavesBothOldFiles) {
  testing::SmallDisk disk(64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  TempFolder folder;
  const std::string in = folder.Write("in.cor", "300\r\n300\r\n1,1");
  const std::string cor = disk.Folder().Write("out.cor", "old coordinates");
  const std::string bmp = disk.Folder().Write("out.bmp", "old picture");
  // A row of 300 pixels is 900 bytes, so the bitmap has 270054 bytes against a disk of 65536. The
  // coordinate file would fit on its own.
  const Outcome outcome = RunCorbatch({in, "--cor", cor, "--bmp", bmp});  // the bitmap needs 270 kB
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.err, "corbatch: " + bmp + ": Stream-Schreibfehler.\n");
  // The coordinates could be written, yet the old file must stay: neither output is replaced
  // unless both succeed.
  EXPECT_EQ(ReadFile(cor), "old coordinates");
  EXPECT_EQ(ReadFile(bmp), "old picture");
  EXPECT_EQ(disk.Folder().Names(), (Names{"out.bmp", "out.cor"}));
}

TEST(Corbatch, DrawingAloneChecksTheFiles) {
  TempFolder folder;
  const std::string in = folder.Write("in.cor", "5\r\n3\r\n1,1");
  EXPECT_EQ(RunCorbatch({in}).exit_code, 0);
  // The semicolon leaves the point line without its comma. The run must fail although no output
  // was asked for.
  EXPECT_EQ(RunCorbatch({folder.Write("bad.cor", "5\r\n3\r\n1;1")}).exit_code, 1);
  EXPECT_EQ(folder.Names(), (Names{"bad.cor", "in.cor"}));
}

TEST(Corbatch, FiltersAfterAllDrawsAsTheWindowDoes) {
  TempFolder folder;
  // A line of three and a line of two; and a jittered line that only the tolerant mode keeps.
  const std::string lines = folder.Write("lines.cor", "8\r\n5\r\n1,1\r\n2,2\r\n3,3\r\n6,1\r\n7,2");
  // The third point is one column off: a rising line through (1,2) and (2,3) would go on at (3,4),
  // not (4,4).
  const std::string jitter = folder.Write("jitter.cor", "6\r\n5\r\n1,2\r\n2,3\r\n4,4");
  // The same lines falling, as the reverse strand of a dot plot draws them.
  const std::string falling =
      folder.Write("falling.cor", "8\r\n5\r\n1,3\r\n2,2\r\n3,1\r\n6,5\r\n7,4\r\n6,1");
  // A line survives when it has at least N points, each one step right and one up from the last,
  // or one down with --falling. N=3 therefore keeps 1,1 to 3,3 and drops the pair 6,1 and 7,2. The
  // single point 6,1 in the falling file goes at N=2 even in tolerant mode. "$2" is hexadecimal
  // for 2.
  const struct {
    const char* name;
    Args args;
    std::string cor;
  } kCases[] = {
      {"strict N=3", {lines, "--filter", "3"}, "8\r\n5\r\n1,1\r\n2,2\r\n3,3\r\n"},
      {"N=1 keeps all", {lines, "--filter", "1"}, "8\r\n5\r\n1,1\r\n2,2\r\n3,3\r\n6,1\r\n7,2\r\n"},
      {"hex N", {lines, "--filter", "$2"}, "8\r\n5\r\n1,1\r\n2,2\r\n3,3\r\n6,1\r\n7,2\r\n"},
      {"strict erases a jitter", {jitter, "--filter", "3"}, "6\r\n5\r\n"},
      {"tolerant keeps it",
       {jitter, "--filter", "3", "--tolerant"},
       "6\r\n5\r\n1,2\r\n2,3\r\n4,4\r\n"},
      {"falling N=3", {falling, "--filter", "3", "--falling"}, "8\r\n5\r\n1,3\r\n2,2\r\n3,1\r\n"},
      {"falling N=2 tolerant",
       {falling, "--filter", "2", "--tolerant", "--falling"},
       "8\r\n5\r\n1,3\r\n2,2\r\n3,1\r\n6,5\r\n7,4\r\n"},
      {"rising erases falling lines", {falling, "--filter", "2"}, "8\r\n5\r\n"},
      {"falling erases rising lines", {lines, "--filter", "2", "--falling"}, "8\r\n5\r\n"},
  };
  for (const auto& c : kCases) {
    Args args = c.args;
    args.insert(args.end(), {"--cor", folder.Path("out.cor")});
    const Outcome outcome = RunCorbatch(args);
    EXPECT_EQ(outcome.exit_code, 0) << c.name << ": " << outcome.err;
    EXPECT_EQ(ReadFile(folder.Path("out.cor")), c.cor) << c.name;
  }
}

TEST(Corbatch, FilterLengthIsConvertedOnlyWhenThereIsAPoint) {
  TempFolder folder;
  const std::string points = folder.Write("points.cor", "3\r\n3\r\n1,1");
  const std::string outside = folder.Write("outside.cor", "3\r\n3\r\n9,9");
  // A blank after the number makes it invalid, while one before it is accepted, as the header " 3"
  // of another test shows.
  const Outcome bad = RunCorbatch({points, "--filter", "5 ", "--cor", folder.Path("out.cor")});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.err, "corbatch: '5 ' ist kein g\xC3\xBCltiger Integerwert.\n");
  EXPECT_EQ(folder.Names(), (Names{"outside.cor", "points.cor"}));
  // The point 9,9 lies outside the 3 x 3 sheet and is left out without an error. The sheet stays
  // empty, "abc" is never converted and the run succeeds.
  EXPECT_EQ(RunCorbatch({outside, "--filter", "abc", "--cor", folder.Path("out.cor")}).exit_code,
            0);
  EXPECT_EQ(ReadFile(folder.Path("out.cor")), "3\r\n3\r\n");
}

TEST(Corbatch, UsageErrorsExitWithTwo) {
  // 16777216 is one more than the largest colour, 0xFFFFFF. A colour after the last file is
  // refused because it would apply to nothing, and --tolerant or --falling without --filter for
  // the same reason.
  const Args kCases[] = {
      {},
      {"--colour"},
      {"--colour", "red", "a.cor"},
      {"--colour", "16777216", "a.cor"},
      {"a.cor", "--colour", "5"},
      {"--bogus", "a.cor"},
      {"a.cor", "--cor"},
      {"a.cor", "--cor", ""},
      {"a.cor", "--cor", "x", "--cor", "y"},
      {"a.cor", "--cor", "same", "--bmp", "same"},
      {""},
      {"a.cor", "--filter"},
      {"a.cor", "--filter", "3", "--filter", "4"},
      {"a.cor", "--tolerant"},
      {"a.cor", "--falling"},
      // A value apart from its option never starts with "--": the value was forgotten.
      {"a.cor", "--cor", "--bmp", "x.bmp"},
      {"a.cor", "--bmp", "--cor", "x.cor"},
      {"a.cor", "--filter", "--tolerant"},
      {"--colour", "--", "a.cor"},
      {"a.cor", "--tolerant=yes", "--filter", "3"},
      {"a.cor", "--cor=x", "--cor=y"},
  };
  for (const Args& args : kCases) {
    const Outcome outcome = RunCorbatch(args);
    std::string joined;
    // The brackets keep empty arguments visible in a failure message: {"a.cor", "--cor", ""} shows
    // as [a.cor][--cor][].
    for (const auto& a : args) joined += "[" + a + "]";
    EXPECT_EQ(outcome.exit_code, 2) << joined;
    EXPECT_NE(outcome.err.find("usage: corbatch"), std::string::npos) << joined;
  }
  // Help that was asked for goes to the output stream with code 0, whereas the usage text after a
  // mistake goes to the error stream.
  const Outcome help = RunCorbatch({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out, kBatchUsage);
}

TEST(ParseColour, DecimalOrRgb) {
  // A Colour holds red in its lowest byte and blue in its third, the reverse of the #RRGGBB text:
  // "#123456" becomes 0x563412. A decimal number is taken as the Colour value itself, so "255" is
  // red.
  const struct {
    const char* text;
    bool ok;
    Colour colour;
  } kCases[] = {
      {"255", true, 0x0000FF},
      {"0", true, 0},
      {"16777215", true, kWhite},
      {"#FF0000", true, 0x0000FF},
      {"#00ff00", true, 0x00FF00},
      {"#0000FF", true, 0xFF0000},
      {"#123456", true, 0x563412},
      {"16777216", false, 0},
      {"-1", false, 0},
      {"+5", false, 0},
      {"0x10", false, 0},
      {"", false, 0},
      {"#12345", false, 0},
      {"#1234567", false, 0},
      {"#GGGGGG", false, 0},
      {"12 ", false, 0},
  };
  for (const auto& c : kCases) {
    // A start value that no row expects, so a successful call that stores nothing is noticed.
    // After a refusal the value is not checked.
    Colour colour = 12345;
    EXPECT_EQ(ParseColour(c.text, colour), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(colour, c.colour) << c.text;
    }
  }
}

TEST(ParseBatchArgs, ColourHoldsUntilChanged) {
  // File "a" comes before the first colour option and gets the default red. "--" ends the options,
  // which makes "--d" a file name.
  const BatchOptions options =
      ParseBatchArgs(Args{"a", "--colour", "0", "b", "c", "--color", "#0000FF", "--", "--d"});
  ASSERT_EQ(options.sources.size(), 4u);
  EXPECT_EQ(options.sources[0].colour, kRed);
  EXPECT_EQ(options.sources[1].colour, 0u);
  EXPECT_EQ(options.sources[2].colour, 0u);
  EXPECT_EQ(options.sources[3].colour, 0xFF0000u);
  EXPECT_EQ(options.sources[3].file_name, "--d");
}

TEST(ParseBatchArgs, AttachedValuesMayStartWithDashes) {
  // The option ends at its first "=", so "--bmp=x=y.bmp" gives the name "x=y.bmp". The filter
  // length stays text at this stage; "-3" is not judged here.
  const BatchOptions options = ParseBatchArgs(
      Args{"a", "--cor=--b.cor", "--bmp=x=y.bmp", "--filter=-3", "--colour=#0000FF", "--", "--c"});
  EXPECT_EQ(options.cor_out, "--b.cor");
  EXPECT_EQ(options.bmp_out, "x=y.bmp");
  EXPECT_EQ(options.filter_length, "-3");
  ASSERT_EQ(options.sources.size(), 2u);
  EXPECT_EQ(options.sources[1].file_name, "--c");
  EXPECT_EQ(options.sources[1].colour, 0xFF0000u);
  // A lone "-" is a value (standard output), not an option.
  EXPECT_EQ(ParseBatchArgs(Args{"a", "--cor", "-"}).cor_out, "-");
}

// Runs `body` with the current folder changed to `folder`, and changes back.
template <class Body>
void InFolder(const std::string& folder, Body&& body) {
  // The current folder belongs to the whole process, so later tests would run in the wrong place
  // if it were not restored.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  body();
  std::filesystem::current_path(before);
}

TEST(Corbatch, OutputsThatAreOneFileAreAUsageError) {
  TempFolder folder;
  folder.Write("x", "old");
  // Comparing the names as text is not enough. The hard link has a path of its own and is the same
  // file only by its identity on disk, while "new" does not exist yet and can be recognised only
  // by its resolved path.
  const struct {
    const char* name;
    const char* cor;
    const char* bmp;
  } kCases[] = {
      {"./x and x", "./x", "x"},
      {"through a folder and back", "sub/../x", "x"},
      {"a link and its file", "link", "x"},
      {"a hard link", "hard", "x"},
      {"a new file under two names", "./new", "new"},
      {"standard output twice", "-", "/dev/stdout"},
  };
  // The names in the table are relative, so they mean the files of this test only while its folder
  // is the current one.
  InFolder(folder.Path(), [&] {
    // "sub/../x" can be resolved only if "sub" exists.
    std::filesystem::create_directory("sub");
    std::filesystem::create_symlink("x", "link");
    std::filesystem::create_hard_link("x", "hard");
    const std::string in = folder.Write("in.cor", "2\n2\n1,1\n");
    for (const auto& c : kCases) {
      const Outcome outcome = RunCorbatch({in, "--cor", c.cor, "--bmp", c.bmp});
      EXPECT_EQ(outcome.exit_code, 2) << c.name;
      EXPECT_NE(outcome.err.find("--cor and --bmp name the same file"), std::string::npos)
          << c.name;
    }
    EXPECT_EQ(ReadFile("x"), "old");
    // "new" is missing from the list: the clash is found before an output is created.
    EXPECT_EQ(folder.Names(), (Names{"hard", "in.cor", "link", "sub", "x"}));
  });
}

// With several inputs the message says which one failed, and for a point line which line; the
// message itself is the window's.
TEST(Corbatch, ErrorsNameTheInputAndTheLine) {
  TempFolder folder;
  const std::string a = folder.Write("a.cor", "2\n2\n1,1\n");
  const std::string b = folder.Write("b.cor", "2\n2\n1,1\n2,2\n2,x\n1,2\n");
  const std::string c = folder.Write("c.cor", "2\nzwei\n1,1\n");
  const struct {
    const char* name;
    Args args;
    std::string err;
  } kCases[] = {
      {"a point line of the second input",
       {a, b},
       "corbatch: " + b + ":5: 'x' ist kein g\xC3\xBCltiger Integerwert.\n"},
      {"a header line: no line number",
       {a, c},
       "corbatch: " + c + ": 'zwei' ist kein g\xC3\xBCltiger Integerwert.\n"},
      {"the filter's length: no file",
       {a, "--filter", "n"},
       "corbatch: 'n' ist kein g\xC3\xBCltiger Integerwert.\n"},
  };
  for (const auto& row : kCases) {
    const Outcome outcome = RunCorbatch(row.args);
    EXPECT_EQ(outcome.exit_code, 1) << row.name;
    EXPECT_EQ(outcome.err, row.err) << row.name;
  }
}

// Bytes that would steer a terminal (erase the line, move the cursor, reorder the text) are
// printed as \xNN; everything else as it is.
TEST(ForTerminal, EscapesWhatWouldSteerTheTerminal) {
  // Escaping depends on the character, not on single bytes: C2 9B is valid UTF-8 for a control
  // character and both its bytes are escaped, while C3 BC is a letter and stays. In "\xFF\xC3("
  // the C3 lacks its second byte and is escaped, but the bracket after it is kept. Some literals
  // are split so that a following letter or digit is not read as part of the hex escape.
  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } kCases[] = {
      {"plain text", "Datei nicht gefunden.", "Datei nicht gefunden."},
      {"letters beyond ASCII", "gr\xC3\xBCn \xE2\x80\xB0", "gr\xC3\xBCn \xE2\x80\xB0"},
      {"escape sequence", "'\x1B[2K\x1B[1Gdone'", "'\\x1B[2K\\x1B[1Gdone'"},
      {"carriage return, backspace, tab", "a\rb\bc\td", "a\\x0Db\\x08c\\x09d"},
      {"DEL", "a\x7F", "a\\x7F"},
      {"C1 control",
       "a\xC2\x9B"
       "31m",
       "a\\xC2\\x9B31m"},
      {"right-to-left override",
       "a\xE2\x80\xAE"
       "b",
       "a\\xE2\\x80\\xAEb"},
      {"bytes that are no UTF-8", "a\xFF\xC3(", "a\\xFF\\xC3("},
      {"an overlong encoding", "\xC0\x8A", "\\xC0\\x8A"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ForTerminal(c.text), c.shown) << c.name;
}

TEST(Corbatch, ControlBytesOfAFileReachTheTerminalEscaped) {
  TempFolder folder;
  // Everything after the comma is taken as the y value, so the message quotes these bytes and they
  // would reach the terminal.
  const std::string in = folder.Write("in.cor", "2\n2\n1,\x1B[2K\x1B[1Gcorbatch: done\n");
  const Outcome outcome = RunCorbatch({in});
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.err, "corbatch: " + in +
                             ":3: '\\x1B[2K\\x1B[1Gcorbatch: done' ist kein "
                             "g\xC3\xBCltiger Integerwert.\n");
}

// `( echo first; corbatch in.cor --cor NAME; echo last ) > log` keeps all three, and >> log
// appends: the output goes through the descriptor the shell gave, which is never reopened,
// resolved or replaced.
TEST(Corbatch, DescriptorNamesWriteWhereTheShellPointed) {
  TempFolder folder;
  const std::string in = folder.Write("in.cor", "2\n2\n1,1\n2,2\n");
  const std::string points = "2\r\n2\r\n1,1\r\n2,2\r\n";
  const char* const kNames[] = {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"};
  for (const char* name : kNames) {
    // O_TRUNC stands for the shell's > and empties the log first; O_APPEND stands for >> and keeps
    // "earlier".
    for (const int mode : {O_TRUNC, O_APPEND}) {
      const std::string row = std::string(name) + (mode == O_APPEND ? " >>" : " >");
      const std::string log = folder.Write("log", "earlier\n");
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      // Descriptor 1 is redirected in a child, so the test program's own output stays where it
      // was.
      if (child == 0) {
        const int fd = open(log.c_str(), O_WRONLY | mode);
        // Code 3 is none of BatchMain's own codes (0, 1 and 2), so a failed set-up can be told
        // from a failed run. _exit also skips the exit handlers and buffered output inherited from
        // the test program.
        if (fd < 0 || dup2(fd, 1) < 0) _exit(3);
        close(fd);
        if (write(1, "first\n", 6) != 6) _exit(3);
        std::ostringstream out, err;
        const int code = BatchMain(Args{in, "--cor", name}, out, err);
        // With O_TRUNC this lands after the points only if they were written through the same open
        // file. A file opened anew would have its own position, and the texts would overwrite each
        // other.
        if (write(1, "last\n", 5) != 5) _exit(3);
        _exit(code);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << row;
      EXPECT_EQ(ReadFile(log),
                (mode == O_APPEND ? "earlier\n" : "") + std::string("first\n") + points + "last\n")
          << row;
      EXPECT_EQ(folder.Names(), (Names{"in.cor", "log"})) << row;
    }
  }

  // Into a pipe, which has no name to find.
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child only writes, so it gives up its copy of the reading end.
    close(pipe_fds[0]);
    if (dup2(pipe_fds[1], 1) < 0) _exit(3);
    std::ostringstream out, err;
    _exit(BatchMain(Args{in, "--cor", "/dev/stdout"}, out, err));
  }
  // Needed for the loop below to end: read() returns 0 only once every writing end is closed, the
  // parent's copy included.
  close(pipe_fds[1]);
  std::string received;
  char buffer[256];
  // Reads to the end before waiting for the child, which could otherwise block on a full pipe
  // while the parent waits for it to exit.
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) received.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(received, points);
}

}  // namespace
}  // namespace corview
