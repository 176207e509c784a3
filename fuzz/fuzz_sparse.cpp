// Runs one program of sheet operations decoded from the input on a dense and on a sparse sheet
// side by side (resizes, plain and summed writes, reads, point walks over rectangles, drawing
// a small file, noise removal) and checks that both answer every read alike, hold the same
// pixels after each step that changes many, and save to the same .cor and .bmp bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "coords/CoordWriter.h"
#include "coords/Draw.h"
#include "core/Bitmap.h"
#include "core/Errors.h"
#include "filter/Filter.h"
#include "fuzz/FuzzSupport.h"

namespace {

using corview::Colour;
using corview::Sheet;
using corview::SheetForm;

void Check(bool ok) {
  if (!ok) std::abort();
}

Colour PickColour(corview::fuzz::ByteSource& in) {
  const std::uint8_t pick = in.Next();
  if (pick < 252) return corview::fuzz::kPalette[pick & 3];
  if (pick == 252) return 0xAAAAAA;
  return static_cast<Colour>(in.Next() | in.Next() << 8 | in.Next() << 16 | (pick & 1) << 24);
}

std::int32_t Position(corview::fuzz::ByteSource& in, std::int32_t size) {
  return static_cast<std::int32_t>(in.Next() % (size + 2)) - 1;  // one outside at each edge
}

std::vector<std::int64_t> Walk(const Sheet& sheet, std::int32_t c0, std::int32_t c1,
                               std::int32_t r0, std::int32_t r1) {
  std::vector<std::int64_t> seen;
  sheet.ForEachPointIn(c0, c1, r0, r1, [&](std::int32_t c, std::int32_t r, Colour colour) {
    seen.push_back((std::int64_t{r} << 40) | (std::int64_t{c} << 24) | colour);
  });
  return seen;
}

// Both saves of a sheet, or the error's message.
std::string Saved(const Sheet& sheet, const char* name) {
  const corview::fuzz::ScratchFile cor_file((std::string(name) + ".cor").c_str());
  const corview::fuzz::ScratchFile bmp_file((std::string(name) + ".bmp").c_str());
  const std::string& cor = cor_file.Path();
  const std::string& bmp = bmp_file.Path();
  std::string result;
  try {
    corview::WriteCoordFile(cor, "w", "h", sheet);
    corview::SaveBitmap(bmp, sheet);
    result = corview::fuzz::ReadWhole(cor) + "|" + corview::fuzz::ReadWhole(bmp);
  } catch (const corview::Error& e) {
    result = e.what();
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corview::fuzz::ByteSource in(data, size);
  Sheet dense;
  dense.ForceForm(SheetForm::kDense);
  Sheet sparse;
  sparse.ForceForm(SheetForm::kSparse);
  for (int step = 0; step < 200 && !in.Empty(); ++step) {
    const std::int32_t width = dense.Width();
    const std::int32_t height = dense.Height();
    switch (in.Next() % 8) {
      case 0: {  // resize, one side or both, 0 included
        const std::uint8_t how = in.Next();
        const std::int32_t w = in.Next() % 40;
        const std::int32_t h = in.Next() % 40;
        if (how % 3 == 0) {
          dense.SetWidth(w);
          sparse.SetWidth(w);
        } else if (how % 3 == 1) {
          dense.SetHeight(h);
          sparse.SetHeight(h);
        } else {
          dense.SetSize(w, h);
          sparse.SetSize(w, h);
        }
        break;
      }
      case 1:
      case 2: {  // a point drawn a few times over
        const std::int32_t c = Position(in, width);
        const std::int32_t r = Position(in, height);
        const Colour colour = PickColour(in);
        for (int i = 1 + in.Next() % 4; i > 0; --i) {
          dense.AddPixel(c, r, colour);
          sparse.AddPixel(c, r, colour);
        }
        break;
      }
      case 3: {
        const std::int32_t c = Position(in, width);
        const std::int32_t r = Position(in, height);
        const Colour colour = PickColour(in);
        dense.SetPixel(c, r, colour);
        sparse.SetPixel(c, r, colour);
        break;
      }
      case 4: {
        const std::int32_t c = Position(in, width);
        const std::int32_t r = Position(in, height);
        Check(dense.Pixel(c, r) == sparse.Pixel(c, r));
        Check(dense.HasPoints() == sparse.HasPoints());
        break;
      }
      case 5: {  // noise removal, N from -1 to huge, against the step-by-step scan
        const std::uint8_t pick = in.Next();
        const auto mode =
            (pick & 1) != 0 ? corview::FilterMode::kTolerant : corview::FilterMode::kStrict;
        const std::int32_t n =
            pick >= 240 ? 2147483647 : static_cast<std::int32_t>(pick >> 1) % 10 - 1;
        Sheet reference = dense;
        corview::FilterSheetReference(reference, mode, n);
        corview::FilterSheet(dense, mode, n);
        corview::FilterSheet(sparse, mode, n);
        Check(dense == reference);
        Check(sparse == reference);
        break;
      }
      case 6: {
        const std::int32_t c0 = Position(in, width);
        const std::int32_t c1 = Position(in, width) + 1;
        const std::int32_t r0 = Position(in, height);
        const std::int32_t r1 = Position(in, height) + 1;
        Check(Walk(dense, c0, c1, r0, r1) == Walk(sparse, c0, c1, r0, r1));
        break;
      }
      default: {  // a small file drawn over both
        const std::int32_t w = in.Next() % 40;
        const std::int32_t h = in.Next() % 40;
        std::string file = std::to_string(w) + "\r\n" + std::to_string(h) + "\r\n";
        for (int i = 1 + in.Next() % 16; i > 0; --i) {
          file += std::to_string(Position(in, w) + 1) + "," + std::to_string(Position(in, h) + 1);
          file += "\r\n";
        }
        const corview::fuzz::ScratchFile scratch("sparse-in.cor");
        const std::string& path = scratch.Path();
        corview::fuzz::WriteWhole(path, file);
        const Colour colour = PickColour(in);
        corview::HeaderTexts texts;
        corview::DrawCoordFile(path, dense, colour, texts);
        corview::DrawCoordFile(path, sparse, colour, texts);
        break;
      }
    }
    Check(dense.Width() == sparse.Width() && dense.Height() == sparse.Height());
  }
  Check(dense == sparse);
  Check(sparse.Empty() || !sparse.IsDense());
  Check(Saved(dense, "dense") == Saved(sparse, "sparse"));
  return 0;
}
