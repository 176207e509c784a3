/*
 * Checks how TextReader cuts bytes into lines, when it reports the end of the data and which
 * errors it throws. Test files are written byte for byte into a temporary folder and read back
 * through ReadAsDrawing, which fixes the order of calls. Whole lists of lines are compared, so an
 * extra or missing line fails too.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/TextReader.h"
#include "tests/support/TempFolder.h"

namespace corview {
namespace {

using testing::TempFolder;
using Lines = std::vector<std::string>;

// Reads as drawing does: two header lines, then point lines until the data has ended, the
// first one without asking.
Lines ReadAsDrawing(const std::string& path) {
  TextReader reader(path);
  Lines lines;
  lines.emplace_back(reader.ReadLine());
  lines.emplace_back(reader.ReadLine());
  // The third read comes before AtEnd is first asked, so the list has at least three entries: an
  // empty file gives three empty strings, and a Ctrl-Z starting the third line comes back as text.
  do {
    lines.emplace_back(reader.ReadLine());
  } while (!reader.AtEnd());
  reader.Close();
  return lines;
}

struct LinesCase {
  const char* name;
  // A std::string, so that a case can hold NUL bytes: the last one passes its length, 10, to get
  // past the NUL.
  std::string bytes;
  Lines expected;
};

// Literals are split after an escape such as \x1A where the next character is a hex digit and
// would be taken into the escape. With CR alone no line ends, so the first read returns everything
// and the next two find nothing.
const LinesCase kLineCases[] = {
    // Line ends.
    {"CR LF", "5\r\n3\r\n1,1\r\n2,2\r\n", {"5", "3", "1,1", "2,2"}},
    {"LF alone", "5\n3\n1,1\n2,2\n", {"5", "3", "1,1", "2,2"}},
    {"last line without end", "5\r\n3\r\n1,1\r\n2,2", {"5", "3", "1,1", "2,2"}},
    {"empty line after the last point", "5\r\n3\r\n1,1\r\n\r\n", {"5", "3", "1,1", ""}},
    {"CR alone: one line without its CRs", "5\r3\r1,1\r2,2\r", {"531,12,2", "", ""}},
    {"lone CR inside a line is dropped", "5\r\n3\r\n1\r2,3\r\n", {"5", "3", "12,3"}},
    {"CR CR LF", "5\r\r\n3\r\n1,1", {"5", "3", "1,1"}},
    {"LF CR: the CR starts the next line and is dropped", "5\n\r3\n1,1", {"5", "3", "1,1"}},
    // Missing lines read as empty.
    {"empty file", "", {"", "", ""}},
    {"header only", "5\r\n3\r\n", {"5", "3", ""}},
    {"width only", "5", {"5", "", ""}},
    // Ctrl-Z ends the data only where the end is asked for.
    {"Ctrl-Z after a point line",
     "5\r\n3\r\n1,1\r\n\x1A"
     "2,2\r\n",
     {"5", "3", "1,1"}},
    {"Ctrl-Z inside a point line",
     "5\r\n3\r\n1,\x1A"
     "1\r\n2,2",
     {"5", "3",
      "1,\x1A"
      "1",
      "2,2"}},
    {"Ctrl-Z in a header line", "\x1A\r\n3\r\n1,1", {"\x1A", "3", "1,1"}},
    {"Ctrl-Z as first point line",
     "5\r\n3\r\n\x1A"
     "1,1",
     {"5", "3",
      "\x1A"
      "1,1"}},
    // Bytes are not interpreted.
    {"byte-order mark stays",
     "\xEF\xBB\xBF"
     "5\r\n3\r\n1,1",
     {"\xEF\xBB\xBF"
      "5",
      "3", "1,1"}},
    {"blanks and zeros stay", "  0100\r\n3\t\r\n1,1", {"  0100", "3\t", "1,1"}},
    {"NUL bytes", std::string("5\0\r\n3\r\n1,1", 10), {std::string("5\0", 2), "3", "1,1"}},
};

TEST(TextReader, CutsLinesAndEndsTheData) {
  TempFolder folder;
  for (const auto& c : kLineCases) {
    EXPECT_EQ(ReadAsDrawing(folder.Write("in.cor", c.bytes)), c.expected) << c.name;
  }
}

TEST(TextReader, LinesAcrossBlockBoundaries) {
  // Lines of every length from 0 to 40 bytes, CR LF ended, well beyond two blocks: each
  // block boundary falls somewhere else in a line, also between CR and LF.
  TempFolder folder;
  Lines expected = {"W", "H"};
  std::string bytes = "W\r\nH\r\n";
  for (std::size_t i = 0; bytes.size() < 3 * TextReader::kBlockBytes; ++i) {
    expected.push_back(std::string(i % 41, static_cast<char>('a' + i % 26)));
    bytes += expected.back() + (i % 3 == 0 ? "\n" : "\r\n");
  }
  EXPECT_EQ(ReadAsDrawing(folder.Write("big.cor", bytes)), expected);
}

TEST(TextReader, LineLengthHasALimit) {
  TempFolder folder;
  const std::string longest(TextReader::kMaxLineBytes, '7');
  // The limit counts the text without its line end: exactly kMaxLineBytes sevens and a CR LF still
  // pass.
  EXPECT_EQ(ReadAsDrawing(folder.Write("ok.cor", "1\r\n" + longest + "\r\n1,1")),
            (Lines{"1", longest, "1,1"}));
  EXPECT_EQ(ReadAsDrawing(folder.Write("last.cor", "1\r\n2\r\n" + longest)),
            (Lines{"1", "2", longest}));

  // One byte more, the 8, is enough to fail. The line number in the message starts at 1 and counts
  // the header: three short lines before the long one give 4.
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } kTooLong[] = {
      {"first line", longest + "8\r\n", "Zeile 1 ist l\xE4nger als 1048576 Zeichen"},
      {"a point line", "1\r\n2\r\n3,3\r\n" + longest + "8\r\n",
       "Zeile 4 ist l\xE4nger als 1048576 Zeichen"},
      {"last line without end", "1\r\n" + longest + "8",
       "Zeile 2 ist l\xE4nger als 1048576 Zeichen"},
  };
  for (const auto& c : kTooLong) {
    try {
      ReadAsDrawing(folder.Write("long.cor", c.bytes));
      ADD_FAILURE() << c.name << ": no error";
    } catch (const LineTooLongError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
}

TEST(TextReader, EndlessInputStopsAtTheLineLimit) {
  // This device delivers NUL bytes without end and never a line end, so only the length limit
  // stops the read.
  TextReader reader("/dev/zero");
  EXPECT_THROW(reader.ReadLine(), LineTooLongError);
}

int OpenErrorCode(const std::string& path) {
  try {
    TextReader reader(path);
    // The first read belongs to the attempt: Linux lets a folder be opened for reading and fails
    // only when it is read.
    reader.ReadLine();
  } catch (const InOutError& e) {
    return e.Code();
  }
  return 0;
}

TEST(TextReader, OpenFailuresCarryWindowsNumbers) {
  TempFolder folder;
  const std::string file = folder.Write("file.cor", "1\r\n1\r\n1,1");
  const struct {
    const char* name;
    std::string path;
    int code;
  } kCases[] = {
      {"missing file", folder.Path("missing.cor"), 2},
      {"missing folder", folder.Path("missing/x.cor"), 3},
      {"a file used as folder", file + "/x.cor", 3},
      {"a folder as file", folder.Path(), 5},
      {"a name too long", folder.Path(std::string(300, 'n')), 206},
      {"a link to a missing file", folder.Path("to-missing-file"), 2},
      {"a link into a missing folder", folder.Path("to-missing-folder"), 3},
  };
  // Relative targets are resolved from the folder holding the link. The first target's folder
  // exists, so just the file is missing, number 2; the second's folder is missing, number 3.
  ASSERT_EQ(symlink("missing.cor", folder.Path("to-missing-file").c_str()), 0);
  ASSERT_EQ(symlink("missing/x.cor", folder.Path("to-missing-folder").c_str()), 0);
  for (const auto& c : kCases) EXPECT_EQ(OpenErrorCode(c.path), c.code) << c.name;
}

TEST(TextReader, PipeWithoutWriterReadsAsEmpty) {
  TempFolder folder;
  const std::string fifo = folder.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A blocking open for reading would wait here for a writer that never comes, and the test would
  // hang.
  EXPECT_EQ(ReadAsDrawing(fifo), (Lines{"", "", ""}));
}

}  // namespace
}  // namespace corview
