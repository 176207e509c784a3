#include <gtest/gtest.h>

#include <algorithm>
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

Outcome RunCorbatch(const Args& args) {
  std::ostringstream out, err;
  const int code = BatchMain(args, out, err);
  return {code, out.str(), err.str()};
}

// A 24-bit bitmap of a small sheet given as text rows, top row first: '.' white, 'r' red,
// 'g' green, 'b' blue; resolution 0 (a resized sheet).
std::string Bitmap(const std::vector<std::string>& rows) {
  const std::uint32_t width = static_cast<std::uint32_t>(rows[0].size());
  const std::uint32_t height = static_cast<std::uint32_t>(rows.size());
  const std::uint32_t row_size = (width * 24 + 31) / 32 * 4;
  const auto u32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  std::string bytes = "BM" + u32(54 + row_size * height) + u32(0) + u32(54) + u32(40) + u32(width) +
                      u32(height) + std::string("\x01\0\x18\0", 4) + u32(0) +
                      u32(row_size * height) + u32(0) + u32(0) + u32(0) + u32(0);
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    for (const char pixel : *row) {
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
  EXPECT_EQ(ReadFile(folder.Path("out.cor")), "5\r\n3\r\n1,1\r\n2,2\r\n5,3\r\n");
  EXPECT_EQ(ReadFile(folder.Path("out.bmp")), Bitmap({"....r", ".r...", "r...."}));
}

TEST(Corbatch, DrawsFilesOverEachOtherInTheirColours) {
  TempFolder folder;
  const std::string a = folder.Write("a.cor", "3\r\n2\r\n1,1\r\n3,2");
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
      {"missing file", {good, folder.Path("missing.cor")}, "corbatch: Datei nicht gefunden.\n"},
      {"missing folder", {folder.Path("none/a.cor")}, "corbatch: Ung\xC3\xBCltiger Dateiname.\n"},
      {"a folder", {folder.Path()}, "corbatch: Dateizugriff verweigert.\n"},
      {"header only",
       {good, folder.Write("h.cor", "2\r\n2\r\n")},
       "corbatch: '' ist kein g\xC3\xBCltiger Integerwert.\n"},
      {"file bytes shown as Windows-1252",
       {folder.Write("ae.cor", "\xE4\x80\r\n2\r\n1,1")},
       "corbatch: '\xC3\xA4\xE2\x82\xAC' ist kein g\xC3\xBCltiger Integerwert.\n"},
      {"a size no sheet can have",
       {folder.Write("neg.cor", "2\r\n-2\r\n1,1")},
       "corbatch: Ung\xC3\xBCltige Bildgr\xC3\xB6\xC3\x9F"
       "e 2 x -2.\n"},
      {"bitmap cannot be created",
       {good, "--bmp", folder.Path("none/x.bmp")},
       "corbatch: Datei " + folder.Path("none/x.bmp") + " kann nicht erstellt werden.\n"},
      {"bitmap write fails", {good, "--bmp", "/dev/full"}, "corbatch: Stream-Schreibfehler.\n"},
      {"coordinate file fails", {good, "--cor", "/dev/full"}, "corbatch: E/A-Fehler 112.\n"},
  };
  for (const auto& c : kCases) {
    Args args = c.args;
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
  const Outcome outcome = RunCorbatch({in, "--cor", cor, "--bmp", bmp});  // the bitmap needs 270 kB
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.err, "corbatch: Stream-Schreibfehler.\n");
  EXPECT_EQ(ReadFile(cor), "old coordinates");
  EXPECT_EQ(ReadFile(bmp), "old picture");
  EXPECT_EQ(disk.Folder().Names(), (Names{"out.bmp", "out.cor"}));
}

TEST(Corbatch, DrawingAloneChecksTheFiles) {
  TempFolder folder;
  const std::string in = folder.Write("in.cor", "5\r\n3\r\n1,1");
  EXPECT_EQ(RunCorbatch({in}).exit_code, 0);
  EXPECT_EQ(RunCorbatch({folder.Write("bad.cor", "5\r\n3\r\n1;1")}).exit_code, 1);
  EXPECT_EQ(folder.Names(), (Names{"bad.cor", "in.cor"}));
}

TEST(Corbatch, FiltersAfterAllDrawsAsTheWindowDoes) {
  TempFolder folder;
  // A line of three and a line of two; and a jittered line that only the tolerant mode keeps.
  const std::string lines = folder.Write("lines.cor", "8\r\n5\r\n1,1\r\n2,2\r\n3,3\r\n6,1\r\n7,2");
  const std::string jitter = folder.Write("jitter.cor", "6\r\n5\r\n1,2\r\n2,3\r\n4,4");
  // The same lines falling, as the reverse strand of a dot plot draws them.
  const std::string falling =
      folder.Write("falling.cor", "8\r\n5\r\n1,3\r\n2,2\r\n3,1\r\n6,5\r\n7,4\r\n6,1");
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
  const Outcome bad = RunCorbatch({points, "--filter", "5 ", "--cor", folder.Path("out.cor")});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.err, "corbatch: '5 ' ist kein g\xC3\xBCltiger Integerwert.\n");
  EXPECT_EQ(folder.Names(), (Names{"outside.cor", "points.cor"}));
  EXPECT_EQ(RunCorbatch({outside, "--filter", "abc", "--cor", folder.Path("out.cor")}).exit_code,
            0);
  EXPECT_EQ(ReadFile(folder.Path("out.cor")), "3\r\n3\r\n");
}

TEST(Corbatch, UsageErrorsExitWithTwo) {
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
  };
  for (const Args& args : kCases) {
    const Outcome outcome = RunCorbatch(args);
    std::string joined;
    for (const auto& a : args) joined += "[" + a + "]";
    EXPECT_EQ(outcome.exit_code, 2) << joined;
    EXPECT_NE(outcome.err.find("usage: corbatch"), std::string::npos) << joined;
  }
  const Outcome help = RunCorbatch({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out, kBatchUsage);
}

TEST(ParseColour, DecimalOrRgb) {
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
    Colour colour = 12345;
    EXPECT_EQ(ParseColour(c.text, colour), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(colour, c.colour) << c.text;
    }
  }
}

TEST(ParseBatchArgs, ColourHoldsUntilChanged) {
  const BatchOptions options =
      ParseBatchArgs(Args{"a", "--colour", "0", "b", "c", "--color", "#0000FF", "--", "--d"});
  ASSERT_EQ(options.sources.size(), 4u);
  EXPECT_EQ(options.sources[0].colour, kRed);
  EXPECT_EQ(options.sources[1].colour, 0u);
  EXPECT_EQ(options.sources[2].colour, 0u);
  EXPECT_EQ(options.sources[3].colour, 0xFF0000u);
  EXPECT_EQ(options.sources[3].file_name, "--d");
}

}  // namespace
}  // namespace corview
