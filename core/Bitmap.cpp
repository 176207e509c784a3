// The bitmap file: uncompressed, 24 bits per pixel, integers little-endian.
//
//   offset  size  field                       value
//   0       2     file type                   "BM"
//   2       4     file size                   54 + image size
//   6       2     reserved                    0
//   8       2     reserved                    0
//   10      4     offset of the pixel data    54
//   14      4     size of the info header     40
//   18      4     width                       the sheet's width
//   22      4     height                      the sheet's height, positive: rows bottom-up
//   26      2     planes                      1
//   28      2     bits per pixel              24
//   30      4     compression                 0
//   34      4     image size                  row size x height
//   38      4     horizontal pixels per metre Sheet::Resolution()
//   42      4     vertical pixels per metre   Sheet::Resolution()
//   46      4     colours used                0
//   50      4     important colours           0
//   54      ...   pixel rows                  bottom row first; each pixel blue, green, red;
//                                             each row padded with zeros to the row size
//
// Row size = ((width x 24 + 31) div 32) x 4. No colour table. An empty sheet gives a file of
// 0 bytes; a sheet whose file would pass 4294967295 bytes cannot be one.
#include "core/Bitmap.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/AtomicFile.h"
#include "core/Errors.h"

namespace corview {
namespace {

constexpr std::uint32_t kHeaderBytes = 54;
// Rows of at least this size go to the system straight from the sheet; smaller ones are
// gathered into a chunk first, so that a narrow sheet does not cost a call per row.
constexpr std::size_t kDirectRowBytes = 64 * 1024;
constexpr std::size_t kChunkBytes = 4 * 1024 * 1024;

void RaiseCreate(int, const std::string& file_name, const std::string&) {
  throw CreateError(file_name);
}
void RaiseWrite(int, const std::string&, const std::string&) { throw StreamWriteError(); }
constexpr AtomicFile::Raise kBitmapRaise = {&RaiseCreate, &RaiseWrite};

// The 54 header bytes, each field put at its offset from the table above.
class Header {
 public:
  void Put(std::size_t offset, std::size_t size, std::uint64_t value) {
    for (std::size_t i = 0; i < size; ++i)
      bytes_[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  const std::uint8_t* Data() const { return bytes_.data(); }
  static constexpr std::size_t Size() { return kHeaderBytes; }

 private:
  std::array<std::uint8_t, kHeaderBytes> bytes_{};
};

// Bytes on their way to the file, gathered into chunks.
class ChunkedOutput {
 public:
  explicit ChunkedOutput(AtomicFile& file)
      : file_(file), chunk_(std::make_unique_for_overwrite<std::uint8_t[]>(kChunkBytes)) {}
  void Fill(std::uint8_t byte, std::size_t count) {
    while (count > 0) {
      const std::size_t part = std::min(count, Room());
      std::memset(chunk_.get() + used_, byte, part);
      used_ += part;
      count -= part;
    }
  }
  void Pixel(Colour colour) {
    if (Room() < 3) Flush();
    Sheet::Encode(chunk_.get() + used_, colour);
    used_ += 3;
  }
  void Flush() {
    file_.Write(chunk_.get(), used_);
    used_ = 0;
  }

 private:
  std::size_t Room() {
    if (used_ == kChunkBytes) Flush();
    return kChunkBytes - used_;
  }
  AtomicFile& file_;
  std::unique_ptr<std::uint8_t[]> chunk_;
  std::size_t used_ = 0;
};

// A sparse sheet's rows, bottom-up. Rows that fit a chunk go a chunk of rows at a time, each
// chunk made white and given the points of its rows; wider rows go one at a time, the white
// between their points written out run by run.
void WriteSparseRows(AtomicFile& file, const Sheet& sheet, std::size_t row_size) {
  const std::size_t data_bytes = static_cast<std::size_t>(sheet.Width()) * 3;
  // The rows go up the sheet, each column's points taken from its end.
  ColumnCursors cursors(sheet.Sparse().Points());
  if (row_size > kChunkBytes) {
    ChunkedOutput out(file);
    for (std::int32_t row = sheet.Height() - 1; row >= 0; --row) {
      std::size_t done = 0;  // bytes of the row
      // The rows below are taken: this row's points, from the left.
      cursors.TakeFrom(static_cast<std::uint32_t>(row), [&](const SparsePoint& point) {
        const std::size_t at = static_cast<std::size_t>(point.column) * 3;
        out.Fill(0xFF, at - done);
        out.Pixel(point.colour);
        done = at + 3;
      });
      out.Fill(0xFF, data_bytes - done);
      out.Fill(0, row_size - data_bytes);
    }
    out.Flush();
    return;
  }
  const auto rows_per_chunk = static_cast<std::int32_t>(
      std::min(kChunkBytes / row_size, static_cast<std::size_t>(sheet.Height())));
  const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(
      static_cast<std::size_t>(rows_per_chunk) * row_size);
  for (std::int32_t last = sheet.Height(); last > 0;) {
    const std::int32_t first = std::max(0, last - rows_per_chunk);
    // Row `last - 1` goes first into the chunk, row `first` last.
    const auto row_at = [&](std::int32_t row) {
      return chunk.get() + static_cast<std::size_t>(last - 1 - row) * row_size;
    };
    for (std::int32_t row = first; row < last; ++row) {
      std::memset(row_at(row), 0xFF, data_bytes);
      std::memset(row_at(row) + data_bytes, 0, row_size - data_bytes);
    }
    cursors.TakeFrom(static_cast<std::uint32_t>(first), [&](const SparsePoint& point) {
      Sheet::Encode(
          row_at(static_cast<std::int32_t>(point.row)) + static_cast<std::size_t>(point.column) * 3,
          point.colour);
    });
    file.Write(chunk.get(), static_cast<std::size_t>(last - first) * row_size);
    last = first;
  }
}

void WriteRows(AtomicFile& file, const Sheet& sheet, std::size_t row_size) {
  if (!sheet.IsDense()) {
    WriteSparseRows(file, sheet, row_size);
    return;
  }
  const std::size_t data_bytes = sheet.RowBytes();
  static const std::uint8_t kZeros[4] = {};
  const std::size_t padding = row_size - data_bytes;
  if (data_bytes >= kDirectRowBytes) {
    std::vector<ByteRange> parts;
    for (std::int32_t row = sheet.Height() - 1; row >= 0; --row) {
      parts.push_back({sheet.Row(row), data_bytes});
      if (padding > 0) parts.push_back({kZeros, padding});
      if (parts.size() >= 1024 || row == 0) {
        file.Write(parts);
        parts.clear();
      }
    }
    return;
  }
  // No larger than the file needs, and not cleared: every byte is written before it is used.
  const std::size_t rows_per_chunk =
      std::min(kChunkBytes / row_size, static_cast<std::size_t>(sheet.Height()));
  const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(rows_per_chunk * row_size);
  std::uint8_t* out = chunk.get();
  for (std::int32_t row = sheet.Height() - 1; row >= 0; --row) {
    std::memcpy(out, sheet.Row(row), data_bytes);
    std::memset(out + data_bytes, 0, padding);
    out += row_size;
    if (out == chunk.get() + rows_per_chunk * row_size || row == 0) {
      file.Write(chunk.get(), static_cast<std::size_t>(out - chunk.get()));
      out = chunk.get();
    }
  }
}

}  // namespace

AtomicFile PrepareBitmap(const std::string& file_name, const Sheet& sheet) {
  if (sheet.Empty()) {
    AtomicFile file(file_name, kBitmapRaise);
    file.Finish();
    return file;
  }
  const std::uint64_t row_size = (static_cast<std::uint64_t>(sheet.Width()) * 24 + 31) / 32 * 4;
  const std::uint64_t image_size = row_size * static_cast<std::uint64_t>(sheet.Height());
  // A sheet whose file sizes do not fit their fields cannot be a bitmap file at all: refused
  // before the file is touched.
  if (kHeaderBytes + image_size > UINT32_MAX) throw BitmapSizeError(sheet.Width(), sheet.Height());

  const std::uint32_t resolution = static_cast<std::uint32_t>(sheet.Resolution());
  Header header;
  //         offset, size, value                               field
  header.Put(0, 2, 'B' | 'M' << 8);                               // file type "BM"
  header.Put(2, 4, kHeaderBytes + image_size);                    // file size
  header.Put(6, 2, 0);                                            // reserved
  header.Put(8, 2, 0);                                            // reserved
  header.Put(10, 4, kHeaderBytes);                                // offset of the pixel data
  header.Put(14, 4, 40);                                          // size of the info header
  header.Put(18, 4, static_cast<std::uint32_t>(sheet.Width()));   // width
  header.Put(22, 4, static_cast<std::uint32_t>(sheet.Height()));  // height: rows bottom-up
  header.Put(26, 2, 1);                                           // planes
  header.Put(28, 2, 24);                                          // bits per pixel
  header.Put(30, 4, 0);                                           // compression: none
  header.Put(34, 4, image_size);                                  // image size
  header.Put(38, 4, resolution);                                  // horizontal pixels per metre
  header.Put(42, 4, resolution);                                  // vertical pixels per metre
  header.Put(46, 4, 0);                                           // colours used
  header.Put(50, 4, 0);                                           // important colours

  AtomicFile file(file_name, kBitmapRaise);
  file.Write(header.Data(), header.Size());
  WriteRows(file, sheet, row_size);
  file.Finish();
  return file;
}

void SaveBitmap(const std::string& file_name, const Sheet& sheet) {
  PrepareBitmap(file_name, sheet).Commit();
}

}  // namespace corview
