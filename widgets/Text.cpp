/*
 * Encodes text by trying the header's decoder on candidate bytes, so both directions share one
 * table.
 */
#include "widgets/Text.h"

namespace corview {

std::string ToAnsi(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar c : text) {
    const char16_t code = c.unicode();
    // These codes equal their byte: U+00E9 becomes 0xE9.
    if (code < 0x80 || (code >= 0xA0 && code < 0x100)) {
      out += static_cast<char>(code);
      continue;
    }
    char byte = '?';
    for (int high = 0x80; high < 0xA0; ++high) {
      const char candidate = static_cast<char>(high);
      if (FromAnsi(std::string_view(&candidate, 1)) == QString(c)) {
        byte = candidate;
        break;
      }
    }
    out += byte;
  }
  return out;
}

}  // namespace corview
