#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "coords/CoordWriter.h"
#include "coords/Draw.h"
#include "core/Bitmap.h"
#include "core/Errors.h"
#include "core/Numbers.h"
#include "core/Sheet.h"
#include "filter/Filter.h"
#include "tests/support/TempFolder.h"

namespace corview {
namespace {

using testing::ReadFile;
using testing::TempFolder;

// CORVIEW_SPARSE_SEED=<number> replays a failure; every failure names its round.
std::uint32_t Seed() {
  const char* text = std::getenv("CORVIEW_SPARSE_SEED");
  return text != nullptr ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : 20261215u;
}

class Random {
 public:
  explicit Random(std::uint32_t seed) : rng_(seed) {}
  std::int32_t Uniform(std::int32_t low, std::int32_t high) {
    return std::uniform_int_distribution<std::int32_t>(low, high)(rng_);
  }

 private:
  std::mt19937 rng_;
};

// A coordinate file of noise and rising runs that stray by a pixel now and then, with points
// named twice, points outside the grid unless `inside_only`, and, now and then, lines the
// full rules read.
std::string RandomFile(Random& random, std::int32_t width, std::int32_t height, int points,
                       bool inside_only = false) {
  std::string text = IntToStr(width) + "\r\n" + IntToStr(height) + "\r\n";
  std::int32_t x = 1;
  std::int32_t y = 1;
  for (int i = 0; i < points; ++i) {
    if (random.Uniform(0, 3) == 0) {  // somewhere else
      x = random.Uniform(0, width + 1);
      y = random.Uniform(0, height + 1);
    } else {  // on along a run, now and then a pixel off
      x += 1 + (random.Uniform(0, 5) == 0 ? 1 : 0);
      y += 1 + (random.Uniform(0, 5) == 0 ? 1 : 0);
    }
    if (inside_only && (x < 1 || x > width || y < 1 || y > height)) continue;
    if (random.Uniform(0, 30) == 0) {
      text += "  " + IntToStr(x) + ",,+" + IntToStr(y) + "\n";
    } else {
      text += IntToStr(x) + "," + IntToStr(y) + "\r\n";
    }
  }
  if (text.back() == '\n' && text.find(',') == std::string::npos) text += "1,1\r\n";
  return text;
}

struct Outputs {
  std::string cor;
  std::string bmp;
};

Outputs Save(const TempFolder& folder, const Sheet& sheet, const std::string& width_text,
             const std::string& height_text) {
  const std::string cor = folder.Path(sheet.IsDense() ? "dense.cor" : "sparse.cor");
  const std::string bmp = folder.Path(sheet.IsDense() ? "dense.bmp" : "sparse.bmp");
  WriteCoordFile(cor, width_text, height_text, sheet);
  SaveBitmap(bmp, sheet);
  return {ReadFile(cor), ReadFile(bmp)};
}

// Random files drawn over one another in several colours (the second often of another size),
// then filtered in either mode with N from -1 to huge, on a dense and on a sparse sheet: the
// sheets agree after every step, and both saves give the same bytes.
TEST(SparseRoad, BothFormsGiveTheSameFilesByteForByte) {
  constexpr Colour kColours[] = {kRed, 0x555555, 0xFF0000, 0xFFFFFE, 0xAAAAAA, 0};
  constexpr std::int32_t kLengths[] = {-1, 0, 1, 2, 3, 4, 5, 8, 30, INT32_MAX};
  const TempFolder folder;
  Random random(Seed());
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + " of seed " + std::to_string(Seed()));
    Sheet dense;
    dense.ForceForm(SheetForm::kDense);
    Sheet sparse;
    sparse.ForceForm(SheetForm::kSparse);
    HeaderTexts texts;
    for (int file = random.Uniform(1, 3); file > 0; --file) {
      const std::int32_t width = random.Uniform(1, 40);
      const std::int32_t height = random.Uniform(1, 40);
      const int fill = random.Uniform(0, 3) == 0 ? 4 : 1;  // now and then one in four pixels
      const int points = random.Uniform(1, width * height / fill + 1);
      const std::string path = folder.Write("in.cor", RandomFile(random, width, height, points));
      const Colour colour = kColours[random.Uniform(0, 5)];
      DrawCoordFile(path, dense, colour, texts);
      DrawCoordFile(path, sparse, colour, texts);
      ASSERT_TRUE(dense == sparse);
    }
    ASSERT_FALSE(sparse.IsDense());
    const Outputs drawn_dense = Save(folder, dense, texts.width_text, texts.height_text);
    const Outputs drawn_sparse = Save(folder, sparse, texts.width_text, texts.height_text);
    ASSERT_EQ(drawn_dense.cor, drawn_sparse.cor);
    ASSERT_EQ(drawn_dense.bmp, drawn_sparse.bmp);

    const FilterMode mode = random.Uniform(0, 1) == 0 ? FilterMode::kStrict : FilterMode::kTolerant;
    const std::int32_t n = kLengths[random.Uniform(0, 9)];
    Sheet reference = dense;
    FilterSheetReference(reference, mode, n);
    FilterSheet(dense, mode, n);
    FilterSheet(sparse, mode, n);
    ASSERT_TRUE(dense == reference) << "n " << n;
    ASSERT_TRUE(sparse == reference) << "n " << n;
    const Outputs filtered_dense = Save(folder, dense, texts.width_text, texts.height_text);
    const Outputs filtered_sparse = Save(folder, sparse, texts.width_text, texts.height_text);
    ASSERT_EQ(filtered_dense.cor, filtered_sparse.cor);
    ASSERT_EQ(filtered_dense.bmp, filtered_sparse.bmp);
  }
}

// The same points in a grid a million times larger (a thousand times wider and higher, the
// points at the same x and y, counted from the bottom left) filter to the same points: the
// .cor files differ only in their header lines.
TEST(SparseRoad, AGridAMillionTimesLargerGivesTheSamePoints) {
  const TempFolder folder;
  Random random(Seed() + 1);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::int32_t width = random.Uniform(1, 60);
    const std::int32_t height = random.Uniform(1, 60);
    const std::string small =
        RandomFile(random, width, height, random.Uniform(1, width * height), true);
    const std::string small_header = IntToStr(width) + "\r\n" + IntToStr(height) + "\r\n";
    const std::string large_header =
        IntToStr(width * 1000) + "\r\n" + IntToStr(height * 1000) + "\r\n";
    const std::string large = large_header + small.substr(small_header.size());
    const FilterMode mode = random.Uniform(0, 1) == 0 ? FilterMode::kStrict : FilterMode::kTolerant;
    const std::int32_t n = random.Uniform(2, 6);

    std::string results[2];
    const std::string* files[2] = {&small, &large};
    for (int i = 0; i < 2; ++i) {
      Sheet sheet;
      if (i == 1) sheet.ForceForm(SheetForm::kSparse);  // some would be dense, of 768 MB
      HeaderTexts texts;
      DrawCoordFile(folder.Write("in.cor", *files[i]), sheet, kRed, texts);
      FilterSheet(sheet, mode, n);
      WriteCoordFile(folder.Path("out.cor"), texts.width_text, texts.height_text, sheet);
      results[i] = ReadFile(folder.Path("out.cor"));
    }
    ASSERT_EQ(results[1].substr(0, large_header.size()), large_header);
    EXPECT_EQ(results[0].substr(small_header.size()), results[1].substr(large_header.size()));
  }
}

// The largest grid a header can name, with a handful of points: drawn, filtered and saved
// like any other.
TEST(SparseRoad, TheLargestGridWorksWithAHandfulOfPoints) {
  const TempFolder folder;
  const std::string in = folder.Write("in.cor",
                                      "2147483647\r\n2147483647\r\n"
                                      "1,1\r\n2,2\r\n3,3\r\n"
                                      "2147483647,2147483647\r\n2147483646,2147483646\r\n"
                                      "1000000,5\r\n2147483647,1\r\n");
  Sheet sheet;
  HeaderTexts texts;
  DrawCoordFile(in, sheet, kRed, texts);
  ASSERT_FALSE(sheet.IsDense());
  FilterSheet(sheet, FilterMode::kStrict, 2);
  WriteCoordFile(folder.Path("out.cor"), texts.width_text, texts.height_text, sheet);
  EXPECT_EQ(ReadFile(folder.Path("out.cor")),
            "2147483647\r\n2147483647\r\n1,1\r\n2,2\r\n3,3\r\n"
            "2147483646,2147483646\r\n2147483647,2147483647\r\n");
}

// More points than the memory holds stop the draw with the memory message; every point
// before the one that did not fit stays drawn.
TEST(SparseRoad, TooManyPointsStopTheDrawKeepingWhatWasDrawn) {
  const TempFolder folder;
  Sheet sheet;
  sheet.ForceForm(SheetForm::kSparse);
  sheet.Sparse().LimitPoints(3);
  HeaderTexts texts;
  const std::string in =
      folder.Write("in.cor", "100000\r\n100000\r\n1,1\r\n2,2\r\n1,1\r\n3,3\r\n4,4\r\n");
  try {
    DrawCoordFile(in, sheet, kRed, texts);
    FAIL() << "drawn";
  } catch (const SheetSizeError& e) {
    EXPECT_STREQ(e.what(), "Zu wenig Arbeitsspeicher f\xFCr mehr als 3 Punkte");
  }
  std::string points;
  sheet.ForEachPointIn(0, sheet.Width(), 0, sheet.Height(),
                       [&](std::int32_t column, std::int32_t row, Colour colour) {
                         points +=
                             IntToStr(column) + "," + IntToStr(row) + "=" + IntToStr(colour) + " ";
                       });
  EXPECT_EQ(points, "2,99997=255 1,99998=255 0,99999=510 ");
}

// A bitmap file holds at most 4294967295 bytes: a larger sheet is refused before the file is
// touched, whatever its form, and a good file of that name stays as it was.
TEST(SparseRoad, ASheetTooLargeForABitmapIsRefusedBeforeAnythingIsWritten) {
  const TempFolder folder;
  struct Case {
    std::int32_t width, height;
  };
  const Case kCases[] = {
      {INT32_MAX, INT32_MAX},
      {65536, 21846},   // 54 + 4295098368 bytes; one row less fits
      {1431655765, 1},  // 54 + 4294967296 bytes; one column less fits
  };
  for (const Case& c : kCases) {
    Sheet sheet;
    sheet.SetSize(c.width, c.height);
    sheet.SetPixel(0, 0, kRed);
    const std::string path = folder.Write("keep.bmp", "good");
    try {
      SaveBitmap(path, sheet);
      ADD_FAILURE() << c.width << " x " << c.height << " saved";
    } catch (const BitmapSizeError& e) {
      EXPECT_EQ(std::string(e.what()), "Das Bild ist mit " + IntToStr(c.width) + " x " +
                                           IntToStr(c.height) +
                                           " Pixeln zu gro\xDF f\xFCr eine Bitmap-Datei "
                                           "(h\xF6"
                                           "chstens 4294967295 Bytes)");
    }
    EXPECT_EQ(ReadFile(path), "good");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"keep.bmp"});
  }
}

// Rows wider than the bitmap writer's chunk go out point by point between runs of white: the
// same bytes as the dense sheet's.
TEST(SparseRoad, WideRowsGiveTheSameBitmap) {
  const TempFolder folder;
  Sheet dense;
  dense.ForceForm(SheetForm::kDense);
  dense.SetSize(1500001, 3);
  Sheet sparse = dense;
  sparse.ForceForm(SheetForm::kSparse);
  const std::int32_t kPoints[][2] = {{0, 0}, {1, 0}, {1500000, 0}, {700000, 1}, {1398101, 2}};
  for (const auto& p : kPoints) {
    dense.SetPixel(p[0], p[1], 0x123456);
    sparse.SetPixel(p[0], p[1], 0x123456);
  }
  SaveBitmap(folder.Path("dense.bmp"), dense);
  SaveBitmap(folder.Path("sparse.bmp"), sparse);
  EXPECT_TRUE(ReadFile(folder.Path("dense.bmp")) == ReadFile(folder.Path("sparse.bmp")));
}

// Rows that fit the bitmap writer's chunk go a chunk of rows at a time, bottom-up: points on
// both sides of each seam between chunks, in the first and last rows and columns, give the
// dense sheet's bytes. 100000 pixels make rows of 300000 bytes, 13 to a chunk; a 1-pixel-wide
// sheet has 1048576 rows to a chunk.
TEST(SparseRoad, ChunksOfRowsGiveTheSameBitmap) {
  const TempFolder folder;
  struct Case {
    std::int32_t width, height;
    std::vector<std::pair<std::int32_t, std::int32_t>> points;  // column, row
  };
  const Case kCases[] = {
      {100000,
       40,
       {{0, 0},
        {99999, 0},
        {5, 1},
        {5, 12},
        {5, 13},
        {99999, 26},
        {0, 27},
        {7, 39},
        {99999, 39},
        {50000, 14}}},
      {1,
       2200000,
       {{0, 0}, {0, 2200000 - 1048576 - 1}, {0, 2200000 - 1048576}, {0, 1}, {0, 2199999}}},
  };
  for (const Case& c : kCases) {
    Sheet dense;
    dense.ForceForm(SheetForm::kDense);
    dense.SetSize(c.width, c.height);
    Sheet sparse = dense;
    sparse.ForceForm(SheetForm::kSparse);
    Colour colour = 0x010203;
    for (const auto& [column, row] : c.points) {
      dense.SetPixel(column, row, colour);
      sparse.SetPixel(column, row, colour);
      colour += 0x010101;
    }
    SaveBitmap(folder.Path("dense.bmp"), dense);
    SaveBitmap(folder.Path("sparse.bmp"), sparse);
    EXPECT_TRUE(ReadFile(folder.Path("dense.bmp")) == ReadFile(folder.Path("sparse.bmp")))
        << c.width << " x " << c.height;
  }
}

}  // namespace
}  // namespace corview
