#include "coords/ExpectedPoints.h"

#include <algorithm>

#include "core/Sheet.h"

namespace corview {
namespace {

// The mean number of decimal digits of the whole numbers 1 .. side, in hundredths.
std::uint64_t MeanDigitsHundredths(std::int32_t side) {
  std::uint64_t digits = 0;
  std::uint64_t low = 1;
  for (std::uint64_t length = 1; low <= static_cast<std::uint64_t>(side); ++length, low *= 10) {
    const std::uint64_t high =
        std::min<std::uint64_t>(low * 10 - 1, static_cast<std::uint64_t>(side));
    digits += (high - low + 1) * length;
  }
  return digits * 100 / static_cast<std::uint64_t>(side);
}

}  // namespace

std::uint64_t ExpectedPoints(std::uint64_t file_bytes, std::int32_t width, std::int32_t height) {
  if (file_bytes == 0 || width < 1 || height < 1) return Sheet::kUnknownPoints;
  // The comma and the LF beside the two numbers.
  const std::uint64_t line_hundredths =
      MeanDigitsHundredths(width) + MeanDigitsHundredths(height) + 200;
  return file_bytes * 100 / line_hundredths;
}

}  // namespace corview
