// Painting the view of a large sheet at every zoom factor, and the memory the process holds.
//
//   view_bench FILE.cor [ITERATIONS]
//
// Draws FILE through the window's "draw" button, then clicks the zoom buttons to each factor
// (half, 1, 2, 8, 16, 32). At each factor it paints a 688 x 380 part of the image, as a scroll
// box of the designed size shows it, at three scroll positions (bottom-left, where the zoom step
// leaves the view; the middle; the top-right), ITERATIONS times each (default 200), and reads
// VmRSS. It also times a repaint of the whole scroll box (frame, bars and the visible image).
// Goals: every paint within 5 ms; VmRSS at factor 16 within 64 MiB of factor 1.
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM names another.

#include <QImage>
#include <QRegion>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "bench/app/Measure.h"
#include "core/Cp1252.h"
#include "tests/app/ScriptedModal.h"
#include "widgets/Application.h"

namespace corview {
namespace {

constexpr int kViewWidth = 688;
constexpr int kViewHeight = 380;
constexpr double kPaintGoalMs = 5.0;
constexpr double kGrowthGoalMiB = 64.0;

struct Position {
  const char* name;
  double horizontal;  // share of the scroll range: 0 left, 1 right
  double vertical;    // 0 top, 1 bottom
};
constexpr Position kPositions[] = {
    {"bottom-left", 0, 1},
    {"middle", 0.5, 0.5},
    {"top-right", 1, 0},
};

struct Row {
  int factor;  // 0: half
  int image_width;
  int image_height;
  std::vector<double> paint_ms;  // median per position
  double box_ms;
  std::int64_t rss_kib;
};

std::string FactorName(int factor) { return factor == 0 ? "1/2" : std::to_string(factor); }

void ZoomTo(TForm1& form, int factor) {
  while (Zoom < factor) form.Button5->click();
  while (Zoom > factor) form.Button6->click();
}

void ScrollTo(TForm1& form, const Position& at) {
  ScrollBox& box = *form.ScrollBox1;
  box.HorzScrollBar().SetPosition(static_cast<int>(at.horizontal * box.HorzScrollBar().Range()));
  box.VertScrollBar().SetPosition(static_cast<int>(at.vertical * box.VertScrollBar().Range()));
}

// The sheet pixel that image pixel (x, y) shows, as Qt's RGB32.
QRgb Expected(const TForm1& form, int x, int y) {
  const Sheet& sheet = form.Image1->Picture();
  const auto column =
      static_cast<std::int32_t>(std::int64_t{x} * sheet.Width() / form.Image1->Width());
  const auto row =
      static_cast<std::int32_t>(std::int64_t{y} * sheet.Height() / form.Image1->Height());
  const Colour c = sheet.Pixel(column, row);
  return qRgb(static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF),
              static_cast<int>(c >> 16 & 0xFF));
}

// Median milliseconds to paint the 688 x 380 part of the image that the view shows now.
double PaintView(TForm1& form, int iterations, bool& wrong) {
  Image& image = *form.Image1;
  const QRect part = QRect(form.ScrollBox1->HorzScrollBar().Position(),
                           form.ScrollBox1->VertScrollBar().Position(), kViewWidth, kViewHeight) &
                     image.rect();
  QImage target(kViewWidth, kViewHeight, QImage::Format_RGB32);
  std::vector<double> times;
  for (int i = 0; i < iterations; ++i) {
    times.push_back(bench::Millis([&] { image.render(&target, QPoint(), QRegion(part)); }));
  }
  // The painted part is the sheet, stretched: a few probes against the sheet's own pixels.
  for (const QPoint probe : {part.topLeft(), part.center(), part.bottomRight()}) {
    if (target.pixel(probe - part.topLeft()) != Expected(form, probe.x(), probe.y())) wrong = true;
  }
  return bench::Median(times);
}

double RepaintBox(TForm1& form, int iterations) {
  std::vector<double> times;
  for (int i = 0; i < iterations; ++i) {
    times.push_back(bench::Millis([&] { form.ScrollBox1->repaint(); }));
  }
  return bench::Median(times);
}

int Run(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: view_bench FILE.cor [ITERATIONS]\n");
    return 2;
  }
  const int iterations = argc == 3 ? std::max(1, std::atoi(argv[2])) : 200;
  Application application(argc, argv);
  ScriptedModal dialogs;  // a box would wait for a user; here it is recorded
  TForm1 form;
  form.show();
  QCoreApplication::processEvents();
  const std::int64_t start_kib = bench::StatusKiB("VmRSS");

  form.Edit1->SetText(argv[1]);
  const double draw_ms = bench::Millis([&] { form.Button2->click(); });
  if (!Drawn || !dialogs.messages.empty()) {
    std::fprintf(stderr, "view_bench: the draw failed: %s\n",
                 Cp1252ToUtf8(dialogs.OnlyMessage()).c_str());
    return 1;
  }
  QCoreApplication::processEvents();
  const Sheet& sheet = form.Image1->Picture();
  std::printf("sheet %d x %d drawn in %.0f ms; VmRSS %.1f MiB before the draw, %.1f MiB after\n",
              sheet.Width(), sheet.Height(), draw_ms, bench::MiB(start_kib),
              bench::MiB(bench::StatusKiB("VmRSS")));
  std::printf("paint: a %d x %d part of the image, median of %d paints per position\n\n",
              kViewWidth, kViewHeight, iterations);

  std::vector<Row> rows;
  bool wrong = false;
  for (const int factor : {1, 0, 2, 8, 16, 32}) {
    ZoomTo(form, factor);
    QCoreApplication::processEvents();
    Row row{factor, form.Image1->Width(), form.Image1->Height(), {}, 0, 0};
    for (const Position& at : kPositions) {
      ScrollTo(form, at);
      QCoreApplication::processEvents();
      row.paint_ms.push_back(PaintView(form, iterations, wrong));
    }
    row.box_ms = RepaintBox(form, iterations);
    row.rss_kib = bench::StatusKiB("VmRSS");
    rows.push_back(row);
  }

  std::printf("%-6s %-14s %12s %9s %10s %11s %10s %13s\n", "factor", "image", "bottom-left",
              "middle", "top-right", "box repaint", "VmRSS MiB", "vs factor 1");
  const Row& one = rows.front();
  double worst_ms = 0;
  std::int64_t growth_at_16 = 0;
  for (const Row& row : rows) {
    const std::string image =
        std::to_string(row.image_width) + "x" + std::to_string(row.image_height);
    std::printf("%-6s %-14s %9.3f ms %6.3f ms %7.3f ms %8.3f ms %10.1f %+13.1f\n",
                FactorName(row.factor).c_str(), image.c_str(), row.paint_ms[0], row.paint_ms[1],
                row.paint_ms[2], row.box_ms, bench::MiB(row.rss_kib),
                bench::MiB(row.rss_kib - one.rss_kib));
    worst_ms = std::max({worst_ms, row.paint_ms[0], row.paint_ms[1], row.paint_ms[2]});
    if (row.factor == 16) growth_at_16 = row.rss_kib - one.rss_kib;
  }
  std::printf("\nVmHWM %.1f MiB\n", bench::MiB(bench::StatusKiB("VmHWM")));
  const bool paint_ok = worst_ms <= kPaintGoalMs;
  const bool memory_ok = bench::MiB(growth_at_16) <= kGrowthGoalMiB;
  std::printf("goal paint <= %.0f ms at every factor: %s (slowest median %.3f ms)\n", kPaintGoalMs,
              paint_ok ? "met" : "NOT met", worst_ms);
  std::printf("goal VmRSS at factor 16 within %.0f MiB of factor 1: %s (%+.1f MiB)\n",
              kGrowthGoalMiB, memory_ok ? "met" : "NOT met", bench::MiB(growth_at_16));
  if (wrong) std::printf("WRONG: a painted pixel differs from the sheet pixel it should show\n");
  return wrong ? 1 : 0;
}

}  // namespace
}  // namespace corview

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return corview::Run(argc, argv);
}
