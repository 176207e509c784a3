// The overview and PNG export on a drawn sheet, without a window:
//
//   overview_bench IN.cor OUT_FOLDER REPEATS
//
// Draws IN.cor once (timed), then, each the best of REPEATS: building the overview's index,
// reducing by the factor that fits windows of 400 x 400 and 1000 x 800, and saving the sheet as
// a bitmap and as a PNG at full size and fitted to 1000 x 1000, alternating, each from the first
// byte to the file in place. Prints one "name ms [bytes]" line each.

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "coords/Draw.h"
#include "core/Bitmap.h"
#include "core/Errors.h"
#include "core/Overview.h"
#include "core/Png.h"
#include "core/Sheet.h"

namespace corview {
namespace {

// CPU time of the process (all its threads) in milliseconds: on a shared machine the wall
// clock measures the others as well. Writes that wait for the disk are not in it; those are
// timed by the wall clock (WallMillis).
double Millis(const std::function<void()>& run) {
  timespec start{}, end{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
  run();
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
  return static_cast<double>(end.tv_sec - start.tv_sec) * 1e3 +
         static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e6;
}

double WallMillis(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

long long FileSize(const std::string& name) {
  struct stat st {};
  return stat(name.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

int Run(const std::string& source, const std::string& folder, int repeats) {
  Sheet sheet;
  HeaderTexts header;
  double draw_wall = 0;
  const double draw =
      Millis([&] { draw_wall = WallMillis([&] { DrawCoordFile(source, sheet, kRed, header); }); });
  std::printf("draw %.1f (wall %.1f)\n", draw, draw_wall);

  Overview overview;
  double build = 1e300;
  for (int i = 0; i < repeats; ++i) build = std::min(build, Millis([&] { overview.Build(sheet); }));
  std::printf("build %.1f (finest blocks %lld)\n", build,
              static_cast<long long>(overview.FinestSide()));
  for (const int side : {400, 1000}) {
    const std::int64_t factor = FitFactor(sheet.Width(), sheet.Height(), side, side * 4 / 5);
    double reduce = 1e300;
    for (int i = 0; i < repeats; ++i) {
      reduce = std::min(reduce, Millis([&] { overview.Reduce(sheet, factor); }));
    }
    std::printf("reduce-%dx%d %.1f (factor %lld)\n", side, side * 4 / 5, reduce,
                static_cast<long long>(factor));
  }

  const std::string bmp = folder + "/overview_bench.bmp";
  const std::string png = folder + "/overview_bench.png";
  const std::string fit = folder + "/overview_bench_fit.png";
  const std::int64_t fit_factor = FitFactor(sheet.Width(), sheet.Height(), 1000, 1000);
  struct Save {
    const char* name;
    const std::string& file;
    std::function<void()> save;
    double cpu = 1e300, wall = 1e300;
  } saves[] = {{"bmp", bmp, [&] { SaveBitmap(bmp, sheet); }},
               {"png", png, [&] { PreparePng(png, sheet, 1).Commit(); }},
               {"png-fit-1000x1000", fit, [&] { PreparePng(fit, sheet, fit_factor).Commit(); }}};
  for (int i = 0; i < repeats; ++i) {
    for (Save& save : saves) {
      unlink(save.file.c_str());
      double wall = 0;
      save.cpu = std::min(save.cpu, Millis([&] { wall = WallMillis(save.save); }));
      save.wall = std::min(save.wall, wall);
    }
  }
  for (const Save& save : saves) {
    std::printf("%s %.1f (wall %.1f) %lld bytes\n", save.name, save.cpu, save.wall,
                FileSize(save.file));
  }
  for (const std::string* name : {&bmp, &png, &fit}) unlink(name->c_str());
  return 0;
}

}  // namespace
}  // namespace corview

int main(int argc, char** argv) {
  if (argc != 4 || std::atoi(argv[3]) < 1) {
    std::fprintf(stderr, "usage: overview_bench IN.cor OUT_FOLDER REPEATS\n");
    return 2;
  }
  try {
    return corview::Run(argv[1], argv[2], std::atoi(argv[3]));
  } catch (const corview::Error& error) {
    std::fprintf(stderr, "overview_bench: %s\n", error.what());
    return 1;
  }
}
