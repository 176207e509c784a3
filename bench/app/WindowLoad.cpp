// The window under a large load: FILE drawn, zoomed in to the largest factor the image allows
// and back, noise removal in both modes, the sheet saved as a bitmap, then two failures (a save
// into a missing folder, a missing source file). Every box the window shows is recorded by the
// dialog seam; the window must come through alive, with each error in a box, and its peak
// memory must stay within the sheet, 64 MiB, and what Qt itself holds (measured first: the
// process after showing the window with its 1 x 1 sheet).
//
//   window_load FILE.cor OUTDIR
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM names another.

#include <QFileInfo>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/Unit1.h"
#include "bench/app/Measure.h"
#include "core/Cp1252.h"
#include "tests/app/ScriptedModal.h"
#include "widgets/Application.h"

namespace corview {
namespace {

constexpr double kSlackMiB = 64.0;

const char* IconName(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kWarning:
      return "warning";
    case MessageIcon::kQuestion:
      return "question";
    case MessageIcon::kStop:
      return "stop";
  }
  return "?";
}

std::uint64_t PointsOnSheet(const Sheet& sheet) {
  std::uint64_t points = 0;
  sheet.ForEachPointIn(0, sheet.Width(), 0, sheet.Height(),
                       [&](std::int32_t, std::int32_t, Colour) { ++points; });
  return points;
}

class Steps {
 public:
  Steps(TForm1& form, ScriptedModal& dialogs) : form_(form), dialogs_(dialogs) {
    std::printf("%-34s %9s %10s %10s  %s\n", "step", "time s", "VmRSS MiB", "VmHWM MiB",
                "boxes shown");
  }

  // Runs one step with a clean script, paints the window, and prints its figures and boxes.
  template <class Step>
  void Run(const std::string& name, Step&& step) {
    dialogs_.messages.clear();
    const double ms = bench::Millis(step);
    QCoreApplication::processEvents();
    form_.repaint();
    std::printf("%-34s %9.2f %10.1f %10.1f ", name.c_str(), ms / 1000,
                bench::MiB(bench::StatusKiB("VmRSS")), bench::MiB(bench::StatusKiB("VmHWM")));
    if (dialogs_.messages.empty()) std::printf(" none");
    for (const MessageRequest& box : dialogs_.messages) {
      std::printf(" [%s, %s: \"%s\"]", IconName(box.icon), Cp1252ToUtf8(box.title).c_str(),
                  Cp1252ToUtf8(box.text).c_str());
    }
    std::printf("\n");
    std::fflush(stdout);
    dialogs_.message_answers.clear();
    dialogs_.file_answers.clear();
  }

  std::size_t Boxes(MessageIcon icon) const {
    std::size_t n = 0;
    for (const MessageRequest& box : dialogs_.messages) n += box.icon == icon;
    return n;
  }

 private:
  TForm1& form_;
  ScriptedModal& dialogs_;
};

int Run(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_load FILE.cor OUTDIR\n");
    return 2;
  }
  const std::string source = argv[1];
  const std::string folder = argv[2];
  Application application(argc, argv);
  ScriptedModal dialogs;
  TForm1 form;
  form.show();
  QCoreApplication::processEvents();
  form.repaint();
  const std::int64_t qt_kib = bench::StatusKiB("VmRSS");
  std::printf("Qt's own: the window shown with its 1 x 1 sheet, VmRSS %.1f MiB\n\n",
              bench::MiB(qt_kib));

  Steps steps(form, dialogs);
  bool failed = false;
  auto check = [&](bool ok, const char* what) {
    if (!ok) {
      std::printf("FAILED: %s\n", what);
      failed = true;
    }
  };

  steps.Run("draw", [&] {
    form.Edit1->SetText(source);
    form.Button2->click();
  });
  check(Drawn && dialogs.messages.empty(), "the file was drawn without a box");
  const Sheet& sheet = form.Image1->Picture();
  const std::uint64_t points = PointsOnSheet(sheet);
  // What the sheet holds: its buffer, or its points.
  const std::uint64_t sheet_bytes =
      sheet.IsDense() ? std::uint64_t{sheet.RowBytes()} * std::uint64_t(sheet.Height())
                      : points * sizeof(SparsePoint);

  int clicks = 0;
  steps.Run("zoom in to the largest factor", [&] {
    for (int before = -1; Zoom != before; ++clicks) {
      before = Zoom;
      form.Button5->click();
    }
  });
  std::printf("    largest factor %d after %d clicks, image %d x %d\n", Zoom, clicks - 1,
              form.Image1->Width(), form.Image1->Height());
  steps.Run("scroll to the middle and paint", [&] {
    form.ScrollBox1->HorzScrollBar().SetPosition(form.ScrollBox1->HorzScrollBar().Range() / 2);
    form.ScrollBox1->VertScrollBar().SetPosition(form.ScrollBox1->VertScrollBar().Range() / 2);
    form.repaint();
  });
  steps.Run("zoom out to half size", [&] {
    while (Zoom > 0) form.Button6->click();
  });
  steps.Run("zoom in to factor 1", [&] { form.Button5->click(); });
  check(Zoom == 1, "back at factor 1");

  // The tolerant mode first: it keeps more than the strict one, so both change the sheet.
  bool filtered = false;
  const std::string result = folder + "/filtered.cor";
  for (const bool tolerant : {true, false}) {
    form.CheckBox1->SetChecked(tolerant);
    // OK to go on; the tolerant mode's result is saved, the strict one's not.
    dialogs.message_answers = {MessageAnswer::kOk,
                               tolerant ? MessageAnswer::kYes : MessageAnswer::kNo};
    dialogs.file_answers = {result};
    const std::uint64_t before = PointsOnSheet(sheet);
    steps.Run(tolerant ? "noise removal, tolerant, saved" : "noise removal, strict",
              [&] { form.Button7->click(); });
    const std::uint64_t after = PointsOnSheet(sheet);
    std::printf("    points on the sheet: %llu before, %llu after\n",
                static_cast<unsigned long long>(before), static_cast<unsigned long long>(after));
    if (tolerant && QFileInfo::exists(QString::fromStdString(result))) {
      std::printf("    %s: %lld bytes\n", result.c_str(),
                  static_cast<long long>(QFileInfo(QString::fromStdString(result)).size()));
    }
    filtered = filtered || after != before;
  }
  if (!filtered)
    std::printf("    noise removal did not change the sheet: it does not filter yet\n");

  const std::string bitmap = folder + "/load.bmp";
  dialogs.file_answers = {bitmap};
  steps.Run("save to bitmap", [&] { form.Button3->click(); });
  const std::uint64_t bitmap_bytes =
      static_cast<std::uint64_t>(QFileInfo(QString::fromStdString(bitmap)).size());
  std::printf("    %s: %llu bytes (sheet %llu bytes)\n", bitmap.c_str(),
              static_cast<unsigned long long>(bitmap_bytes),
              static_cast<unsigned long long>(sheet_bytes));
  check(dialogs.messages.empty() && bitmap_bytes >= sheet_bytes, "the bitmap was saved");

  dialogs.file_answers = {folder + "/no such folder/load.bmp"};
  steps.Run("save to bitmap into a missing folder", [&] { form.Button3->click(); });
  check(steps.Boxes(MessageIcon::kStop) == 1, "the failed save showed one error box");

  steps.Run("draw a missing file", [&] {
    form.Edit1->SetText(folder + "/no such file.cor");
    form.Button2->click();
  });
  check(steps.Boxes(MessageIcon::kStop) == 1, "the failed draw showed one error box");
  check(form.isVisible(), "the window is still shown");

  const std::int64_t peak_kib = bench::StatusKiB("VmHWM");
  const double limit_mib =
      static_cast<double>(sheet_bytes) / (1024.0 * 1024.0) + kSlackMiB + bench::MiB(qt_kib);
  std::printf("\nsheet %d x %d: %.1f MiB; %llu points drawn\n", sheet.Width(), sheet.Height(),
              static_cast<double>(sheet_bytes) / (1024.0 * 1024.0),
              static_cast<unsigned long long>(points));
  std::printf("peak VmHWM %.1f MiB; limit sheet + %.0f MiB + Qt's own %.1f MiB = %.1f MiB: %s\n",
              bench::MiB(peak_kib), kSlackMiB, bench::MiB(qt_kib), limit_mib,
              bench::MiB(peak_kib) <= limit_mib ? "met" : "NOT met");
  std::printf("window alive, every error in a box: %s\n", failed ? "NO" : "yes");
  return failed ? 1 : 0;
}

}  // namespace
}  // namespace corview

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return corview::Run(argc, argv);
}
