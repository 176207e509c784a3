/*
 * Checks the exact bytes TextWriter leaves in a file and the Windows numbers its failures carry.
 * WriteLines runs a whole write, from opening to Close, and turns an InOutError into its number;
 * the tests then read the file back. The failure tests also list the folder, since a failed write
 * must leave neither a changed old file nor a new entry.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/TextWriter.h"
#include "tests/support/TempFolder.h"

namespace corview {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using Names = std::vector<std::string>;

// Writes the lines and closes; the Windows number of the failure, or 0.
int WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  try {
    TextWriter writer(path);
    for (const auto& line : lines) writer.WriteLine(line);
    // Close stays inside the try: short lines may wait in the buffer until now, so a full device
    // can show itself only here.
    writer.Close();
  } catch (const InOutError& e) {
    return e.Code();
  }
  return 0;
}

TEST(TextWriter, EndsEveryLineWithCrLf) {
  TempFolder folder;
  const std::string path = folder.Path("out.cor");
  ASSERT_EQ(WriteLines(path, {"  0100", "", "1,1", "\x1A"}), 0);
  EXPECT_EQ(ReadFile(path), "  0100\r\n\r\n1,1\r\n\x1A\r\n");
  // Writing no lines to the same path must leave an empty file, not the earlier content.
  ASSERT_EQ(WriteLines(path, {}), 0);
  EXPECT_EQ(ReadFile(path), "");
}

TEST(TextWriter, LinesBeyondTheBuffer) {
  TempFolder folder;
  const std::string path = folder.Path("out.cor");
  const std::string huge(TextWriter::kBufferBytes + 5, 'h');
  // With its CR LF this line takes kBufferBytes - 1 bytes, so in an empty buffer one byte stays
  // free and the three bytes of "b" and its line end no longer fit.
  const std::string fills(TextWriter::kBufferBytes - 3, 'f');
  ASSERT_EQ(WriteLines(path, {"a", huge, fills, "b"}), 0);
  EXPECT_EQ(ReadFile(path), "a\r\n" + huge + "\r\n" + fills + "\r\nb\r\n");
}

// Text written as it stands, short pieces through the buffer and long ones straight to the file,
// keeps its place among the lines around it.
TEST(TextWriter, TextAsItStandsKeepsItsPlace) {
  TempFolder folder;
  const std::string path = folder.Path("out.cor");
  // These two lengths lie one byte apart, on either side of a sixteenth of the buffer, to cover
  // short and long pieces directly after one another.
  const std::string shorter(TextWriter::kBufferBytes / 16 - 1, 's');
  const std::string longer(TextWriter::kBufferBytes / 16, 'l');
  const std::string whole(TextWriter::kBufferBytes, 'w');
  const std::string fills(TextWriter::kBufferBytes - 10, 'f');
  {
    TextWriter writer(path);
    writer.WriteLine("2");
    writer.Write("1,1\r\n");
    writer.Write(longer);
    writer.Write(shorter);
    writer.Write(fills);
    // An empty piece adds nothing, not even a line end. Write adds none after the next piece
    // either, so "x" follows the last w directly.
    writer.Write("");
    writer.Write(whole);
    writer.WriteLine("x");
    writer.Close();
  }
  EXPECT_EQ(ReadFile(path), "2\r\n1,1\r\n" + longer + shorter + fills + whole + "x\r\n");
}

TEST(TextWriter, FailuresCarryWindowsNumbers) {
  TempFolder folder;
  const std::string file = folder.Write("file", "x");
  mkdir(folder.Path("dir").c_str(), 0755);
  const struct {
    const char* name;
    std::string path;
    int code;
  } kCases[] = {
      {"missing folder", folder.Path("none/out.cor"), 3},
      {"a path under a file", file + "/out.cor", 3},
      {"a folder as target", folder.Path("dir"), 5},
      {"a full device", "/dev/full", 112},
      // The number is the resolved path's: the link's target folder is missing.
      {"a link into a missing folder", folder.Path("dangling"), 3},
  };
  ASSERT_EQ(symlink("none/out.cor", folder.Path("dangling").c_str()), 0);
  for (const auto& c : kCases) EXPECT_EQ(WriteLines(c.path, {"1", "2", "1,1"}), c.code) << c.name;
  // Just the entries made by the test itself remain, and the dangling link is still among them.
  EXPECT_EQ(folder.Names(), (Names{"dangling", "dir", "file"}));
}

TEST(TextWriter, FullDiskLeavesTheOldFileAsItWas) {
  testing::SmallDisk disk(64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string old_bytes = "4\r\n3\r\n1,1\r\n";
  const std::string path = disk.Folder().Write("keep.cor", old_bytes);
  // Each line takes 9 characters and CR LF, so 20000 lines make 220000 bytes, far more than the 64
  // * 1024 given to the disk.
  const std::vector<std::string> lines(20000, "1234,5678");
  EXPECT_EQ(WriteLines(path, lines), 112);
  EXPECT_EQ(ReadFile(path), old_bytes);
  EXPECT_EQ(disk.Folder().Names(), (Names{"keep.cor"}));

  // What fits replaces it.
  EXPECT_EQ(WriteLines(path, {"1", "1", "1,1"}), 0);
  EXPECT_EQ(ReadFile(path), "1\r\n1\r\n1,1\r\n");
  EXPECT_EQ(disk.Folder().Names(), (Names{"keep.cor"}));
}

}  // namespace
}  // namespace corview
