#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "batch/BatchOptions.h"

namespace corview {

// Draws the sources onto one sheet and writes the outputs, all or none. On an error prints the
// message the window would show (UTF-8) to `err`, after the name of the file it is about and,
// for a point line, the line's number ("corbatch: in.cor:5: ..."), and returns 1; 0 on
// success.
int RunBatch(const BatchOptions& options, std::ostream& err);

// UTF-8 text safe to print on a terminal: control characters (C0, DEL, C1, and those that
// reorder text) and bytes that are no valid UTF-8 become \xNN, so that no file can move the
// cursor, erase a line or fake one.
std::string ForTerminal(std::string_view utf8);

// The whole program: parses the arguments after the program name and runs them. Returns the
// exit code: 0 done, 1 an error, 2 a wrong command line.
int BatchMain(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace corview
