#pragma once

#include <string>
#include <string_view>

namespace corview {

// A chosen save name whose last four characters are not exactly `extension` (".bmp", ".cor";
// letter case counts) gets it appended.
std::string CompleteSaveName(const std::string& name, std::string_view extension);

}  // namespace corview
