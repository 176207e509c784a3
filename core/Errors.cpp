#include "core/Errors.h"

#include "core/Numbers.h"
#include "core/WindowsErrors.h"

namespace corview {

namespace {

// Built by appending: GCC 12 at -O3 misreads the concatenation of a literal and a temporary as
// an overlapping copy and warns (-Wrestrict).
std::string ConvertMessage(std::string_view text) {
  std::string message = "'";
  message.append(text);
  message.append("' ist kein g\xFCltiger Integerwert");
  return message;
}

constexpr std::string_view kCreatePrefix = "Datei ";

std::string CreateMessage(std::string_view file_name) {
  std::string message(kCreatePrefix);
  message.append(file_name);
  message.append(" kann nicht erstellt werden");
  return message;
}

}  // namespace

ConvertError::ConvertError(std::string_view text)
    : Error(ConvertMessage(text), {1, text.size(), false}) {}

InOutError::InOutError(int code) : Error(WindowsErrorMessage(code)), code_(code) {}

CreateError::CreateError(std::string_view file_name)
    : Error(CreateMessage(file_name), {kCreatePrefix.size(), file_name.size(), true}) {}

BitmapSizeError::BitmapSizeError(std::int64_t width, std::int64_t height)
    : Error("Das Bild ist mit " + IntToStr(width) + " x " + IntToStr(height) +
            " Pixeln zu gro\xDF f\xFCr eine Bitmap-Datei (h\xF6"
            "chstens 4294967295 Bytes)") {}

StreamWriteError::StreamWriteError() : Error("Stream-Schreibfehler") {}

}  // namespace corview
