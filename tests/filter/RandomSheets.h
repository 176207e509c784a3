#pragma once

// Random sheets for the filter's differential tests: noise and rising runs in a few colours,
// on shapes from one pixel to a few thousand a side, with the values of N that matter.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

#include "core/Numbers.h"
#include "core/Sheet.h"

namespace corview::filter_test {

// Summed colours and a value one bit from white among them: only exact equality makes a run.
inline constexpr Colour kPalette[] = {kRed, 0xFF0000, kRed + 0xFF0000, 0xFFFFFE};

// CORVIEW_FILTER_SEED=<number> replays a failure; every failure names its seed.
inline std::uint32_t Seed() {
  const char* text = std::getenv("CORVIEW_FILTER_SEED");
  return text != nullptr ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : 20261215u;
}

inline std::int32_t Uniform(std::mt19937& rng, std::int32_t low, std::int32_t high) {
  return std::uniform_int_distribution<std::int32_t>(low, high)(rng);
}

// A sheet of noise and rising runs whose steps stray by a pixel now and then.
inline Sheet RandomSheet(std::mt19937& rng, std::int32_t width, std::int32_t height, double fill) {
  Sheet sheet;
  sheet.SetSize(width, height);
  const std::int32_t colours = Uniform(rng, 1, 4);
  const auto colour = [&] { return kPalette[Uniform(rng, 0, colours - 1)]; };
  const auto points = static_cast<std::int64_t>(fill * width * height) + 1;
  const std::int32_t jitter_percent = Uniform(rng, 0, 60);
  for (std::int64_t placed = 0; placed < points;) {
    std::int32_t c = Uniform(rng, 0, width - 1);
    std::int32_t r = Uniform(rng, 0, height - 1);
    if (Uniform(rng, 0, 2) == 0) {  // noise
      sheet.SetPixel(c, r, colour());
      ++placed;
      continue;
    }
    // A run either drifts (each stray step moves the rest of it) or wobbles by a pixel about
    // one diagonal, which makes steps match off the diagonal many times in a row.
    const Colour run_colour = colour();
    const bool wobble = Uniform(rng, 0, 1) == 0;
    const std::int32_t length = Uniform(rng, 1, std::max(width, height) + 2);
    for (std::int32_t i = 0; i < length && placed < points; ++i, ++placed) {
      const std::int32_t stray = Uniform(rng, 0, 99) < jitter_percent ? Uniform(rng, 0, 2) : -1;
      const std::int32_t right = stray == 0 || stray == 2 ? 1 : 0;
      const std::int32_t up = stray == 1 || stray == 2 ? 1 : 0;
      const Colour value = Uniform(rng, 0, 19) == 0 ? colour() : run_colour;
      if (wobble) {
        sheet.SetPixel(c + i + right, r - i - up, value);
      } else {
        sheet.SetPixel(c, r, value);
        c += 1 + right;
        r -= 1 + up;
      }
    }
  }
  return sheet;
}

inline std::string FirstDifference(const Sheet& a, const Sheet& b) {
  for (std::int32_t r = 0; r < a.Height(); ++r) {
    for (std::int32_t c = 0; c < a.Width(); ++c) {
      if (a.Pixel(c, r) != b.Pixel(c, r)) {
        std::ostringstream text;
        text << "first difference at (" << c << "," << r << "): " << a.Pixel(c, r) << " against "
             << b.Pixel(c, r);
        return text.str();
      }
    }
  }
  return "no difference";
}

struct Shape {
  std::int32_t width;
  std::int32_t height;
  double fill;
};

inline Shape RandomShape(std::mt19937& rng) {
  const double fill =
      Uniform(rng, 0, 1) == 0 ? 0.02 * Uniform(rng, 1, 5) : 0.1 * Uniform(rng, 1, 9);
  switch (Uniform(rng, 0, 5)) {
    case 0:
      return {1, 1, fill};
    case 1:
      return {1, Uniform(rng, 2, 40), fill};
    case 2:
      return {Uniform(rng, 2, 40), 1, fill};
    case 3:
      return {Uniform(rng, 2, 8), Uniform(rng, 2, 8), fill};
    default:
      return {Uniform(rng, 2, 70), Uniform(rng, 2, 70), fill};
  }
}

// N around and beyond the sheet's size, the degenerate values and a hex text.
inline std::string RandomN(std::mt19937& rng, const Shape& shape) {
  const std::int32_t size = std::max(shape.width, shape.height);
  switch (Uniform(rng, 0, 5)) {
    case 0:
      return IntToStr(Uniform(rng, -1, 1));
    case 1:
      return IntToStr(Uniform(rng, 2, 5));
    case 2:
      return std::string("$").append(std::to_string(Uniform(rng, 2, 9)));
    case 3:
      return IntToStr(Uniform(rng, size - 1, size + 2));
    case 4:
      return "2147483647";
    default:
      return IntToStr(Uniform(rng, 2, size + 2));
  }
}

}  // namespace corview::filter_test
