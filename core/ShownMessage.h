#pragma once

#include <string>
#include <string_view>

namespace corview {

// An error's message as the user sees it: a period is appended when the message is not empty
// and its last character sorts after "." (so "Datei nicht gefunden" gets one, and a message
// ending in a quote or a period does not).
std::string ShownMessage(std::string_view message);

}  // namespace corview
