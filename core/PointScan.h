#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corview {

// Finding the points of a sheet row: a white pixel is the three bytes 0xFF 0xFF 0xFF, so
// sixteen white pixels in a row are six 64-bit words of all ones, and one test skips them.
// Where points are, eight pixels at a time are turned into a bit mask without a branch per
// pixel, and the mask's set bits are the points.

namespace point_scan {

// Bit 3i set when pixel i of the eight pixels in w[0..2] is not white.
inline std::uint32_t PointMask8(const std::uint64_t* w) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  constexpr std::uint64_t kGather = 0x0102040810204080;  // bit 8j goes to bit 56 + j
  std::uint32_t bytes = 0;                               // bit j: byte j is not 0xFF
  for (int i = 0; i < 3; ++i) {
    const std::uint64_t x = ~w[i];
    const std::uint64_t nonzero = (((x & kLow7) + kLow7) | x) & kHigh;
    bytes |= static_cast<std::uint32_t>(((nonzero >> 7) * kGather) >> 56) << (8 * i);
  }
  return (bytes | bytes >> 1 | bytes >> 2) & 0x249249;
}

}  // namespace point_scan

// Calls visit(column) for every pixel in [first, last) of the row that is not white, left to
// right. The row may change under visit only at the pixel being visited.
template <typename Visit>
inline void ForEachPoint(const std::uint8_t* row, std::int32_t first, std::int32_t last,
                         Visit&& visit) {
  constexpr std::uint64_t kAllWhite = ~std::uint64_t{0};
  std::int32_t c = first;
  if constexpr (std::endian::native == std::endian::little) {
    for (; last - c >= 16; c += 16) {
      std::uint64_t w[6];
      std::memcpy(w, row + std::ptrdiff_t{c} * 3, sizeof w);
      if ((w[0] & w[1] & w[2] & w[3] & w[4] & w[5]) == kAllWhite) continue;
      for (int half = 0; half < 2; ++half) {
        for (std::uint32_t mask = point_scan::PointMask8(w + 3 * half); mask != 0;
             mask &= mask - 1) {
          visit(c + 8 * half + static_cast<std::int32_t>(std::countr_zero(mask) / 3));
        }
      }
    }
  }
  for (; c < last; ++c) {
    const std::uint8_t* p = row + std::ptrdiff_t{c} * 3;
    if ((p[0] & p[1] & p[2]) != 0xFF) visit(c);
  }
}

// The columns of the points in [first, last) of the row, written to `out` left to right; returns
// how many. `out` needs room for last - first + kCollectSlack columns: the vector form writes a
// few columns past the last point found, which later ones overwrite. Sweeps over many rows call
// this once a row, so that the choice between the plain and the vector form is made per row.
constexpr std::size_t kCollectSlack = 16;
std::size_t CollectPoints(const std::uint8_t* row, std::int32_t first, std::int32_t last,
                          std::int32_t* out);

// Marks the points of [first, last) of a row by value, for sweeps that work on one bit a pixel:
// for every pixel c there that holds keys[i] (its three bytes, the first byte lowest), sets bit
// `bit` + (c - first) of the words at masks[i]. The caller zeroes those words, with one to spare
// past the last bit. Returns false when a point of the range holds none of the keys; the masks
// are then incomplete. At most kMaxMarkKeys keys; white is not one of them.
constexpr std::size_t kMaxMarkKeys = 8;
bool MarkValues(const std::uint8_t* row, std::int32_t first, std::int32_t last,
                const std::uint32_t* keys, std::size_t count, std::uint64_t* const* masks,
                std::int64_t bit);

namespace point_scan {

// The forms of CollectPoints and MarkValues. kVector uses the processor's 256-bit integer
// instructions (AVX2), chosen at the first call wherever the processor has them; kPlain is the
// 64-bit word scan of ForEachPoint, which runs everywhere.
enum class Form { kPlain, kVector };
// The best form this processor runs.
Form BestForm();
// The form CollectPoints and MarkValues use now (BestForm() unless changed).
Form ActiveForm();
// For tests and benchmarks, which run the same cases on both forms: a form this processor
// lacks falls back to kPlain. Not for use while another thread collects.
void UseForm(Form form);

}  // namespace point_scan

// Whether any of the `pixels` pixels from p is not white.
inline bool AnyPoint(const std::uint8_t* p, std::size_t pixels) {
  constexpr std::uint64_t kAllWhite = ~std::uint64_t{0};
  const std::uint8_t* end = p + pixels * 3;
  for (; end - p >= 32; p += 32) {
    std::uint64_t w[4];
    std::memcpy(w, p, sizeof w);
    if ((w[0] & w[1] & w[2] & w[3]) != kAllWhite) return true;
  }
  for (; p != end; ++p) {
    if (*p != 0xFF) return true;
  }
  return false;
}

}  // namespace corview
