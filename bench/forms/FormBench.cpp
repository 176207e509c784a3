// One coordinate file's road on each form of the sheet: the draw (until the sheet can be
// read, so a sparse sheet's sorting of its points counts), noise removal strict and
// tolerant (N = 5, each on its own copy of the drawn sheet), the .cor and the .bmp save of the
// drawn sheet, and the whole road (draw, strict filter, .cor save) as one, on a sheet held
// dense, one held sparse, and one left to the automatic rule, which is then checked against
// the faster of the two.
//
//   form_bench IN.cor OUT_FOLDER REPEATS [LABEL]
//
// The forms take turns within each repeat, and every figure is the best of its repeats (the
// machine may be shared, and others only ever slow a run down); a first round runs untimed,
// so that memory freed by one form is back with the process before the other's timed run.
// Prints one line per form:
//
//   LABEL FORM draw strict tolerant cor bmp road      (milliseconds; FORM dense, sparse, auto)
//
// then "LABEL pick dense|sparse", "LABEL faster dense|sparse ROAD_RATIO" (the slower form's
// whole road over the faster's) and "LABEL points N pixels M". The outputs go to OUT_FOLDER and
// are removed after each save; the saves of all forms are compared byte for byte.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "coords/CoordWriter.h"
#include "coords/Draw.h"
#include "core/AtomicFile.h"
#include "core/Bitmap.h"
#include "core/Errors.h"
#include "core/Sheet.h"
#include "filter/Filter.h"

namespace corview {
namespace {

constexpr std::int32_t kLength = 5;
enum Step { kDraw, kStrict, kTolerant, kCor, kBmp, kRoad, kSteps };
constexpr std::array<SheetForm, 3> kForms = {SheetForm::kDense, SheetForm::kSparse,
                                             SheetForm::kAuto};
constexpr std::array<const char*, 3> kFormNames = {"dense", "sparse", "auto"};

double Ms(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

std::string Contents(const std::string& file_name) {
  std::ifstream in(file_name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Road {
 public:
  Road(std::string source, const std::string& folder)
      : source_(std::move(source)),
        cor_(folder + "/form_bench.cor"),
        bmp_(folder + "/form_bench.bmp"),
        road_(folder + "/form_bench_road.cor") {}

  // One round of every step on `form`; the times into `ms`, the outputs kept for comparison
  // when `keep` (the first timed round of each form).
  void Run(SheetForm form, std::array<double, kSteps>& ms, bool& picked_dense, bool keep) {
    Sheet sheet;
    if (form != SheetForm::kAuto) sheet.ForceForm(form);
    HeaderTexts header;
    // Until the sheet can be read: a sparse sheet sorts its points in on the first read.
    ms[kDraw] = Ms([&] {
      DrawCoordFile(source_, sheet, kRed, header);
      if (!sheet.HasPoints()) std::fprintf(stderr, "form_bench: no point on the sheet\n");
    });
    picked_dense = sheet.IsDense();
    points_ = 0;
    sheet.ForEachPointIn(0, sheet.Width(), 0, sheet.Height(),
                         [&](std::int32_t, std::int32_t, Colour) { ++points_; });
    pixels_ =
        static_cast<std::uint64_t>(sheet.Width()) * static_cast<std::uint64_t>(sheet.Height());
    for (const FilterMode mode : {FilterMode::kStrict, FilterMode::kTolerant}) {
      Sheet copy = sheet;
      ms[mode == FilterMode::kStrict ? kStrict : kTolerant] =
          Ms([&] { FilterSheet(copy, mode, kLength); });
    }
    ms[kCor] = Ms([&] { WriteCoordFile(cor_, header.width_text, header.height_text, sheet); });
    ms[kBmp] = Ms([&] { SaveBitmap(bmp_, sheet); });
    sheet = Sheet();
    ms[kRoad] = Ms([&] {
      Sheet road;
      if (form != SheetForm::kAuto) road.ForceForm(form);
      HeaderTexts road_header;
      DrawCoordFile(source_, road, kRed, road_header);
      if (road.HasPoints()) FilterSheet(road, FilterMode::kStrict, kLength);
      WriteCoordFile(road_, road_header.width_text, road_header.height_text, road);
    });
    if (keep) Compare();
    unlink(cor_.c_str());
    unlink(bmp_.c_str());
    unlink(road_.c_str());
  }

  std::uint64_t Points() const { return points_; }
  std::uint64_t Pixels() const { return pixels_; }
  bool Same() const { return same_; }

 private:
  void Compare() {
    std::array<std::string, 3> now = {Contents(cor_), Contents(bmp_), Contents(road_)};
    if (!kept_) {
      kept_outputs_ = std::move(now);
      kept_ = true;
    } else if (now != kept_outputs_) {
      same_ = false;
    }
  }

  std::string source_, cor_, bmp_, road_;
  std::uint64_t points_ = 0, pixels_ = 0;
  bool kept_ = false, same_ = true;
  std::array<std::string, 3> kept_outputs_;
};

int Run(const std::string& source, const std::string& folder, int repeats,
        const std::string& label) {
  Road road(source, folder);
  std::array<std::array<double, kSteps>, 3> best{};
  bool picked_dense = false;
  for (int round = 0; round <= repeats; ++round) {
    for (std::size_t f = 0; f < kForms.size(); ++f) {
      std::array<double, kSteps> ms{};
      bool dense = false;
      road.Run(kForms[f], ms, dense, round == 1);
      if (kForms[f] == SheetForm::kAuto) picked_dense = dense;
      if (round == 0) continue;  // untimed
      for (int s = 0; s < kSteps; ++s) {
        best[f][s] = round == 1 ? ms[s] : std::min(best[f][s], ms[s]);
      }
    }
  }
  for (std::size_t f = 0; f < kForms.size(); ++f) {
    std::printf("%s %s", label.c_str(), kFormNames[f]);
    for (const double ms : best[f]) std::printf(" %.1f", ms);
    std::printf("\n");
  }
  const bool dense_faster = best[0][kRoad] <= best[1][kRoad];
  const double ratio =
      dense_faster ? best[1][kRoad] / best[0][kRoad] : best[0][kRoad] / best[1][kRoad];
  std::printf("%s pick %s\n", label.c_str(), picked_dense ? "dense" : "sparse");
  std::printf("%s faster %s %.2f\n", label.c_str(), dense_faster ? "dense" : "sparse", ratio);
  std::printf("%s points %llu pixels %llu\n", label.c_str(),
              static_cast<unsigned long long>(road.Points()),
              static_cast<unsigned long long>(road.Pixels()));
  if (!road.Same()) {
    std::fprintf(stderr, "form_bench: %s: the forms' outputs differ\n", label.c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace corview

int main(int argc, char** argv) {
  if ((argc != 4 && argc != 5) || std::atoi(argv[3]) < 1) {
    std::fprintf(stderr, "usage: form_bench IN.cor OUT_FOLDER REPEATS [LABEL]\n");
    return 2;
  }
  try {
    return corview::Run(argv[1], argv[2], std::atoi(argv[3]), argc == 5 ? argv[4] : "shape");
  } catch (const corview::Error& error) {
    std::fprintf(stderr, "form_bench: %s\n", error.what());
    return 1;
  }
}
