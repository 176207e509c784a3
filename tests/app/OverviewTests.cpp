// The overview window: F2, the whole plot at every size, the frame of the main view, clicks.
#include <QTest>
#include <string>

#include "AppTests.h"
#include "WindowFixture.h"
#include "app/OverviewWindow.h"
#include "core/Overview.h"
#include "widgets/Modal.h"

namespace corview {
namespace {

// Single points far apart, each alone in its block at every size below, on rows and columns
// that half size leaves out (odd ones): grid (x, y) lies at column x - 1, row 600 - y.
struct Point {
  int x, y;
};
constexpr Point kPoints[] = {{2, 1}, {1000, 600}, {1, 600}, {1000, 1}, {502, 301}, {250, 450}};
// The plot on a grid `scale` times as wide and high, each point at `scale` times its column and
// row: with scale 3 the sheet is large and empty enough to hold only its points.
std::string Plot(int scale) {
  std::string text = std::to_string(1000 * scale) + "\r\n" + std::to_string(600 * scale) + "\r\n";
  for (const Point& p : kPoints) {
    text += std::to_string((p.x - 1) * scale + 1) + "," + std::to_string(p.y * scale) + "\r\n";
  }
  return text;
}
const std::string kPlot = Plot(1);

struct SizeCase {
  const char* name;
  QSize window;
  std::int64_t factor;
};
const SizeCase kSizes[] = {
    {"larger than the sheet", {1200, 700}, 1},
    {"exactly the sheet", {1000, 600}, 1},
    {"one pixel short", {999, 600}, 2},
    {"width decides", {300, 600}, 4},
    {"height decides", {1000, 100}, 6},
    {"small", {60, 40}, 17},
    {"tiny", {7, 5}, 143},
};

class OverviewTests : public QObject {
  Q_OBJECT

 private slots:
  void init() { window_.Start(); }
  void cleanup() { window_.Stop(); }

  void opensOnF2BesideTheMainWindow() {
    TForm1& f = window_.Form();
    QVERIFY(f.Image1->toolTip().contains("F2"));
    QVERIFY(f.Overview() == nullptr);
    QTest::keyClick(&f, Qt::Key_F2);
    OverviewWindow* overview = f.Overview();
    QVERIFY(overview != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(overview));
    QVERIFY(overview->isWindow());
    QCOMPARE(overview->windowTitle(), QString::fromUtf8("\xC3\x9C"
                                                        "bersicht"));
    QVERIFY(overview->windowModality() == Qt::NonModal);
    // Nothing drawn: it says so.
    overview->grab();
    QCOMPARE(overview->Factor(), std::int64_t{0});
    // The main window goes on working: a draw, and the overview follows it.
    window_.DrawFile(kPlot);
    QVERIFY(Drawn);
    overview->grab();
    QVERIFY(overview->Factor() > 0);
    // A second F2 shows the same window.
    QTest::keyClick(&f, Qt::Key_F2);
    QCOMPARE(f.Overview(), overview);
    // Clear sheet: nothing drawn again.
    window_.Click(f.Button4);
    overview->grab();
    QCOMPARE(overview->Factor(), std::int64_t{0});
  }

  void showsEveryPointAtEverySize_data() { AddRows(kSizes); }
  void showsEveryPointAtEverySize() {
    QFETCH(int, row);
    const SizeCase& c = kSizes[row];
    OverviewWindow& overview = Open();
    window_.DrawFile(kPlot);
    window_.Click(window_.Form().Button6);  // half size: the main view leaves points out
    // The first image of a sheet is read from the sheet; another size comes from the index.
    overview.resize(360, 360);
    ShowsThePoints(overview, 3);
    overview.resize(c.window);
    ShowsThePoints(overview, c.factor);
  }

  // A sheet of points makes every image straight from its points, the first and each new size.
  void showsASheetOfPointsAtEverySize() {
    OverviewWindow& overview = Open();
    window_.DrawFile(Plot(3));
    QVERIFY(!window_.Form().Image1->Picture().IsDense());
    for (const SizeCase& c : kSizes) {
      overview.resize(c.window);
      ShowsThePoints(overview, FitFactor(3000, 1800, c.window.width(), c.window.height()), 3);
    }
  }

  // Noise removal changes the sheet: the single points are noise, and the overview loses them.
  void followsNoiseRemoval() {
    TForm1& f = window_.Form();
    OverviewWindow& overview = Open();
    window_.DrawFile(kPlot);
    overview.resize(400, 300);
    QCOMPARE(RedPixels(overview), static_cast<int>(std::size(kPoints)));
    window_.Dialogs().message_answers = {MessageAnswer::kOk, MessageAnswer::kNo};
    window_.Click(f.Button7);
    QCOMPARE(RedPixels(overview), 0);
  }

  // The frame is the part of the sheet the main view shows, in the overview's blocks.
  void frameFollowsZoomAndScroll() {
    TForm1& f = window_.Form();
    OverviewWindow& overview = Open();
    window_.DrawFile(kPlot);
    overview.resize(500, 300);  // factor 2
    overview.grab();
    QCOMPARE(overview.Factor(), std::int64_t{2});
    const QRect image = overview.ImageRect();
    const int visible_width = f.ScrollBox1->ClientWidth();
    const int visible_height = f.ScrollBox1->ClientHeight();
    // Factor 1 at the bottom-left.
    const int top1 = (600 - visible_height) / 2;
    QCOMPARE(overview.Frame(), QRect(image.left(), image.top() + top1, (visible_width + 1) / 2,
                                     image.height() - top1));
    // Factor 2: half as large, still at the bottom-left; its top is image row
    // 1200 - visible height, sheet row half that, overview row a quarter.
    window_.Click(f.Button5);
    const int top = (1200 - visible_height) / 2 / 2;
    QCOMPARE(overview.Frame(),
             QRect(image.left(), image.top() + top, (visible_width + 3) / 4, image.height() - top));
    // Scrolled 400 image pixels right and to the top: 100 blocks right, at the top.
    f.ScrollBox1->HorzScrollBar().SetPosition(400);
    f.ScrollBox1->VertScrollBar().SetPosition(0);
    QCOMPARE(overview.Frame().topLeft(), image.topLeft() + QPoint(100, 0));
    // What is painted: the frame's dark edge.
    const QImage shown = overview.grab().toImage();
    QCOMPARE(shown.pixelColor(overview.Frame().topLeft()), QColor(Qt::black));
    QCOMPARE(shown.pixelColor(overview.Frame().bottomRight()), QColor(Qt::black));
    // Half size shows more than the sheet: the frame is the whole image.
    window_.Click(f.Button6);
    window_.Click(f.Button6);
    QCOMPARE(overview.Frame(), image);
  }

  // A click centres the main view on the clicked place, as far as the scroll box lets it; a
  // drag keeps doing so.
  void clickAndDragScrollTheMainView() {
    TForm1& f = window_.Form();
    OverviewWindow& overview = Open();
    window_.DrawFile(kPlot);
    window_.Click(f.Button5);  // factor 2: image 2000 x 1200
    overview.resize(500, 300);
    overview.grab();
    const QRect image = overview.ImageRect();
    ScrollBox& box = *f.ScrollBox1;
    const int visible_width = box.ClientWidth();
    const int visible_height = box.ClientHeight();
    // Block (250, 150) is sheet pixels 500..501 x 300..301; its middle is image pixel
    // (1002, 602) at factor 2.
    QTest::mouseClick(&overview, Qt::LeftButton, Qt::NoModifier,
                      image.topLeft() + QPoint(250, 150));
    QCOMPARE(box.HorzScrollBar().Position(), 1002 - visible_width / 2);
    QCOMPARE(box.VertScrollBar().Position(), 602 - visible_height / 2);
    QVERIFY(overview.Frame().contains(image.topLeft() + QPoint(250, 150)));
    // Near the top-left corner: clamped at 0.
    QTest::mouseClick(&overview, Qt::LeftButton, Qt::NoModifier, image.topLeft() + QPoint(3, 2));
    QCOMPARE(box.HorzScrollBar().Position(), 0);
    QCOMPARE(box.VertScrollBar().Position(), 0);
    // Dragged beyond the bottom-right corner: as far as the range goes.
    QTest::mousePress(&overview, Qt::LeftButton, Qt::NoModifier, image.center());
    QTest::mouseMove(&overview, image.bottomRight() + QPoint(30, 30));
    QMouseEvent drag(QEvent::MouseMove, QPointF(image.bottomRight() + QPoint(30, 30)),
                     overview.mapToGlobal(QPointF(image.bottomRight() + QPoint(30, 30))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&overview, &drag);
    QTest::mouseRelease(&overview, Qt::LeftButton, Qt::NoModifier, image.bottomRight());
    QCOMPARE(box.HorzScrollBar().Position(), 2000 - visible_width);
    QCOMPARE(box.VertScrollBar().Position(), 1200 - visible_height);
  }

 private:
  // Each point at its block, and nothing else red.
  static void ShowsThePoints(OverviewWindow& overview, std::int64_t factor, int scale = 1) {
    const QImage shown = overview.grab().toImage();
    QCOMPARE(overview.Factor(), factor);
    const QRect image = overview.ImageRect();
    QCOMPARE(image.size(), QSize(static_cast<int>(ReducedSide(1000 * scale, factor)),
                                 static_cast<int>(ReducedSide(600 * scale, factor))));
    for (const Point& p : kPoints) {
      const QPoint at = image.topLeft() + QPoint(static_cast<int>((p.x - 1) * scale / factor),
                                                 static_cast<int>((600 - p.y) * scale / factor));
      QCOMPARE(shown.pixelColor(at), QColor(Qt::red));
    }
    QCOMPARE(RedPixels(overview), static_cast<int>(std::size(kPoints)));
  }

  static int RedPixels(OverviewWindow& overview) {
    const QImage shown = overview.grab().toImage();
    int red = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) red += shown.pixelColor(x, y) == Qt::red;
    }
    return red;
  }

  OverviewWindow& Open() {
    window_.Form().ShowOverview();
    OverviewWindow* overview = window_.Form().Overview();
    if (!QTest::qWaitForWindowExposed(overview)) qFatal("the overview is not shown");
    return *overview;
  }

  WindowFixture window_;
};

}  // namespace

QObject* MakeOverviewTests() { return new OverviewTests; }

}  // namespace corview

#include "OverviewTests.moc"
