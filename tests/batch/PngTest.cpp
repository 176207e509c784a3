// corbatch --png: the file decoded by libpng's reader (not the encoder that compresses it) is
// the sheet, or its reduction.
#include <gtest/gtest.h>
#include <png.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "batch/Batch.h"
#include "coords/Draw.h"
#include "core/Overview.h"
#include "core/Png.h"
#include "core/Sheet.h"
#include "tests/support/TempFolder.h"

namespace corview {
namespace {

using testing::TempFolder;
using Args = std::vector<std::string>;

struct Decoded {
  bool ok = false;
  std::uint32_t width = 0, height = 0;
  std::vector<Colour> pixels;  // rows from the top
};

Decoded DecodePng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Decoded decoded;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return decoded;
  // The file's own format: 8-bit RGB without alpha, nothing converted on the way.
  EXPECT_EQ(image.format, PNG_FORMAT_RGB);
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return decoded;
  decoded = {true, image.width, image.height, {}};
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    decoded.pixels.push_back(Colour{bytes[i]} | Colour{bytes[i + 1]} << 8 |
                             Colour{bytes[i + 2]} << 16);
  }
  return decoded;
}

// The sheet's pixels reduced as defined: every pixel of every block, the first point.
std::vector<Colour> PlainReduction(const Sheet& sheet, std::int64_t factor) {
  std::vector<Colour> image;
  for (std::int64_t y = 0; y * factor < sheet.Height(); ++y) {
    for (std::int64_t x = 0; x * factor < sheet.Width(); ++x) {
      Colour first = kWhite;
      for (std::int64_t r = y * factor;
           r < std::min<std::int64_t>((y + 1) * factor, sheet.Height()); ++r) {
        for (std::int64_t c = x * factor;
             c < std::min<std::int64_t>((x + 1) * factor, sheet.Width()); ++c) {
          const Colour pixel =
              sheet.Pixel(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r));
          if (first == kWhite) first = pixel;
        }
      }
      image.push_back(first);
    }
  }
  return image;
}

int RunCorbatch(const Args& args, std::string* err = nullptr) {
  std::ostringstream out, errors;
  const int code = BatchMain(args, out, errors);
  if (err != nullptr) *err = errors.str();
  return code;
}

// A coordinate file of a random plot in two colours, drawn the way corbatch draws it too.
struct Plot {
  std::string red, blue;
  Sheet sheet;
};
Plot RandomPlot(const TempFolder& folder, int width, int height, int points) {
  std::mt19937 random(7);
  std::string red = std::to_string(width) + "\r\n" + std::to_string(height) + "\r\n";
  std::string blue = red;
  for (int i = 0; i < points; ++i) {
    const std::string line =
        std::to_string(random() % width + 1) + "," + std::to_string(random() % height + 1) + "\r\n";
    (i % 3 == 0 ? blue : red) += line;
  }
  Plot plot{folder.Write("red.cor", red), folder.Write("blue.cor", blue), {}};
  HeaderTexts header;
  DrawCoordFile(plot.red, plot.sheet, kRed, header);
  DrawCoordFile(plot.blue, plot.sheet, 0xFF0000, header);
  return plot;
}

TEST(CorbatchPng, FullSizeIsTheSheet) {
  TempFolder folder;
  const Plot plot = RandomPlot(folder, 301, 77, 2000);
  ASSERT_EQ(
      RunCorbatch({plot.red, "--colour", "#0000FF", plot.blue, "--png", folder.Path("out.png")}),
      0);
  const Decoded png = DecodePng(folder.Path("out.png"));
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 301u);
  EXPECT_EQ(png.height, 77u);
  EXPECT_EQ(png.pixels, PlainReduction(plot.sheet, 1));
}

// Sheets large enough to be compressed in several bands on two threads, in both of their forms,
// at full size and reduced: white rows, a full row, points at the edges and side by side, colours
// whose bytes continue the white runs. The wide one's rows are longer than the stretch of
// columns whose points are collected at once.
TEST(CorbatchPng, BandsOfBothFormsAreTheSheet) {
  TempFolder folder;
  const struct {
    std::int32_t width, height, points;
  } kSizes[] = {{2000, 2103, 200000}, {70001, 45, 100000}};
  for (const auto& size : kSizes) {
    for (const SheetForm form : {SheetForm::kDense, SheetForm::kSparse}) {
      const std::string name =
          std::to_string(size.width) + (form == SheetForm::kDense ? " dense" : " sparse");
      Sheet sheet;
      sheet.ForceForm(form);
      sheet.SetSize(size.width, size.height);
      std::mt19937 random(5);
      const Colour kColours[] = {kRed, 0xFF0000, 0xFEFFFF, 0x000000, 0x00FFFF, 0x563412};
      for (int i = 0; i < size.points; ++i) {
        sheet.SetPixel(static_cast<std::int32_t>(random() % static_cast<unsigned>(size.width)),
                       static_cast<std::int32_t>(random() % static_cast<unsigned>(size.height)),
                       kColours[random() % 6]);
      }
      for (std::int32_t c = 0; c < size.width; ++c) sheet.SetPixel(c, 7, kColours[c % 6]);
      for (std::int32_t r = 0; r < size.height; ++r) {
        sheet.SetPixel(0, r, kRed);
        sheet.SetPixel(size.width - 1, r, 0xFF0000);
        sheet.SetPixel(65535, r, 0x0000FE);  // the last column of a stretch, and the first after
        sheet.SetPixel(65536, r, 0x0000FE);
      }
      for (std::int32_t r = 20; r < 30; ++r) {
        for (std::int32_t c = 0; c < size.width; ++c) sheet.SetPixel(c, r, kWhite);
      }
      ASSERT_EQ(sheet.IsDense(), form == SheetForm::kDense) << name;
      for (const std::int64_t factor : {1, 3}) {
        const std::string file = folder.Path("bands.png");
        PreparePng(file, sheet, factor).Commit();
        const Decoded png = DecodePng(file);
        ASSERT_TRUE(png.ok) << name << " factor " << factor;
        EXPECT_EQ(png.width, ReducedSide(size.width, factor)) << name;
        EXPECT_EQ(png.height, ReducedSide(size.height, factor)) << name;
        EXPECT_TRUE(png.pixels == PlainReduction(sheet, factor)) << name << " factor " << factor;
      }
    }
  }
}

// --fit: the smallest factor that fits, blocks cut by the edges included.
TEST(CorbatchPng, FitIsTheReduction) {
  TempFolder folder;
  const Plot plot = RandomPlot(folder, 301, 77, 500);
  const struct {
    const char* fit;
    std::int64_t factor;
  } kCases[] = {
      {"301x77", 1},   // fits as it is
      {"300x77", 2},   // one column too wide: 151 x 39
      {"100x100", 4},  // 76 x 20
      {"10x1", 77},    // the height decides: 4 x 1
      {"1x1", 301},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(RunCorbatch({plot.red, "--colour", "#0000FF", plot.blue, "--png",
                           folder.Path("fit.png"), "--fit", c.fit}),
              0)
        << c.fit;
    const Decoded png = DecodePng(folder.Path("fit.png"));
    ASSERT_TRUE(png.ok) << c.fit;
    EXPECT_EQ(png.width, ReducedSide(301, c.factor)) << c.fit;
    EXPECT_EQ(png.height, ReducedSide(77, c.factor)) << c.fit;
    EXPECT_EQ(png.pixels, PlainReduction(plot.sheet, c.factor)) << c.fit;
  }
}

TEST(CorbatchPng, FailureLeavesNoFileAndTheOldOne) {
  TempFolder folder;
  const std::string in = folder.Write("in.cor", "3\r\n2\r\n1,1\r\n");
  const std::string old_png = folder.Write("out.png", "old");
  // The bitmap cannot be made: the PNG beside it does not take its place either.
  std::string err;
  EXPECT_EQ(RunCorbatch({in, "--png", old_png, "--bmp", folder.Path("no/such.bmp")}, &err), 1);
  EXPECT_EQ(testing::ReadFile(old_png), "old");
  // A write that fails inside the library comes back as the bitmap's write error does.
  EXPECT_EQ(RunCorbatch({in, "--png", "/dev/full"}, &err), 1);
  EXPECT_EQ(err, "corbatch: /dev/full: Stream-Schreibfehler.\n");
  // A sheet without pixels has no PNG.
  const std::string empty = folder.Write("empty.cor", "0\r\n2\r\n1,1\r\n");
  EXPECT_EQ(RunCorbatch({empty, "--png", old_png}, &err), 1);
  EXPECT_NE(err.find("PNG"), std::string::npos) << err;
  EXPECT_EQ(testing::ReadFile(old_png), "old");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"empty.cor", "in.cor", "out.png"}));
}

TEST(CorbatchPng, UsageErrors) {
  const Args kCases[] = {
      {"a.cor", "--png"},
      {"a.cor", "--png", ""},
      {"a.cor", "--png", "x.png", "--png", "y.png"},
      {"a.cor", "--fit", "10x10"},  // without --png
      {"a.cor", "--png", "x.png", "--fit", "10"},
      {"a.cor", "--png", "x.png", "--fit", "0x10"},
      {"a.cor", "--png", "x.png", "--fit", "10x-1"},
      {"a.cor", "--png", "x.png", "--fit", "10x+1"},
      {"a.cor", "--png", "x.png", "--fit", "x10"},
      {"a.cor", "--png", "x.png", "--fit", "10x10x"},
      {"a.cor", "--png", "x.png", "--fit", "1x1", "--fit", "2x2"},
      {"a.cor", "--png", "same", "--bmp", "same"},
      {"a.cor", "--png", "same", "--cor", "same"},
  };
  for (const Args& args : kCases) {
    std::string err, joined;
    for (const auto& a : args) joined += "[" + a + "]";
    EXPECT_EQ(RunCorbatch(args, &err), 2) << joined;
    EXPECT_NE(err.find("usage: corbatch"), std::string::npos) << joined;
  }
}

// PNG's limit is 2^31 - 1 a side; a row is written from one buffer, so it has a limit too.
TEST(CorbatchPng, Limits) {
  EXPECT_TRUE(PngFits(1, 1));
  EXPECT_TRUE(PngFits(kMaxPngRowPixels, kMaxPngSide));
  EXPECT_FALSE(PngFits(kMaxPngRowPixels + 1, 1));
  EXPECT_FALSE(PngFits(1, kMaxPngSide + 1));
  EXPECT_FALSE(PngFits(0, 1));
}

}  // namespace
}  // namespace corview
