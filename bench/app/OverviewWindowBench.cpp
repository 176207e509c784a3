// The overview window on a drawn sheet: draws FILE through the window's "draw" button and lets
// the main view paint it, timed together (the draw as the user waits for it); opens the
// overview with F2's command at 400 x 400 and times its first paint, which makes the reduced
// image; then scrolls the main view to REPEATS places and times each repaint of the overview
// (the frame moves, nothing else is made); then resizes to 700 x 500 and 1300 x 1300 (new
// factors, the second an image past a million pixels). Prints the figures, the factors and
// VmRSS before and after.
//
//   overview_window_bench FILE.cor [REPEATS]

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Measure.h"
#include "app/OverviewWindow.h"
#include "app/Unit1.h"
#include "widgets/Application.h"

namespace {

// Milliseconds of the process's CPU time (all threads) and of the wall clock that `run` takes:
// on a shared machine the wall clock counts the others too.
struct Took {
  double cpu, wall;
};
template <class Run>
Took Time(Run&& run) {
  timespec start{}, end{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
  const double wall = corview::bench::Millis(run);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
  return {static_cast<double>(end.tv_sec - start.tv_sec) * 1e3 +
              static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e6,
          wall};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace corview;
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: overview_window_bench FILE.cor [REPEATS]\n");
    return 2;
  }
  const int repeats = argc == 3 ? std::atoi(argv[2]) : 200;
  Application application(argc, argv);
  TForm1 form;
  form.show();
  QCoreApplication::processEvents();

  form.Edit1->SetText(argv[1]);
  const Took draw = Time([&] { form.Button2->click(); });
  if (!Drawn) {
    std::fprintf(stderr, "overview_window_bench: %s was not drawn\n", argv[1]);
    return 1;
  }
  // The main view paints the drawn sheet right after the command: until then the user waits
  // for the draw, so it counts with it.
  const Took shown = Time([&] { QCoreApplication::processEvents(); });
  const Took draw_shown{draw.cpu + shown.cpu, draw.wall + shown.wall};
  const std::int64_t rss_before = bench::StatusKiB("VmRSS");

  form.ShowOverview();
  OverviewWindow& overview = *form.Overview();
  overview.resize(400, 400);
  QCoreApplication::processEvents();
  // The show above may have painted already; a fresh change of the sheet makes the first paint
  // build everything again.
  overview.SheetChanged();
  const Took first = Time([&] { overview.repaint(); });
  const std::int64_t factor = overview.Factor();

  ScrollBox& box = *form.ScrollBox1;
  std::vector<double> scrolls, scrolls_wall;
  const int range_x = std::max(box.HorzScrollBar().Range() - box.ClientWidth(), 1);
  const int range_y = std::max(box.VertScrollBar().Range() - box.ClientHeight(), 1);
  for (int i = 0; i < repeats; ++i) {
    box.HorzScrollBar().SetPosition(static_cast<int>(std::int64_t{range_x} * (i * 37 % 101) / 100));
    box.VertScrollBar().SetPosition(static_cast<int>(std::int64_t{range_y} * (i * 53 % 101) / 100));
    const Took repaint = Time([&] { overview.repaint(); });
    scrolls.push_back(repaint.cpu);
    scrolls_wall.push_back(repaint.wall);
  }
  overview.resize(700, 500);
  const Took resized = Time([&] { overview.repaint(); });
  const std::int64_t resized_factor = overview.Factor();
  // A large overview: an image past a million pixels.
  overview.resize(1300, 1300);
  const Took large = Time([&] { overview.repaint(); });
  const std::int64_t rss_after = bench::StatusKiB("VmRSS");

  std::sort(scrolls.begin(), scrolls.end());
  std::printf("(CPU time of the process; wall clock in brackets)\n");
  std::printf(
      "draw %.1f ms (%.1f), the command %.1f (%.1f) and the main view's paint %.1f (%.1f)\n",
      draw_shown.cpu, draw_shown.wall, draw.cpu, draw.wall, shown.cpu, shown.wall);
  std::printf("first overview paint %.1f ms (%.1f), factor %lld: %.2f %% of the draw (%.2f %%)\n",
              first.cpu, first.wall, static_cast<long long>(factor),
              100.0 * first.cpu / draw_shown.cpu, 100.0 * first.wall / draw_shown.wall);
  std::printf(
      "repaint after a scroll: median %.3f ms (%.3f), 95th percentile %.3f ms, %d scrolls\n",
      bench::Median(scrolls), bench::Median(scrolls_wall), scrolls[scrolls.size() * 95 / 100],
      repeats);
  std::printf("resize to 700 x 500 and repaint %.1f ms (%.1f), factor %lld\n", resized.cpu,
              resized.wall, static_cast<long long>(resized_factor));
  std::printf("resize to 1300 x 1300 and repaint %.1f ms (%.1f), factor %lld\n", large.cpu,
              large.wall, static_cast<long long>(overview.Factor()));
  std::printf("VmRSS %.1f MiB after the draw, %.1f MiB with the overview (+%.1f MiB)\n",
              bench::MiB(rss_before), bench::MiB(rss_after), bench::MiB(rss_after - rss_before));
  return 0;
}
