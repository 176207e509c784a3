// The run-length deflate encoder against zlib's inflate: the input is a little program of
// literal bytes, runs and cuts into pieces (each piece its own encoder, as the bands of a PNG
// are); the joined stream must inflate, Adler-32 checked, to exactly the bytes described.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/RunDeflate.h"

namespace {

constexpr std::size_t kMaxBytes = std::size_t{4} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corview::RunDeflater;
  std::vector<std::uint8_t> expected;
  std::vector<std::uint8_t> zlib = {0x78, 0x01};
  std::uint32_t adler = 1;
  auto deflater = std::make_unique<RunDeflater>();
  const auto end_piece = [&](bool last) {
    deflater->EndPiece(last);
    const auto out = deflater->Output();
    zlib.insert(zlib.end(), out.begin(), out.end());
    adler = corview::AdlerJoin(adler, deflater->Adler(), deflater->Length());
  };

  std::size_t i = 0;
  const auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
  while (i < size) {
    const std::uint8_t op = next();
    switch (op & 3) {
      case 0: {  // one byte
        const std::uint8_t value = next();
        if (expected.size() + 1 > kMaxBytes) break;
        deflater->Byte(value);
        expected.push_back(value);
        break;
      }
      case 1: {  // a run, up to 2^16 << 7 long: long enough for the closed form's long path
        const std::uint8_t value = next();
        std::size_t count = next();
        count |= std::size_t{next()} << 8;
        count <<= (op >> 2) & 7;
        if (expected.size() + count > kMaxBytes) break;
        deflater->Run(value, count);
        expected.insert(expected.end(), count, value);
        break;
      }
      case 2:  // the next piece, by a new encoder or the same one restarted
        end_piece(false);
        if (op & 4) {
          deflater->Restart();
        } else {
          deflater = std::make_unique<RunDeflater>();
        }
        break;
      default: {  // up to 63 bytes as they stand
        const std::size_t count = std::min<std::size_t>(op >> 2, size - i);
        if (expected.size() + count > kMaxBytes) break;
        deflater->Bytes(data + i, count);
        expected.insert(expected.end(), data + i, data + i + count);
        i += count;
        break;
      }
    }
  }
  end_piece(true);
  for (int shift = 24; shift >= 0; shift -= 8) {
    zlib.push_back(static_cast<std::uint8_t>(adler >> shift));
  }

  std::vector<std::uint8_t> inflated(expected.size() + 1);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) std::abort();
  z.next_in = zlib.data();
  z.avail_in = static_cast<uInt>(zlib.size());
  z.next_out = inflated.data();
  z.avail_out = static_cast<uInt>(inflated.size());
  const int result = inflate(&z, Z_FINISH);
  const std::size_t produced = z.total_out;
  const bool all_read = z.avail_in == 0;
  inflateEnd(&z);
  if (result != Z_STREAM_END || !all_read || produced != expected.size()) std::abort();
  inflated.resize(produced);
  if (inflated != expected) std::abort();
  return 0;
}
