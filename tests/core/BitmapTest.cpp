/*
 * Saves small sheets with SaveBitmap and checks the resulting file byte by byte: the header
 * fields, the bottom-up row order, the zero padding and the pixels. The layout tests go through
 * Saved, which returns the whole file as a string, and U32 picks header numbers out of it. The
 * remaining tests write to paths that fail or already hold a file, and check the error and what is
 * left in the folder.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Bitmap.h"
#include "core/Errors.h"
#include "tests/support/TempFolder.h"

namespace corview {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using Names = std::vector<std::string>;

// Joins four bytes with the lowest first, so 46 00 00 00 gives 70. The inner cast to uint8_t
// matters where char is signed: 0xFF would otherwise widen to 0xFFFFFFFF and spoil the upper
// bytes. Nothing checks the length, so callers assert the file's size first.
std::uint32_t U32(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
}

std::string Saved(const Sheet& sheet) {
  TempFolder folder;
  SaveBitmap(folder.Path("out.bmp"), sheet);
  return ReadFile(folder.Path("out.bmp"));
}

TEST(SaveBitmap, WritesTheHeaderFieldByFieldAndRowsBottomUp) {
  Sheet sheet;
  sheet.SetSize(2, 2);
  sheet.SetPixel(0, 0, kRed);
  sheet.SetPixel(1, 1, 0x123456);
  // The length of 70 has to be given, because a string made from the bare literal would end at the
  // first zero byte. It is 54 header bytes plus two rows of 8, each row being two pixels of 3
  // bytes and 2 of padding.
  const std::string expected(
      "BM"
      "\x46\0\0\0"  // file size 70
      "\0\0\0\0"
      "\x36\0\0\0"  // pixels at 54
      "\x28\0\0\0"  // info header 40
      "\x02\0\0\0"  // width
      "\x02\0\0\0"  // height
      "\x01\0"      // planes
      "\x18\0"      // 24 bits
      "\0\0\0\0"    // no compression
      "\x10\0\0\0"  // image size 2 rows of 8
      "\0\0\0\0"    // resolution of a resized sheet
      "\0\0\0\0"
      "\0\0\0\0"
      "\0\0\0\0"
      // Bottom row: white, then 0x123456 as blue 0x12, green 0x34, red 0x56; padding.
      "\xFF\xFF\xFF\x12\x34\x56\0\0"
      // Top row: red, white; padding.
      "\0\0\xFF\xFF\xFF\xFF\0\0",
      70);
  EXPECT_EQ(Saved(sheet), expected);
}

TEST(SaveBitmap, SizesAndPadding) {
  // row_size is width * 3 rounded up to a multiple of 4: 21846 * 3 = 65538 becomes 65540.
  const struct {
    std::int32_t width;
    std::int32_t height;
    std::uint32_t row_size;
  } kCases[] = {
      {1, 2, 4},                           // three colour bytes and one zero byte
      {100, 80, 300},                      // no padding
      {3, 5, 12},                          // 9 bytes padded to 12
      {21846, 2, 65540},                   // rows written straight from the sheet, 2 bytes padding
      {30000, 3, 90000}, {1, 1100000, 4},  // many small rows, more than one chunk
  };
  for (const auto& c : kCases) {
    Sheet sheet;
    sheet.SetSize(c.width, c.height);
    // The first pixel of the bottom row and the last of the top row mark the row order.
    sheet.SetPixel(0, c.height - 1, 0x010203);
    // Every case has at least two rows, so the two marks never fall on the same pixel, even at
    // width 1.
    sheet.SetPixel(c.width - 1, 0, 0x040506);
    const std::string bytes = Saved(sheet);
    const std::uint32_t image_size = c.row_size * static_cast<std::uint32_t>(c.height);
    const std::string name = std::to_string(c.width) + " x " + std::to_string(c.height);
    // Has to stop the test on a mismatch, since the reads below index the string by the expected
    // size.
    ASSERT_EQ(bytes.size(), 54 + image_size) << name;
    EXPECT_EQ(U32(bytes, 2), 54 + image_size) << name;
    EXPECT_EQ(U32(bytes, 18), static_cast<std::uint32_t>(c.width)) << name;
    EXPECT_EQ(U32(bytes, 22), static_cast<std::uint32_t>(c.height)) << name;
    EXPECT_EQ(U32(bytes, 34), image_size) << name;
    EXPECT_EQ(bytes.substr(54, 3), "\x01\x02\x03") << name;
    // The top row comes last in the file. For 3 x 5 it starts at 54 + 4 * 12 = 102, its last pixel
    // is at 108 and its 3 padding bytes fill 111 to 113, the end of the 114 bytes. Where the
    // padding is 0, as for width 100, the last check compares two empty strings.
    const std::size_t top_row = 54 + static_cast<std::size_t>(c.height - 1) * c.row_size;
    const std::size_t padding = c.row_size - static_cast<std::size_t>(c.width) * 3;
    EXPECT_EQ(bytes.substr(top_row + (c.width - 1) * 3, 3), "\x04\x05\x06") << name;
    EXPECT_EQ(bytes.substr(top_row + c.row_size - padding, padding), std::string(padding, '\0'))
        << name;
  }
}

// A sheet that never had SetSize called is one white pixel, 54 + 4 bytes, and has 3780 in both
// resolution fields, where the resized sheet above has zeros.
TEST(SaveBitmap, StartSheetCarriesItsResolution) {
  const std::string bytes = Saved(Sheet());
  ASSERT_EQ(bytes.size(), 58u);
  EXPECT_EQ(U32(bytes, 38), 3780u);
  EXPECT_EQ(U32(bytes, 42), 3780u);
  EXPECT_EQ(bytes.substr(54), std::string("\xFF\xFF\xFF\0", 4));
}

// The file exists beforehand with other content, so the test shows that saving a 0 x 0 sheet
// empties it instead of leaving it alone, and that not even a header is written.
TEST(SaveBitmap, EmptySheetGivesAnEmptyFile) {
  TempFolder folder;
  const std::string path = folder.Write("old.bmp", "old picture");
  Sheet sheet;
  sheet.SetSize(0, 0);
  SaveBitmap(path, sheet);
  EXPECT_EQ(ReadFile(path), "");
}

TEST(SaveBitmap, FailuresSayWhatWentWrong) {
  TempFolder folder;
  const std::string file = folder.Write("file", "x");
  mkdir(folder.Path("dir").c_str(), 0755);
  const struct {
    const char* name;
    std::string path;
    std::string message;
  } kCases[] = {
      {"missing folder", folder.Path("none/a.bmp"),
       "Datei " + folder.Path("none/a.bmp") + " kann nicht erstellt werden"},
      {"a path under a file", file + "/a.bmp",
       "Datei " + file + "/a.bmp kann nicht erstellt werden"},
      {"a folder as target", folder.Path("dir"),
       "Datei " + folder.Path("dir") + " kann nicht erstellt werden"},
      {"a full device", "/dev/full", "Stream-Schreibfehler"},
  };
  Sheet sheet;
  // The sheet must have pixels: an empty one yields no bytes, and /dev/full fails only when
  // something is written to it.
  sheet.SetSize(10, 10);
  for (const auto& c : kCases) {
    try {
      SaveBitmap(c.path, sheet);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), c.message) << c.name;
    }
  }
  // None of the failed saves may leave a new entry behind in the folder.
  EXPECT_EQ(folder.Names(), (Names{"dir", "file"}));
}

// The bitmap needs 54 + 200 * 600 bytes, more than the 65536 of the disk, so the save must fail
// midway. The old content has to survive, and no partly written file may stay beside it.
TEST(SaveBitmap, FullDiskLeavesTheOldFileAsItWas) {
  testing::SmallDisk disk(64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string path = disk.Folder().Write("keep.bmp", "old picture");
  Sheet sheet;
  sheet.SetSize(200, 200);  // 120054 bytes
  EXPECT_THROW(SaveBitmap(path, sheet), StreamWriteError);
  EXPECT_EQ(ReadFile(path), "old picture");
  EXPECT_EQ(disk.Folder().Names(), (Names{"keep.bmp"}));
}

}  // namespace
}  // namespace corview
