/*
 * Builds the German message texts of the exceptions, with each umlaut as one byte (\xFC, \xF6), so
 * the texts are not UTF-8.
 */
#include "platform/Errors.h"

#include "platform/Numbers.h"

namespace corview {

ConvertError::ConvertError(std::string_view text)
    : Error("'" + std::string(text) + "' ist kein g\xFCltiger Integerwert") {}

std::string InOutError::MessageFor(int code) {
  switch (code) {
    case 2:
      return "Datei nicht gefunden";
    case 3:
      return "Ung\xFCltiger Dateiname";
    case 4:
      // Split in two because a hex escape takes every hex digit that follows: unsplit, the f's
      // would join \xF6.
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

// MessageFor runs before the base is constructed, so it must work from its argument alone.
InOutError::InOutError(int code) : Error(MessageFor(code)), code_(code) {}

CreateError::CreateError(std::string_view file_name)
    : Error("Datei " + std::string(file_name) + " kann nicht erstellt werden") {}

StreamWriteError::StreamWriteError() : Error("Stream-Schreibfehler") {}

}  // namespace corview
