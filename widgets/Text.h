#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "core/Cp1252.h"

namespace corview {

// The program's own texts (captions, messages, header lines) are Windows-1252 bytes.
inline QString FromAnsi(std::string_view text) {
  return QString::fromStdString(Cp1252ToUtf8(text));
}

// Text typed by the user as Windows-1252, for what is not a file name (a number that may show
// up in a message); a character the code page lacks becomes "?".
std::string ToAnsi(const QString& text);

// File names travel as the file system's bytes, which Qt decodes by the locale.
inline QString FromFileName(const std::string& name) {
  return QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size()));
}
inline std::string ToFileName(const QString& name) { return name.toLocal8Bit().toStdString(); }

}  // namespace corview
