#include "batch/Batch.h"

#include <new>
#include <optional>

#include "coords/CoordWriter.h"
#include "coords/Draw.h"
#include "core/Bitmap.h"
#include "core/Cp1252.h"
#include "core/Errors.h"
#include "core/Numbers.h"
#include "core/Overview.h"
#include "core/Png.h"
#include "core/Sheet.h"
#include "core/ShownMessage.h"
#include "filter/Filter.h"

namespace corview {
namespace {

void Report(std::ostream& err, std::string_view message) {
  err << "corbatch: " << Cp1252ToUtf8(ShownMessage(message)) << '\n';
}

AtomicFile PrepareSheetPng(const BatchOptions& options, const Sheet& sheet) {
  if (options.fit_width == 0) {
    try {
      return PreparePng(options.png_out, sheet, 1);
    } catch (const PngSizeError& error) {
      if (sheet.Empty()) throw;
      throw PngSizeError(std::string(error.what()) + "; --fit WxH verkleinert es");
    }
  }
  return PreparePng(
      options.png_out, sheet,
      FitFactor(sheet.Width(), sheet.Height(), options.fit_width, options.fit_height));
}

}  // namespace

int RunBatch(const BatchOptions& options, std::ostream& err) {
  try {
    Sheet sheet;
    HeaderTexts header;
    for (const BatchSource& source : options.sources) {
      DrawCoordFile(source.file_name, sheet, source.colour, header);
    }
    // N is converted only when the sheet holds a point, as the window does.
    if (options.filter_length && sheet.HasPoints()) {
      FilterSheet(sheet, options.tolerant ? FilterMode::kTolerant : FilterMode::kStrict,
                  StrToInt(*options.filter_length));
    }

    // All files are complete beside their targets before any takes its place, so that a
    // failure leaves no output behind.
    std::optional<AtomicFile> cor, bmp, png;
    if (!options.cor_out.empty()) {
      cor.emplace(PrepareCoordFile(options.cor_out, header.width_text, header.height_text, sheet));
    }
    if (!options.bmp_out.empty()) bmp.emplace(PrepareBitmap(options.bmp_out, sheet));
    if (!options.png_out.empty()) png.emplace(PrepareSheetPng(options, sheet));
    if (cor) cor->Commit();
    if (bmp) bmp->Commit();
    if (png) png->Commit();
    return 0;
  } catch (const Error& error) {
    Report(err, error.what());
  } catch (const std::bad_alloc&) {
    Report(err, "Zu wenig Arbeitsspeicher");
  }
  return 1;
}

int BatchMain(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  BatchOptions options;
  try {
    options = ParseBatchArgs(args);
  } catch (const UsageError& error) {
    err << "corbatch: " << error.what() << "\n\n" << kBatchUsage;
    return 2;
  }
  if (options.help) {
    out << kBatchUsage;
    return 0;
  }
  return RunBatch(options, err);
}

}  // namespace corview
