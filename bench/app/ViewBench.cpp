// Painting the view of a large sheet at every zoom factor, and the memory the process holds.
//
//   view_bench FILE.cor [ITERATIONS]
//
// Draws FILE through the window's "draw" button, then clicks the zoom buttons to each factor
// (half, 1, 2, 8, 16, 32 and the largest that zoom in reaches). At each factor it paints the
// image's part in view, as the scroll box of the designed window shows it, at five scroll
// positions (bottom-left, where the zoom step leaves the view; the other three corners; the
// middle), ITERATIONS times each (default 200), compares every painted pixel once with the sheet
// pixel it stands for, and reads VmRSS. It also times a repaint of the whole scroll box (frame,
// bars and the visible image). Last it makes the window 4000 x 3000 at factor 16, paints, and
// goes back to the designed size, reading what the view keeps for its paint after each.
// Goals: every paint within 5 ms; VmRSS at factor 16 within 64 MiB of factor 1; the paint
// buffer bounded however large the window, and small again after it.
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM names another.

#include <QImage>
#include <QRegion>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "bench/app/Measure.h"
#include "core/Cp1252.h"
#include "tests/app/ScriptedModal.h"
#include "widgets/Application.h"
#include "widgets/StretchPainter.h"

namespace corview {
namespace {

constexpr double kPaintGoalMs = 5.0;
constexpr double kGrowthGoalMiB = 64.0;
constexpr int kLargestFactor = -1;  // zoom in until it no longer goes

struct Position {
  const char* name;
  double horizontal;  // share of the scroll range: 0 left, 1 right
  double vertical;    // 0 top, 1 bottom
};
constexpr Position kPositions[] = {
    {"bottom-left", 0, 1},  {"top-left", 0, 0},   {"top-right", 1, 0},
    {"bottom-right", 1, 1}, {"middle", 0.5, 0.5},
};
constexpr int kPositionCount = static_cast<int>(std::size(kPositions));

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
  if (factor == kLargestFactor) {
    for (std::int32_t before = -1; before != Zoom;) {
      before = Zoom;
      form.Button5->click();
    }
    return;
  }
  while (Zoom < factor) form.Button5->click();
  while (Zoom > factor) form.Button6->click();
}

void ScrollTo(TForm1& form, const Position& at) {
  ScrollBox& box = *form.ScrollBox1;
  const auto share = [](double of, int range) {
    return static_cast<int>(of * static_cast<double>(range));
  };
  box.HorzScrollBar().SetPosition(share(at.horizontal, box.HorzScrollBar().Range()));
  box.VertScrollBar().SetPosition(share(at.vertical, box.VertScrollBar().Range()));
}

// The sheet pixel that image pixel (x, y) shows, as Qt's RGB32.
QRgb Expected(const TForm1& form, QPoint at) {
  const Sheet& sheet = form.Image1->Picture();
  const auto column =
      static_cast<std::int32_t>(std::int64_t{at.x()} * sheet.Width() / form.Image1->Width());
  const auto row =
      static_cast<std::int32_t>(std::int64_t{at.y()} * sheet.Height() / form.Image1->Height());
  const Colour c = sheet.Pixel(column, row);
  return qRgb(static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF),
              static_cast<int>(c >> 16 & 0xFF));
}

// Median milliseconds to paint the part of the image in view; every painted pixel is then
// compared with the sheet pixel it stands for.
double PaintView(TForm1& form, int iterations, bool& wrong) {
  Image& image = *form.Image1;
  QImage target(image.size(), QImage::Format_RGB32);
  std::vector<double> times;
  for (int i = 0; i < iterations; ++i) {
    times.push_back(bench::Millis([&] { image.render(&target); }));
  }
  for (int y = 0; y < target.height() && !wrong; ++y) {
    for (int x = 0; x < target.width(); ++x) {
      const QPoint shown = image.ImagePoint({x, y});
      if (target.pixel(x, y) != Expected(form, shown)) {
        std::printf("WRONG: image pixel %d, %d at factor %s\n", shown.x(), shown.y(),
                    FactorName(Zoom).c_str());
        wrong = true;
        break;
      }
    }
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
  std::printf("paint: the %d x %d part in view, median of %d paints per position\n\n",
              form.ScrollBox1->ClientWidth(), form.ScrollBox1->ClientHeight(), iterations);

  std::vector<Row> rows;
  bool wrong = false;
  for (const int factor : {1, 0, 2, 8, 16, 32, kLargestFactor}) {
    ZoomTo(form, factor);
    QCoreApplication::processEvents();
    Row row{Zoom, form.Image1->Width(), form.Image1->Height(), {}, 0, 0};
    for (const Position& at : kPositions) {
      ScrollTo(form, at);
      QCoreApplication::processEvents();
      row.paint_ms.push_back(PaintView(form, iterations, wrong));
    }
    row.box_ms = RepaintBox(form, iterations);
    row.rss_kib = bench::StatusKiB("VmRSS");
    rows.push_back(row);
  }

  std::printf("%-6s %-24s", "factor", "image");
  for (const Position& at : kPositions) std::printf(" %12s", at.name);
  std::printf(" %11s %10s %12s\n", "box repaint", "VmRSS MiB", "vs factor 1");
  const Row& one = rows.front();
  double worst_ms = 0;
  std::int64_t growth_at_16 = 0;
  for (const Row& row : rows) {
    const std::string image =
        std::to_string(row.image_width) + "x" + std::to_string(row.image_height);
    std::printf("%-6s %-24s", FactorName(row.factor).c_str(), image.c_str());
    for (int i = 0; i < kPositionCount; ++i) {
      std::printf(" %9.3f ms", row.paint_ms[static_cast<std::size_t>(i)]);
      worst_ms = std::max(worst_ms, row.paint_ms[static_cast<std::size_t>(i)]);
    }
    std::printf(" %8.3f ms %10.1f %+12.1f\n", row.box_ms, bench::MiB(row.rss_kib),
                bench::MiB(row.rss_kib - one.rss_kib));
    if (row.factor == 16) growth_at_16 = row.rss_kib - one.rss_kib;
  }

  // A window far larger than any screen, then the designed one again.
  ZoomTo(form, 16);
  const QSize designed = form.size();
  form.resize(4000, 3000);
  QCoreApplication::processEvents();
  ScrollTo(form, kPositions[4]);
  const double huge_ms = PaintView(form, std::max(1, iterations / 20), wrong);
  const std::size_t huge_bytes = form.Image1->PaintBufferBytes();
  const QSize huge_view(form.ScrollBox1->ClientWidth(), form.ScrollBox1->ClientHeight());
  form.resize(designed);
  QCoreApplication::processEvents();
  PaintView(form, 1, wrong);
  const std::size_t back_bytes = form.Image1->PaintBufferBytes();
  std::printf(
      "\nfactor 16, view %d x %d: paint %.3f ms, paint buffer %.1f MiB; back to %d x %d: "
      "paint buffer %.1f MiB\n",
      huge_view.width(), huge_view.height(), huge_ms, static_cast<double>(huge_bytes) / 1048576.0,
      form.ScrollBox1->ClientWidth(), form.ScrollBox1->ClientHeight(),
      static_cast<double>(back_bytes) / 1048576.0);

  std::printf("VmHWM %.1f MiB\n", bench::MiB(bench::StatusKiB("VmHWM")));
  const bool paint_ok = worst_ms <= kPaintGoalMs;
  const bool memory_ok = bench::MiB(growth_at_16) <= kGrowthGoalMiB;
  const bool buffer_ok =
      huge_bytes <= static_cast<std::size_t>(StretchPainter::kBandPixels) * 4 &&
      back_bytes <= static_cast<std::size_t>(form.ScrollBox1->ClientWidth()) *
                        static_cast<std::size_t>(form.ScrollBox1->ClientHeight()) * 4;
  std::printf("goal paint <= %.0f ms at every factor: %s (slowest median %.3f ms)\n", kPaintGoalMs,
              paint_ok ? "met" : "NOT met", worst_ms);
  std::printf("goal VmRSS at factor 16 within %.0f MiB of factor 1: %s (%+.1f MiB)\n",
              kGrowthGoalMiB, memory_ok ? "met" : "NOT met", bench::MiB(growth_at_16));
  std::printf("goal paint buffer within one band (%.0f MiB) and the view after: %s\n",
              static_cast<double>(StretchPainter::kBandPixels) * 4 / 1048576.0,
              buffer_ok ? "met" : "NOT met");
  if (wrong) std::printf("WRONG: a painted pixel differs from the sheet pixel it should show\n");
  return wrong ? 1 : 0;
}

}  // namespace
}  // namespace corview

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return corview::Run(argc, argv);
}
