#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/Colour.h"

namespace corview {

// A command line that corbatch cannot take; the message says why, the usage follows it.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct BatchSource {
  std::string file_name;
  Colour colour = kRed;
};

struct BatchOptions {
  bool help = false;
  std::vector<BatchSource> sources;  // drawn in this order onto one sheet
  std::string cor_out;               // empty: no coordinate file
  std::string bmp_out;               // empty: no bitmap
  std::string png_out;               // empty: no PNG
  // The PNG reduced by the smallest block factor whose image fits fit_width x fit_height;
  // 0: full size.
  std::int64_t fit_width = 0;
  std::int64_t fit_height = 0;
  // Noise removal after all draws: N as text, converted only when the sheet holds a point.
  std::optional<std::string> filter_length;
  bool tolerant = false;
  bool falling = false;  // runs along the falling diagonal instead
};

extern const char kBatchUsage[];

// A drawing colour as decimal colour value (0 .. 16777215) or as #RRGGBB.
bool ParseColour(std::string_view text, Colour& colour);

// A size "WxH" of two whole numbers from 1 up.
bool ParseFit(std::string_view text, std::int64_t& width, std::int64_t& height);

// The arguments after the program name. Throws UsageError.
BatchOptions ParseBatchArgs(std::span<const std::string> args);

}  // namespace corview
