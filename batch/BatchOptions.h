#pragma once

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
  // Noise removal after all draws: N as text, converted only when the sheet holds a point.
  std::optional<std::string> filter_length;
  bool tolerant = false;
  bool falling = false;  // runs along the falling diagonal instead
};

extern const char kBatchUsage[];

// A drawing colour as decimal colour value (0 .. 16777215) or as #RRGGBB.
bool ParseColour(std::string_view text, Colour& colour);

// The arguments after the program name. Throws UsageError.
BatchOptions ParseBatchArgs(std::span<const std::string> args);

}  // namespace corview
