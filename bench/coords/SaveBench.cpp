// Saving a drawn sheet: draws a coordinate file once, then times writing the sheet back as a
// coordinate file and as a bitmap, each from the first byte to the file safely in place.
//
//   save_bench IN.cor OUT_FOLDER REPEATS
//
// Prints one line per format: its name, the best time of the repeats in milliseconds (the
// machine may be shared, and others only ever slow a run down), the file's size in bytes, so
// that the raw write of as many bytes can be timed beside it, and the best time of the part of
// the floor that is not writing: for the .cor file one bare pass that finds the sheet's points
// the fastest way we know (the vector scan of CollectPoints, row by row, each point only
// counted), for the bitmap nothing (0), as its bytes are the sheet's own. Each save and the
// pass run once untimed right before their timed runs. The files are removed before every
// save, untimed, and at the end.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "coords/CoordWriter.h"
#include "coords/Draw.h"
#include "core/Bitmap.h"
#include "core/Errors.h"
#include "core/PointScan.h"
#include "core/Sheet.h"

namespace corview {
namespace {

struct Timing {
  double best_ms;
  std::uint64_t bytes;
};

double BestMs(int repeats, const std::function<void()>& work) {
  double best = 0;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = i == 0 ? took.count() : std::min(best, took.count());
  }
  return best;
}

// The sheet's points found and counted, row by row.
double ScanMs(const Sheet& sheet, int repeats) {
  std::vector<std::int32_t> columns(static_cast<std::size_t>(sheet.Width()) + kCollectSlack);
  std::size_t points = 0;
  const auto scan = [&] {
    for (std::int32_t r = 0; r < sheet.Height(); ++r) {
      points += CollectPoints(sheet.Row(r), 0, sheet.Width(), columns.data());
    }
  };
  scan();
  const double best = BestMs(repeats, scan);
  if (points == 0) std::fprintf(stderr, "save_bench: no point on the sheet\n");
  return best;
}

Timing TimeSave(const std::string& file_name, int repeats, const std::function<void()>& save) {
  unlink(file_name.c_str());
  save();  // untimed: the first touch of fresh memory is not the save's cost
  double best = 0;
  for (int i = 0; i < repeats; ++i) {
    unlink(file_name.c_str());
    const auto start = std::chrono::steady_clock::now();
    save();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = i == 0 ? took.count() : std::min(best, took.count());
  }
  struct stat st {};
  if (stat(file_name.c_str(), &st) != 0) {
    std::perror(file_name.c_str());
    std::exit(1);
  }
  unlink(file_name.c_str());
  return {best, static_cast<std::uint64_t>(st.st_size)};
}

int Run(const std::string& source, const std::string& folder, int repeats) {
  // The floor's scan reads the buffer; bench/forms/form_bench saves both forms.
  Sheet sheet;
  sheet.ForceForm(SheetForm::kDense);
  HeaderTexts header;
  DrawCoordFile(source, sheet, kRed, header);

  const std::string cor = folder + "/save_bench.cor";
  const std::string bmp = folder + "/save_bench.bmp";
  const Timing cor_time = TimeSave(
      cor, repeats, [&] { WriteCoordFile(cor, header.width_text, header.height_text, sheet); });
  const Timing bmp_time = TimeSave(bmp, repeats, [&] { SaveBitmap(bmp, sheet); });
  const double scan_ms = ScanMs(sheet, repeats);
  std::printf("cor %.1f %llu %.1f\n", cor_time.best_ms,
              static_cast<unsigned long long>(cor_time.bytes), scan_ms);
  std::printf("bmp %.1f %llu 0\n", bmp_time.best_ms,
              static_cast<unsigned long long>(bmp_time.bytes));
  return 0;
}

}  // namespace
}  // namespace corview

int main(int argc, char** argv) {
  if (argc != 4 || std::atoi(argv[3]) < 1) {
    std::fprintf(stderr, "usage: save_bench IN.cor OUT_FOLDER REPEATS\n");
    return 2;
  }
  try {
    return corview::Run(argv[1], argv[2], std::atoi(argv[3]));
  } catch (const corview::Error& error) {
    std::fprintf(stderr, "save_bench: %s\n", error.what());
    return 1;
  }
}
