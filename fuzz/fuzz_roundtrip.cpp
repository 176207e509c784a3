// Writes a sheet decoded from the input as a coordinate file and as a bitmap, checks both files
// byte for byte against the formats, and draws the coordinate file back onto a fresh sheet:
// every point comes back where it was, in the drawing colour, and nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "coords/CoordWriter.h"
#include "coords/Draw.h"
#include "core/Bitmap.h"
#include "core/Errors.h"
#include "fuzz/FuzzSupport.h"

namespace {

using corview::Colour;
using corview::HeaderTexts;
using corview::Sheet;

// The header keeps whatever form of the number the source file had; any of them must read
// back as the same size.
std::string HeaderText(std::int32_t value, std::uint8_t form) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(value));
  switch (form % 6) {
    case 0:
      return std::to_string(value);
    case 1:
      return "  " + std::to_string(value);
    case 2:
      return "00" + std::to_string(value);
    case 3:
      return "+" + std::to_string(value);
    case 4:
      return std::string("$") + hex;
    default:
      return std::string(" 0x000") + hex;
  }
}

std::string ExpectedCoordFile(const Sheet& sheet, const std::string& width_text,
                              const std::string& height_text) {
  std::string out = width_text + "\r\n" + height_text + "\r\n";
  for (std::int32_t c = 0; c < sheet.Width(); ++c) {
    for (std::int32_t r = 0; r < sheet.Height(); ++r) {
      if (sheet.Pixel(c, r) != corview::kWhite) {
        out += std::to_string(c + 1) + "," + std::to_string(sheet.Height() - r) + "\r\n";
      }
    }
  }
  return out;
}

void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

std::string ExpectedBitmap(const Sheet& sheet) {
  const std::uint32_t w = static_cast<std::uint32_t>(sheet.Width());
  const std::uint32_t h = static_cast<std::uint32_t>(sheet.Height());
  const std::uint32_t row_size = (w * 24 + 31) / 32 * 4;
  std::string out = "BM";
  PutLe(out, 54 + row_size * h, 4);
  PutLe(out, 0, 4);
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, w, 4);
  PutLe(out, h, 4);
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  PutLe(out, 0, 4);
  PutLe(out, row_size * h, 4);
  PutLe(out, static_cast<std::uint32_t>(sheet.Resolution()), 4);
  PutLe(out, static_cast<std::uint32_t>(sheet.Resolution()), 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  for (std::int32_t r = sheet.Height() - 1; r >= 0; --r) {
    for (std::int32_t c = 0; c < sheet.Width(); ++c) {
      const Colour p = sheet.Pixel(c, r);
      out.push_back(static_cast<char>(p >> 16));
      out.push_back(static_cast<char>(p >> 8));
      out.push_back(static_cast<char>(p));
    }
    out.append(row_size - 3 * w, '\0');
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const corview::fuzz::ScratchFile cor_file("roundtrip.cor");
  static const corview::fuzz::ScratchFile bmp_file("roundtrip.bmp");
  const std::string& cor_path = cor_file.Path();
  const std::string& bmp_path = bmp_file.Path();
  corview::fuzz::ByteSource in(data, size);
  const std::uint8_t forms = in.Next();
  const Colour colour = corview::fuzz::kPalette[1 + in.Next() % 3];
  // Wider than the writer's strip of 64 columns, so that strips meet.
  const Sheet sheet = corview::fuzz::DecodeSheet(in, 150, 70);
  const std::string width_text = HeaderText(sheet.Width(), forms);
  const std::string height_text = HeaderText(sheet.Height(), forms >> 4);

  const int free_fd = corview::fuzz::LowestFreeDescriptor();
  corview::WriteCoordFile(cor_path, width_text, height_text, sheet);
  const std::string expected = ExpectedCoordFile(sheet, width_text, height_text);
  if (corview::fuzz::ReadWhole(cor_path) != expected) std::abort();
  corview::SaveBitmap(bmp_path, sheet);
  if (corview::fuzz::ReadWhole(bmp_path) != ExpectedBitmap(sheet)) std::abort();

  Sheet back;
  HeaderTexts header;
  bool points = false;
  try {
    corview::DrawCoordFile(cor_path, back, colour, header);
    points = true;
  } catch (const corview::ConvertError& e) {
    // A file of only its header has one empty point line, which does not convert.
    if (expected.size() != width_text.size() + height_text.size() + 4) std::abort();
    if (std::string(e.what()) != "'' ist kein g\xFCltiger Integerwert") std::abort();
  }
  if (corview::fuzz::LowestFreeDescriptor() != free_fd) std::abort();
  if (header.width_text != width_text || header.height_text != height_text) std::abort();
  if (back.Width() != sheet.Width() || back.Height() != sheet.Height()) std::abort();
  for (std::int32_t r = 0; r < sheet.Height(); ++r) {
    for (std::int32_t c = 0; c < sheet.Width(); ++c) {
      const bool was_point = sheet.Pixel(c, r) != corview::kWhite;
      if (was_point && !points) std::abort();
      if (back.Pixel(c, r) != (was_point ? colour : corview::kWhite)) std::abort();
    }
  }
  return 0;
}
