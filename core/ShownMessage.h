#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/Errors.h"

namespace corview {

// An error's message as the user sees it: a period is appended when the message is not empty
// and its last character sorts after "." (so "Datei nicht gefunden" gets one, and a message
// ending in a quote or a period does not).
std::string ShownMessage(std::string_view message);

// Outside text quoted in a message (a field of a file, a file name) is shown up to this many
// bytes, then cut with an ellipsis, so that no file can make a box larger than the screen or
// slow to lay out. The rest of the message is the program's own text and stays whole.
inline constexpr std::size_t kMaxShownFieldBytes = 120;

// What a box or a terminal shows of an error: ShownMessage, with the quoted field cut.
struct ShownText {
  std::string text;  // Windows-1252, except the file name below
  std::size_t name_start = 0;
  std::size_t name_size = 0;  // a file name in the file system's bytes; 0 when there is none
};
ShownText ShownError(const Error& error);
ShownText ShownError(std::string_view message);

// As UTF-8: the program's text converted from Windows-1252, a file name as the system gave it.
std::string ShownUtf8(const ShownText& shown);

}  // namespace corview
