// The PNG file as written here (the library, libspng, lays out the chunks):
//
//   part        content
//   signature   89 50 4E 47 0D 0A 1A 0A
//   IHDR        width, height (each 1 .. 2^31 - 1), bit depth 8, colour type 2 (RGB),
//               compression 0, filter method 0, interlace 0 (none)
//   IDAT ...    one zlib stream over the rows, top row first; each row a filter byte 0 (none)
//               and three bytes a pixel: red, green, blue
//   IEND
//
// A colour value holds red in its lowest byte, so pixel bytes are value, value >> 8,
// value >> 16. Rows are not filtered and zlib runs at level 1 with the run-length strategy:
// a sheet is mostly runs of white, and the faster settings keep the save near the speed of the
// bitmap's (the figures are in bench/README.md).
#include "core/Png.h"

#include <spng.h>
#include <zlib.h>

#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <vector>

#include "core/Numbers.h"
#include "core/Overview.h"

namespace corview {
namespace {

constexpr int kCompressionLevel = 1;
constexpr int kCompressionStrategy = Z_RLE;

void RaiseCreate(int, const std::string& file_name, const std::string&) {
  throw CreateError(file_name);
}
void RaiseWrite(int, const std::string&, const std::string&) { throw StreamWriteError(); }
constexpr AtomicFile::Raise kPngRaise = {&RaiseCreate, &RaiseWrite};

struct ContextFree {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

// The library writes through this; an error of ours must not pass through its C frames, so it
// waits here until the library has returned.
struct Output {
  AtomicFile* file;
  std::exception_ptr error;
};

int WriteToFile(spng_ctx*, void* user, void* data, std::size_t length) {
  auto* output = static_cast<Output*>(user);
  try {
    output->file->Write(data, length);
    return 0;
  } catch (...) {
    output->error = std::current_exception();
    return SPNG_IO_ERROR;
  }
}

class Encoder {
 public:
  Encoder(AtomicFile& file, std::int64_t width, std::int64_t height)
      : output_{&file, nullptr}, context_(spng_ctx_new(SPNG_CTX_ENCODER)) {
    if (!context_) throw std::bad_alloc();
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(width);
    header.height = static_cast<std::uint32_t>(height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    Check(spng_set_png_stream(context_.get(), &WriteToFile, &output_));
    Check(spng_set_image_limits(context_.get(), static_cast<std::uint32_t>(kMaxPngSide),
                                static_cast<std::uint32_t>(kMaxPngSide)));
    Check(spng_set_ihdr(context_.get(), &header));
    Check(spng_set_option(context_.get(), SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING));
    Check(spng_set_option(context_.get(), SPNG_IMG_COMPRESSION_LEVEL, kCompressionLevel));
    Check(spng_set_option(context_.get(), SPNG_IMG_COMPRESSION_STRATEGY, kCompressionStrategy));
    Check(spng_encode_image(context_.get(), nullptr, 0, SPNG_FMT_PNG,
                            SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
  }

  // The last row ends the image and writes the file's end.
  void Row(std::span<const std::uint8_t> row) {
    const int result = spng_encode_row(context_.get(), row.data(), row.size());
    if (result != SPNG_EOI) Check(result);
  }

 private:
  void Check(int result) {
    if (output_.error) std::rethrow_exception(output_.error);
    if (result == SPNG_EMEM) throw std::bad_alloc();
    if (result != 0) throw StreamWriteError();
  }

  Output output_;
  std::unique_ptr<spng_ctx, ContextFree> context_;
};

void Put(std::uint8_t* pixel, Colour colour) {
  pixel[0] = static_cast<std::uint8_t>(colour);
  pixel[1] = static_cast<std::uint8_t>(colour >> 8);
  pixel[2] = static_cast<std::uint8_t>(colour >> 16);
}

}  // namespace

bool PngFits(std::int64_t width, std::int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxPngSide && height <= kMaxPngSide &&
         width <= kMaxPngRowPixels;
}

AtomicFile PreparePng(const std::string& file_name, const Sheet& sheet, std::int64_t factor) {
  const std::int64_t width = ReducedSide(sheet.Width(), factor);
  const std::int64_t height = ReducedSide(sheet.Height(), factor);
  if (sheet.Empty()) throw PngSizeError("Ein leeres Bild l\xE4sst sich nicht als PNG speichern");
  if (!PngFits(width, height)) {
    throw PngSizeError("Das Bild ist mit " + IntToStr(width) + " x " + IntToStr(height) +
                       " Pixeln zu gro\xDF f\xFCr eine PNG-Datei (h\xF6"
                       "chstens " +
                       IntToStr(kMaxPngSide) + " Pixel je Seite und " + IntToStr(kMaxPngRowPixels) +
                       " Pixel je Zeile)");
  }

  AtomicFile file(file_name, kPngRaise);
  Encoder encoder(file, width, height);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  if (factor <= 1) {
    for (std::int32_t r = 0; r < sheet.Height(); ++r) {
      std::memset(row.data(), 0xFF, row.size());
      sheet.ForEachPointIn(
          0, sheet.Width(), r, r + 1, [&](std::int32_t column, std::int32_t, Colour colour) {
            Put(row.data() + std::size_t{3} * static_cast<std::size_t>(column), colour);
          });
      encoder.Row(row);
    }
  } else {
    ForEachReducedRow(sheet, factor, [&](std::int64_t, std::span<const Colour> colours) {
      for (std::size_t x = 0; x < colours.size(); ++x) Put(row.data() + 3 * x, colours[x]);
      encoder.Row(row);
    });
  }
  file.Finish();
  return file;
}

}  // namespace corview
