#include "core/Errors.h"

#include "core/Numbers.h"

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

}  // namespace

ConvertError::ConvertError(std::string_view text) : Error(ConvertMessage(text)) {}

std::string InOutError::MessageFor(int code) {
  switch (code) {
    case 2:
      return "Datei nicht gefunden";
    case 3:
      return "Ung\xFCltiger Dateiname";
    case 4:
      return "Zu viele ge\xF6"
             "ffnete Dateien";
    case 5:
      return "Dateizugriff verweigert";
    case 100:
      return "Versuch hinter dem Dateiende zu lesen";
    case 101:
      return "Zu wenig Speicherplatz";
    case 106:
      return "Ung\xFCltige numerische Eingabe";
    default:
      return "E/A-Fehler " + IntToStr(code);
  }
}

InOutError::InOutError(int code) : Error(MessageFor(code)), code_(code) {}

CreateError::CreateError(std::string_view file_name)
    : Error("Datei " + std::string(file_name) + " kann nicht erstellt werden") {}

BitmapSizeError::BitmapSizeError(std::int64_t width, std::int64_t height)
    : Error("Das Bild ist mit " + IntToStr(width) + " x " + IntToStr(height) +
            " Pixeln zu gro\xDF f\xFCr eine Bitmap-Datei (h\xF6"
            "chstens 4294967295 Bytes)") {}

StreamWriteError::StreamWriteError() : Error("Stream-Schreibfehler") {}

}  // namespace corview
