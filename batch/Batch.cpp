#include "batch/Batch.h"

#include <cstdio>
#include <new>
#include <optional>

#include "coords/CoordWriter.h"
#include "coords/Draw.h"
#include "core/AtomicFile.h"
#include "core/Bitmap.h"
#include "core/Errors.h"
#include "core/Numbers.h"
#include "core/Sheet.h"
#include "core/ShownMessage.h"
#include "filter/Filter.h"

namespace corview {
namespace {

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    char code[8];
    std::snprintf(code, sizeof code, "\\x%02X",
                  static_cast<unsigned>(static_cast<unsigned char>(c)));
    out += code;
  }
  return out;
}

// The length of the UTF-8 character at the start of `text` and its code point, or 0 when the
// bytes there are no valid UTF-8.
std::size_t DecodeUtf8(std::string_view text, char32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3Fu);
  }
  const char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Characters that move the cursor, erase, or reorder what a terminal shows.
bool Controls(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0x200E && code <= 0x200F) ||
         (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

void Report(std::ostream& err, const std::string& where, const ShownText& shown) {
  err << "corbatch: ";
  if (!where.empty()) err << ForTerminal(where) << ": ";
  err << ForTerminal(ShownUtf8(shown)) << '\n';
}

}  // namespace

std::string ForTerminal(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    char32_t code = 0;
    std::size_t length = DecodeUtf8(utf8, code);
    if (length == 0 || Controls(code)) {
      if (length == 0) length = 1;
      out += Escaped(utf8.substr(0, length));
    } else {
      out.append(utf8.substr(0, length));
    }
    utf8.remove_prefix(length);
  }
  return out;
}

int RunBatch(const BatchOptions& options, std::ostream& err) {
  // Which file the step that failed was about: an input with the line, or an output.
  std::string where;
  try {
    Sheet sheet;
    HeaderTexts header;
    for (const BatchSource& source : options.sources) {
      where = source.file_name;
      DrawCoordFile(source.file_name, sheet, source.colour, header);
    }
    where.clear();
    // N is converted only when the sheet holds a point, as the window does.
    if (options.filter_length && sheet.HasPoints()) {
      FilterSheet(sheet, options.tolerant ? FilterMode::kTolerant : FilterMode::kStrict,
                  StrToInt(*options.filter_length),
                  options.falling ? FilterDirection::kFalling : FilterDirection::kRising);
    }

    // Both files are complete beside their targets before either takes its place, so that a
    // failure leaves no output behind.
    std::optional<AtomicFile> cor, bmp;
    if (!options.cor_out.empty()) {
      where = options.cor_out;
      cor.emplace(PrepareCoordFile(options.cor_out, header.width_text, header.height_text, sheet));
    }
    if (!options.bmp_out.empty()) {
      where = options.bmp_out;
      bmp.emplace(PrepareBitmap(options.bmp_out, sheet));
    }
    if (cor) {
      where = options.cor_out;
      cor->Commit();
    }
    if (bmp) {
      where = options.bmp_out;
      bmp->Commit();
    }
    return 0;
  } catch (const Error& error) {
    if (error.Line() != 0) where += ":" + std::to_string(error.Line());
    Report(err, where, ShownError(error));
  } catch (const std::bad_alloc&) {
    Report(err, where, ShownError("Zu wenig Arbeitsspeicher"));
  }
  return 1;
}

int BatchMain(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  BatchOptions options;
  try {
    options = ParseBatchArgs(args);
    if (!options.cor_out.empty() && !options.bmp_out.empty() &&
        AtomicFile::SameFile(options.cor_out, options.bmp_out)) {
      throw UsageError("--cor and --bmp name the same file");
    }
  } catch (const UsageError& error) {
    err << "corbatch: " << ForTerminal(error.what()) << "\n\n" << kBatchUsage;
    return 2;
  }
  if (options.help) {
    out << kBatchUsage;
    return 0;
  }
  return RunBatch(options, err);
}

}  // namespace corview
