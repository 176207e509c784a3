#pragma once

#include <string>
#include <string_view>

namespace corview {

// Texts are Windows-1252 bytes throughout (file bytes are never converted); the screen and
// the terminal want UTF-8. Bytes that 1252 leaves undefined map to the C1 control of the same
// number, so every byte shows as some character.
std::string Cp1252ToUtf8(std::string_view text);

}  // namespace corview
