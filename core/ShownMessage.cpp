/*
 * Prepares error messages for display: it closes them with a period, cuts an overlong quoted field
 * and can convert the result to UTF-8. ShownError records where a file name lies in the text, and
 * ShownUtf8 relies on that to leave the name's bytes unconverted.
 */
#include "core/ShownMessage.h"

#include <algorithm>

#include "core/Cp1252.h"

namespace corview {
namespace {

constexpr char kEllipsis = '\x85';  // in Windows-1252

// A cut that does not split a UTF-8 character (file names usually are UTF-8).
std::size_t NameCut(std::string_view name, std::size_t limit) {
  // The name must be longer than limit, as name[limit] is read. If a two-byte character fills
  // bytes 119 and 120, a limit of 120 becomes 119.
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

std::string ShownMessage(std::string_view message) {
  std::string shown(message);
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown.push_back('.');
  return shown;
}

ShownText ShownError(std::string_view message) { return {ShownMessage(message), 0, 0}; }

ShownText ShownError(const Error& error) {
  const std::string message = ShownMessage(error.what());
  const QuotedField& field = error.Field();
  // The field's offsets still fit because ShownMessage only appends; a field that is empty or out
  // of range leaves the message whole.
  if (field.size == 0 || field.start + field.size > message.size()) return ShownError(message);
  const std::string_view quoted = std::string_view(message).substr(field.start, field.size);
  const bool cut = quoted.size() > kMaxShownFieldBytes;
  const std::size_t kept =
      !cut ? quoted.size()
           : (field.file_name ? NameCut(quoted, kMaxShownFieldBytes) : kMaxShownFieldBytes);
  ShownText shown;
  shown.text = message.substr(0, field.start);
  shown.text.append(quoted.substr(0, kept));
  if (field.file_name) {
    shown.name_start = field.start;
    shown.name_size = kept;
  }
  // Kept outside name_size, so that ShownUtf8 converts it with the rest of the Windows-1252 text.
  if (cut) shown.text.push_back(kEllipsis);
  shown.text.append(message, field.start + field.size);
  return shown;
}

std::string ShownUtf8(const ShownText& shown) {
  const std::string_view text = shown.text;
  const std::size_t start = std::min(shown.name_start, text.size());
  const std::size_t size = std::min(shown.name_size, text.size() - start);
  std::string out = Cp1252ToUtf8(text.substr(0, start));
  out.append(text.substr(start, size));
  out.append(Cp1252ToUtf8(text.substr(start + size)));
  return out;
}

}  // namespace corview
