#pragma once

#include <ostream>
#include <span>
#include <string>

#include "batch/BatchOptions.h"

namespace corview {

// Draws the sources onto one sheet and writes the outputs, all or none. On an error prints the
// message the window would show (UTF-8) to `err` and returns 1; 0 on success.
int RunBatch(const BatchOptions& options, std::ostream& err);

// The whole program: parses the arguments after the program name and runs them. Returns the
// exit code: 0 done, 1 an error, 2 a wrong command line.
int BatchMain(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace corview
