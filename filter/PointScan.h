#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace corview {

// The first byte in [from, end) that is not 0xFF, or end. A white pixel is three 0xFF bytes,
// so when `from` starts a pixel, the pixel holding the byte found is the first point at or
// after it. Whole runs of white cost one test per 32 bytes.
inline const std::uint8_t* FirstNonWhiteByte(const std::uint8_t* from, const std::uint8_t* end) {
  constexpr std::uint64_t kAllWhite = ~std::uint64_t{0};
  while (end - from >= 32) {
    std::uint64_t w[4];
    std::memcpy(w, from, sizeof w);
    if ((w[0] & w[1] & w[2] & w[3]) != kAllWhite) {
      if constexpr (std::endian::native == std::endian::little) {
        for (const std::uint64_t word : w) {
          if (word != kAllWhite) return from + std::countr_zero(~word) / 8;
          from += 8;
        }
      }
      break;
    }
    from += 32;
  }
  while (from != end && *from == 0xFF) ++from;
  return from;
}

}  // namespace corview
