// The PNG file as written here (libpng writes the signature and frames the chunks; the
// compressed rows are our own, core/RunDeflate):
//
//   part        content
//   signature   89 50 4E 47 0D 0A 1A 0A
//   IHDR        width, height (each 1 .. 2^31 - 1), bit depth 8, colour type 2 (RGB),
//               compression 0, filter method 0, interlace 0 (none)
//   IDAT ...    one zlib stream over the rows, top row first; each row a filter byte 0 (none)
//               and three bytes a pixel: red, green, blue. The stream: 78 01, the deflate
//               pieces of the bands of rows in order, the Adler-32 of the rows (big-endian)
//   IEND
//
// A colour value holds red in its lowest byte, so pixel bytes are value, value >> 8,
// value >> 16. A sheet is mostly runs of white: the rows are not filtered, and the encoder
// turns each run into a few matches, so the cost follows the points. The full-size image is
// cut into bands of rows that two threads compress independently (figures in bench/README.md).
#include "core/Png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <exception>
#include <span>
#include <thread>
#include <vector>

#include "core/Numbers.h"
#include "core/Overview.h"
#include "core/PointScan.h"
#include "core/RunDeflate.h"

namespace corview {
namespace {

// Rows are compressed in bands of about this many uncompressed bytes (at least one row): small
// enough that the compressed bands held at a time cost little memory, large enough that
// starting a thread and ending a piece are lost in a band.
constexpr std::int64_t kBandBytes = std::int64_t{4} << 20;
// A sheet of points is cut into about this many bands, each at most kSparseBandBytes.
constexpr std::int64_t kSparseBands = 8;
constexpr std::int64_t kSparseBandBytes = std::int64_t{256} << 20;
// Compressed bytes gathered before they go out as one chunk; a chunk holds at most 2^31 - 1.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxChunkBytes = std::size_t{1} << 30;
// A dense row's points are collected this many columns at a time.
constexpr std::int32_t kCollectColumns = 1 << 16;
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x01};  // deflate, 32 KiB window, no dictionary

void RaiseCreate(int, const std::string& file_name, const std::string&) {
  throw CreateError(file_name);
}
void RaiseWrite(int, const std::string&, const std::string&) { throw StreamWriteError(); }
constexpr AtomicFile::Raise kPngRaise = {&RaiseCreate, &RaiseWrite};

// libpng writes through this; an error of ours must not pass through its C frames, so it
// waits here until libpng has returned.
struct Output {
  AtomicFile* file;
  std::exception_ptr error;
};

void WriteToFile(png_structp png, png_bytep data, std::size_t length) {
  auto* output = static_cast<Output*>(png_get_io_ptr(png));
  if (output->error) return;
  try {
    output->file->Write(data, length);
  } catch (...) {
    output->error = std::current_exception();
  }
}
void FlushNothing(png_structp) {}
void IgnoreWarning(png_structp, png_const_charp) {}

// libpng reports its own errors by a long jump; this frame takes it, and holds nothing that
// a jump could skip the destruction of.
template <typename Call>
bool Guarded(png_structp png, Call call) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  call();
  return true;
}

// Signature, header, chunks and end through libpng.
class Frame {
 public:
  explicit Frame(AtomicFile& file) : output_{&file, nullptr} {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, &IgnoreWarning);
    if (png_ == nullptr) throw std::bad_alloc();
    info_ = png_create_info_struct(png_);
    if (info_ == nullptr) {
      png_destroy_write_struct(&png_, nullptr);
      throw std::bad_alloc();
    }
    png_set_write_fn(png_, &output_, &WriteToFile, &FlushNothing);
  }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  ~Frame() { png_destroy_write_struct(&png_, &info_); }

  // The signature and the header.
  void Begin(std::int64_t width, std::int64_t height) {
    png_structp png = png_;
    png_infop info = info_;
    const auto w = static_cast<png_uint_32>(width);
    const auto h = static_cast<png_uint_32>(height);
    Check(Guarded(png, [png, info, w, h] {
      png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
      png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      png_write_info(png, info);
    }));
  }

  // The bytes as IDAT chunks.
  void Data(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      const std::size_t part = std::min(bytes.size(), kMaxChunkBytes);
      Chunk("IDAT", bytes.data(), part);
      bytes = bytes.subspan(part);
    }
  }
  void End() { Chunk("IEND", nullptr, 0); }

 private:
  void Chunk(const char* name, const std::uint8_t* data, std::size_t size) {
    png_structp png = png_;
    const auto* chunk_name = reinterpret_cast<png_const_bytep>(name);
    Check(Guarded(png,
                  [png, chunk_name, data, size] { png_write_chunk(png, chunk_name, data, size); }));
  }
  void Check(bool done) {
    if (output_.error) std::rethrow_exception(output_.error);
    if (!done) throw StreamWriteError();
  }

  Output output_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// The zlib stream around the deflate pieces: its header before the first, the Adler-32 of all
// of them after the last.
class ZlibStream {
 public:
  explicit ZlibStream(Frame& frame) : frame_(frame) {}
  // Writes what `deflater` has made so far; `last` once it has ended the stream.
  void Write(RunDeflater& deflater, bool last) {
    if (last) {
      const std::uint32_t adler = AdlerJoin(adler_, deflater.Adler(), deflater.Length());
      const std::uint8_t trailer[4] = {
          static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
          static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
      deflater.Append(trailer);
    }
    frame_.Data(deflater.Output());
    deflater.ClearOutput();
  }
  // A piece that another deflater continues.
  void EndPiece(RunDeflater& deflater) {
    Write(deflater, false);
    adler_ = AdlerJoin(adler_, deflater.Adler(), deflater.Length());
  }

 private:
  Frame& frame_;
  std::uint32_t adler_ = 1;  // of the pieces before
};

// Rows [first, last) of a dense sheet, each its filter byte and pixels. The points of a row
// are collected first, a stretch of columns at a time, and then written: the collection finds
// them without a branch per point, and the writing loops over them without a guess to miss.
void DeflateDenseRows(const Sheet& sheet, std::int32_t first, std::int32_t last, RunDeflater& out) {
  const std::int32_t width = sheet.Width();
  std::vector<std::int32_t> columns(static_cast<std::size_t>(std::min(width, kCollectColumns)) +
                                    kCollectSlack);
  for (std::int32_t row = first; row < last; ++row) {
    const std::uint8_t* pixels = sheet.Row(row);
    out.Byte(0);
    std::uint64_t done = 0;  // bytes of the row given to `out`
    for (std::int32_t from = 0; from < width; from += kCollectColumns) {
      const std::int32_t to = from + std::min(width - from, kCollectColumns);
      const std::size_t found = CollectPoints(pixels, from, to, columns.data());
      // The sheet holds blue, green, red: the reverse of the file's order.
      out.Pixels(pixels, columns.data(), found, done);
    }
    out.Run(0xFF, sheet.RowBytes() - done);
  }
}

// The same for a sheet of any form, from its points.
void DeflateRows(const Sheet& sheet, std::int32_t first, std::int32_t last, RunDeflater& out) {
  if (sheet.IsDense()) {
    DeflateDenseRows(sheet, first, last, out);
    return;
  }
  const std::uint64_t width = static_cast<std::uint64_t>(sheet.Width());
  std::int32_t row = first;
  std::uint64_t column = 0;  // the next pixel of `row` to write
  out.Byte(0);
  sheet.ForEachPointIn(
      0, sheet.Width(), first, last, [&](std::int32_t c, std::int32_t r, Colour colour) {
        for (; row < r; ++row) {
          out.Run(0xFF, 3 * (width - column));
          out.Byte(0);
          column = 0;
        }
        out.Run(0xFF, 3 * (static_cast<std::uint64_t>(c) - column));
        out.Pixel(static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                  static_cast<std::uint8_t>(colour >> 16));
        column = static_cast<std::uint64_t>(c) + 1;
      });
  out.Run(0xFF, 3 * (width - column));
  for (++row; row < last; ++row) {
    out.Byte(0);
    out.Run(0xFF, 3 * width);
  }
}

void WriteFullSize(ZlibStream& stream, const Sheet& sheet) {
  const std::int64_t row_bytes = std::int64_t{3} * sheet.Width() + 1;
  std::int64_t band_rows = kBandBytes / row_bytes;
  if (!sheet.IsDense()) {
    // Each band asks a sheet of points for its rows, which costs a search in every column:
    // a few large bands, as large as the memory of their compressed rows allows.
    band_rows = std::min(std::max(band_rows, (sheet.Height() + kSparseBands - 1) / kSparseBands),
                         kSparseBandBytes / row_bytes);
  }
  band_rows = std::clamp<std::int64_t>(band_rows, 1, sheet.Height());
  const std::int64_t bands = (sheet.Height() + band_rows - 1) / band_rows;
  // Even bands go to one encoder, odd ones to the other, each reused from band to band: its
  // buffer stays, and the last band's code starts the next.
  RunDeflater even(kZlibHeader), odd;
  const auto encode = [&](std::int64_t band) {
    RunDeflater& out = band % 2 == 0 ? even : odd;
    if (band >= 2) out.Restart();
    const auto first = static_cast<std::int32_t>(band * band_rows);
    const auto last =
        static_cast<std::int32_t>(std::min<std::int64_t>(sheet.Height(), (band + 1) * band_rows));
    DeflateRows(sheet, first, last, out);
    out.EndPiece(band == bands - 1);
  };
  const auto write = [&](std::int64_t band) {
    RunDeflater& out = band % 2 == 0 ? even : odd;
    if (band == bands - 1) {
      stream.Write(out, true);
    } else {
      stream.EndPiece(out);
    }
  };
  const bool two_threads = bands >= 2 && std::thread::hardware_concurrency() >= 2;
  // A sheet that holds only its points takes in the writes it has pending at its first read;
  // that read happens here, before a second thread reads beside this one.
  static_cast<void>(sheet.HasPoints());
  for (std::int64_t band = 0; band < bands; band += 2) {
    const bool pair = band + 1 < bands;
    if (two_threads && pair) {
      std::exception_ptr odd_error;
      {
        std::jthread helper([&] {
          try {
            encode(band + 1);
          } catch (...) {
            odd_error = std::current_exception();
          }
        });
        encode(band);
      }
      if (odd_error) std::rethrow_exception(odd_error);
    } else {
      encode(band);
      if (pair) encode(band + 1);
    }
    write(band);
    if (pair) write(band + 1);
  }
}

void WriteReduced(ZlibStream& stream, const Sheet& sheet, std::int64_t factor) {
  RunDeflater out(kZlibHeader);
  std::vector<std::uint8_t> row;
  ForEachReducedRow(sheet, factor, [&](std::int64_t, std::span<const Colour> colours) {
    row.resize(colours.size() * 3);
    for (std::size_t x = 0; x < colours.size(); ++x) {
      row[3 * x] = static_cast<std::uint8_t>(colours[x]);
      row[3 * x + 1] = static_cast<std::uint8_t>(colours[x] >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(colours[x] >> 16);
    }
    out.Byte(0);
    out.Bytes(row.data(), row.size());
    if (out.Output().size() >= kChunkBytes) stream.Write(out, false);
  });
  out.EndPiece(true);
  stream.Write(out, true);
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
  {
    Frame frame(file);
    frame.Begin(width, height);
    ZlibStream stream(frame);
    if (factor <= 1) {
      WriteFullSize(stream, sheet);
    } else {
      WriteReduced(stream, sheet, factor);
    }
    frame.End();
  }
  file.Finish();
  return file;
}

}  // namespace corview
