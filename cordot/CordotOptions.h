#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "cordot/DotPlot.h"

namespace corview {

// A command line that cordot cannot take; the message says why, the usage follows it.
class CordotUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CordotOptions {
  bool help = false;
  std::string a_file;  // along x
  std::string b_file;  // along y, the one indexed
  std::optional<std::string> a_record, b_record;
  std::string out_file;
  DotPlotOptions plot;
};

extern const char kCordotUsage[];

// The arguments after the program name. Throws CordotUsageError.
CordotOptions ParseCordotArgs(std::span<const std::string> args);

}  // namespace corview
