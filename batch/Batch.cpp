#include "batch/Batch.h"

#include <new>
#include <optional>

#include "coords/CoordWriter.h"
#include "coords/Draw.h"
#include "core/Bitmap.h"
#include "core/Cp1252.h"
#include "core/Errors.h"
#include "core/Numbers.h"
#include "core/Sheet.h"
#include "core/ShownMessage.h"
#include "filter/Filter.h"

namespace corview {
namespace {

void Report(std::ostream& err, std::string_view message) {
  err << "corbatch: " << Cp1252ToUtf8(ShownMessage(message)) << '\n';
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
                  StrToInt(*options.filter_length),
                  options.falling ? FilterDirection::kFalling : FilterDirection::kRising);
    }

    // Both files are complete beside their targets before either takes its place, so that a
    // failure leaves no output behind.
    std::optional<AtomicFile> cor, bmp;
    if (!options.cor_out.empty()) {
      cor.emplace(PrepareCoordFile(options.cor_out, header.width_text, header.height_text, sheet));
    }
    if (!options.bmp_out.empty()) bmp.emplace(PrepareBitmap(options.bmp_out, sheet));
    if (cor) cor->Commit();
    if (bmp) bmp->Commit();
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
