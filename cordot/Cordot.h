#pragma once

#include <ostream>
#include <span>
#include <string>

#include "cordot/CordotOptions.h"

namespace corview {

// Reads both sequences and writes the dot plot, all or nothing. On an error prints a message
// naming the file to `err` and returns 1; 0 on success. Progress goes to `err` when
// `show_progress`.
int RunCordot(const CordotOptions& options, std::ostream& err, bool show_progress);

// The whole program: parses the arguments after the program name and runs them. Returns the
// exit code: 0 done, 1 an error, 2 a wrong command line.
int CordotMain(std::span<const std::string> args, std::ostream& out, std::ostream& err,
               bool show_progress);

}  // namespace corview
