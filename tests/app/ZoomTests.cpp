// Zooming by the buttons and by clicks on the image, and the position readout.
#include <QTest>
#include <algorithm>
#include <cstdint>

#include "AppTests.h"
#include "WindowFixture.h"
#include "core/Numbers.h"

namespace corview {
namespace {

enum class Action { kZoomIn, kZoomOut, kLeftClick, kDoubleClick, kRightClick, kPressOutside };

struct StepCase {
  const char* name;
  QSize sheet;
  const char* steps;  // after drawing
  bool clear;         // clear the sheet before the action
  Action action;
  std::int32_t zoom;
  QSize image;
  const char* scale;  // as both captions name it
};
// clang-format off
const StepCase kSteps[] = {
    // Drawn: each step sets the factor, the image, the captions, and the view at bottom-left.
    {"factor 1, zoom in",               {400, 300}, "",   false, Action::kZoomIn,      2, {800, 600},  "2"},
    {"factor 2, zoom in",               {400, 300}, "+",  false, Action::kZoomIn,      3, {1200, 900}, "3"},
    {"factor 3, zoom out",              {400, 300}, "++", false, Action::kZoomOut,     2, {800, 600},  "2"},
    {"factor 1, zoom out to half size", {101, 81},  "",   false, Action::kZoomOut,     0, {50, 40},    "0,5"},
    {"half size, zoom in",              {101, 81},  "-",  false, Action::kZoomIn,      1, {101, 81},   "1"},
    {"one pixel wide at half size",     {1, 80},    "",   false, Action::kZoomOut,     0, {0, 40},     "0,5"},
    {"left click zooms in",             {400, 300}, "",   false, Action::kLeftClick,   2, {800, 600},  "2"},
    {"double click zooms in once",      {400, 300}, "",   false, Action::kDoubleClick, 2, {800, 600},  "2"},
    {"right click zooms out",           {400, 300}, "++", false, Action::kRightClick,  2, {800, 600},  "2"},
    // Nothing happens: not even the scroll position moves.
    {"half size, zoom out",             {101, 81},  "-",  false, Action::kZoomOut,     0, {50, 40},    "0,5"},
    {"press on the image, release outside", {400, 300}, "", false, Action::kPressOutside, 1, {400, 300}, "1"},
    {"cleared, zoom in",                {400, 300}, "+",  true,  Action::kZoomIn,      2, {800, 600},  "2"},
    {"cleared, zoom out",               {400, 300}, "+",  true,  Action::kZoomOut,     2, {800, 600},  "2"},
    {"cleared, left click",             {400, 300}, "+",  true,  Action::kLeftClick,   2, {800, 600},  "2"},
    {"cleared, right click",            {400, 300}, "+",  true,  Action::kRightClick,  2, {800, 600},  "2"},
};
// clang-format on

struct ReadoutCase {
  const char* name;
  QSize sheet;  // none drawn when empty
  const char* steps;
  QPoint cursor;
  Qt::MouseButtons held;
  const char* x;
  const char* y;
};
const ReadoutCase kReadouts[] = {
    {"factor 1, top-left", {100, 80}, "", {0, 0}, Qt::NoButton, "1", "81"},
    {"factor 1, bottom-left", {100, 80}, "", {0, 79}, Qt::NoButton, "1", "2"},
    {"factor 1, bottom-right", {100, 80}, "", {99, 79}, Qt::NoButton, "100", "2"},
    {"factor 2, top-left", {100, 80}, "+", {0, 0}, Qt::NoButton, "1", "80"},
    {"factor 2, bottom-right", {100, 80}, "+", {199, 159}, Qt::NoButton, "100", "1"},
    {"factor 3, near the top", {100, 80}, "++", {0, 2}, Qt::NoButton, "1", "79"},
    {"factor 3, bottom", {100, 80}, "++", {0, 239}, Qt::NoButton, "1", "0"},
    {"half size, top-left", {100, 80}, "-", {0, 0}, Qt::NoButton, "1", "82"},
    {"half size, bottom-right", {100, 80}, "-", {49, 39}, Qt::NoButton, "99", "4"},
    {"dragged left of the image, factor 1", {100, 80}, "", {-3, 0}, Qt::LeftButton, "-2", "81"},
    {"dragged left of the image, factor 2", {100, 80}, "+", {-1, 0}, Qt::LeftButton, "1", "80"},
    {"start image, nothing drawn", {0, 0}, "", {0, 0}, Qt::NoButton, "1", "2001"},
    // The view scrolled to the bottom: positions count from the image's corner, not the view's.
    {"scrolled, bottom-left", {2000, 1000}, "", {0, 999}, Qt::NoButton, "1", "2"},
    {"scrolled, dragged below the image", {2000, 1000}, "", {0, 1002}, Qt::LeftButton, "1", "-1"},
    {"scrolled, dragged right of it", {2000, 1000}, "", {2003, 999}, Qt::LeftButton, "2004", "2"},
};

// What the image shows of a 4 x 3 sheet with a red point at grid (1, 1) and a blue one at
// (4, 3): each sheet pixel as a block of the factor's size.
struct ShowCase {
  const char* name;
  const char* steps;
  QPoint pixel;  // of the image
  QColor shown;
};
const ShowCase kShows[] = {
    {"factor 1, bottom-left", "", {0, 2}, Qt::red},
    {"factor 1, top-right", "", {3, 0}, Qt::blue},
    {"factor 1, white between", "", {1, 1}, Qt::white},
    {"factor 3, block of the bottom-left point", "++", {2, 6}, Qt::red},
    {"factor 3, beside the block", "++", {3, 6}, Qt::white},
    {"factor 3, top-right block", "++", {9, 2}, Qt::blue},
    {"half size, top-left of the sheet", "-", {0, 0}, Qt::white},
    {"half size, right column left out", "-", {1, 0}, Qt::white},
};

// Images beyond the 16777215 pixels of Qt's largest widget: a red point in the sheet's
// bottom-right pixel, the view scrolled to the image's far corner (bottom-right).
struct FarCornerCase {
  const char* name;
  QSize sheet;
  bool zoom_to_the_end;  // zoom in until it no longer goes
  std::int32_t zoom;
  QSize image;
  QPoint white;   // beside the red block, from the view's bottom-right pixel
  const char* x;  // readout over the image's bottom-right pixel
  const char* y;
};
const FarCornerCase kFarCorners[] = {
    {"20,000,000 wide, factor 1", {20000000, 1}, false, 1, {20000000, 1}, {-1, 0}, "20000000", "2"},
    {"20,000,000 high, factor 1", {1, 20000000}, false, 1, {1, 20000000}, {0, -1}, "1", "2"},
    {"20,000,000 wide, largest factor",
     {20000000, 1},
     true,
     107,
     {2140000000, 107},
     {-107, 0},
     "20000000",
     "0"},
    {"20,000,000 high, largest factor",
     {1, 20000000},
     true,
     107,
     {107, 2140000000},
     {0, -107},
     "1",
     "0"},
};

class ZoomTests : public QObject {
  Q_OBJECT

 private slots:
  void init() { window_.Start(); }
  void cleanup() { window_.Stop(); }

  void zoomSteps_data() { AddRows(kSteps); }
  void zoomSteps() {
    QFETCH(int, row);
    const StepCase& c = kSteps[row];
    TForm1& f = window_.Form();
    window_.DrawBlank(c.sheet.width(), c.sheet.height(), c.steps);
    if (c.clear) window_.Click(f.Button4);
    ScrollBox& box = *f.ScrollBox1;
    box.VertScrollBar().SetPosition(7);
    box.HorzScrollBar().SetPosition(5);
    const QPoint scrolled(box.HorzScrollBar().Position(), box.VertScrollBar().Position());
    const std::int32_t zoom_before = Zoom;

    const QPoint inside = f.Image1->ImagePoint(f.Image1->rect().center());  // in view
    switch (c.action) {
      case Action::kZoomIn:
        window_.Click(f.Button5);
        break;
      case Action::kZoomOut:
        window_.Click(f.Button6);
        break;
      case Action::kLeftClick:
        window_.ClickImage(inside);
        break;
      case Action::kDoubleClick:  // as the window system delivers it, through the window
        QTest::mouseDClick(f.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           f.Image1->mapTo(&f, window_.OnWidget(inside)));
        break;
      case Action::kRightClick:
        window_.ClickImage(inside, Qt::RightButton);
        break;
      case Action::kPressOutside:
        QTest::mousePress(f.Image1, Qt::LeftButton, Qt::NoModifier, window_.OnWidget(inside));
        QTest::mouseRelease(f.Image1, Qt::LeftButton, Qt::NoModifier,
                            {-5, window_.OnWidget(inside).y()});
        break;
    }

    QCOMPARE(Zoom, c.zoom);
    QCOMPARE(QSize(f.Image1->Width(), f.Image1->Height()), c.image);
    QCOMPARE(f.Button5->Caption(), "zoom in (" + std::string(c.scale) + ":1)");
    QCOMPARE(f.Button6->Caption(), "zoom out (" + std::string(c.scale) + ":1)");
    if (Zoom != zoom_before) {
      QVERIFY(window_.AtBottomLeft());
    } else {
      QCOMPARE(QPoint(box.HorzScrollBar().Position(), box.VertScrollBar().Position()), scrolled);
    }
    QCOMPARE(window_.Dialogs().OnlyMessage(), std::string());
  }

  void imageShowsTheSheetInBlocks_data() { AddRows(kShows); }
  void imageShowsTheSheetInBlocks() {
    QFETCH(int, row);
    const ShowCase& c = kShows[row];
    TForm1& f = window_.Form();
    window_.DrawFile("4\r\n3\r\n1,1\r\n");
    window_.Dialogs().colour_answers.push_back(0xFF0000);
    window_.Click(f.Panel1);
    window_.DrawFile("4\r\n3\r\n4,3\r\n");
    for (const char step : std::string(c.steps)) window_.Click(step == '+' ? f.Button5 : f.Button6);
    const QImage shown = f.Image1->grab().toImage();
    QCOMPARE(shown.size(), QSize(f.Image1->Width(), f.Image1->Height()));
    QCOMPARE(shown.pixelColor(c.pixel), c.shown);
  }

  void readout_data() { AddRows(kReadouts); }
  void readout() {
    QFETCH(int, row);
    const ReadoutCase& c = kReadouts[row];
    TForm1& f = window_.Form();
    if (!c.sheet.isEmpty()) window_.DrawBlank(c.sheet.width(), c.sheet.height(), c.steps);
    window_.MoveOverImage(c.cursor, c.held);
    QCOMPARE(f.Label2->Caption(), std::string(c.x));
    QCOMPARE(f.Label3->Caption(), std::string(c.y));
  }

  // Mended: a resize keeps the factor, so the readout keeps counting grid positions.
  void readoutAfterResizeAtFactor3() {
    window_.DrawBlank(100, 80, "++");
    window_.ResizeClient(800, 600);
    window_.MoveOverImage({150, 0});
    QCOMPARE(window_.Form().Label2->Caption(), std::string("51"));
    QCOMPARE(window_.Form().Label3->Caption(), std::string("80"));
  }

  // The header is converted at every step; a stale one that fails ends the step where it fails.
  void headerThatNoLongerConverts() {
    TForm1& f = window_.Form();
    window_.DrawBlank(100, 80);
    window_.DrawFile("100\r\n8o\r\n1,1\r\n");  // fails at the height, still drawn
    QVERIFY(Drawn);
    window_.Dialogs().messages.clear();
    window_.Click(f.Button5);
    QCOMPARE(window_.Dialogs().OnlyMessage(),
             std::string("'8o' ist kein g\xFCltiger Integerwert."));
    QCOMPARE(Zoom, 2);
    QCOMPARE(f.Image1->Width(), 200);  // the width converted before the height failed
    QCOMPARE(f.ScrollBox1->HorzScrollBar().Position(), 0);
    QCOMPARE(f.Button5->Caption(), std::string("zoom in (1:1)"));  // captions come last
    // A right click zooms out through Button6 and fails there the same way, once.
    window_.Dialogs().messages.clear();
    window_.ClickImage({0, 0}, Qt::RightButton);
    QCOMPARE(window_.Dialogs().OnlyMessage(),
             std::string("'8o' ist kein g\xFCltiger Integerwert."));
    QCOMPARE(Zoom, 1);
    QCOMPARE(f.Button6->Caption(), std::string("zoom out (1:1)"));
  }

  // Zoom in stops at the largest factor whose image sides fit 32 bits.
  void zoomInStopsAtTheLargestImage() {
    TForm1& f = window_.Form();
    window_.DrawBlank(20000000, 1);
    for (int i = 0; i < 110; ++i) window_.Click(f.Button5);
    QCOMPARE(Zoom, 107);
    QCOMPARE(f.Image1->Width(), 2140000000);
    QCOMPARE(f.Button5->Caption(), std::string("zoom in (107:1)"));
    window_.Click(f.Button6);
    QCOMPARE(Zoom, 106);
  }

  void farCornerOfImagesBeyondQtsLargestWidget_data() { AddRows(kFarCorners); }
  void farCornerOfImagesBeyondQtsLargestWidget() {
    QFETCH(int, row);
    const FarCornerCase& c = kFarCorners[row];
    TForm1& f = window_.Form();
    const int w = c.sheet.width();
    const int h = c.sheet.height();
    window_.DrawFile(IntToStr(w) + "\r\n" + IntToStr(h) + "\r\n" + IntToStr(w) + ",1\r\n");
    if (c.zoom_to_the_end) {
      for (std::int32_t before = 0; before != Zoom;) {
        before = Zoom;
        window_.Click(f.Button5);
      }
    }
    QCOMPARE(Zoom, c.zoom);
    QCOMPARE(QSize(f.Image1->Width(), f.Image1->Height()), c.image);
    QVERIFY(window_.AtBottomLeft());

    ScrollBox& box = *f.ScrollBox1;
    QCOMPARE(box.HorzScrollBar().Range(), c.image.width());
    QCOMPARE(box.VertScrollBar().Range(), c.image.height());
    box.HorzScrollBar().SetPosition(box.HorzScrollBar().Range());
    box.VertScrollBar().SetPosition(box.VertScrollBar().Range());
    QCOMPARE(box.HorzScrollBar().Position(), std::max(c.image.width() - box.ClientWidth(), 0));
    QCOMPARE(box.VertScrollBar().Position(), std::max(c.image.height() - box.ClientHeight(), 0));

    const QPoint corner(c.image.width() - 1, c.image.height() - 1);
    window_.MoveOverImage(corner);
    QCOMPARE(f.Label2->Caption(), std::string(c.x));
    QCOMPARE(f.Label3->Caption(), std::string(c.y));

    const QImage shown = f.Image1->grab().toImage();
    const QPoint last = window_.OnWidget(corner);
    QCOMPARE(shown.pixelColor(last), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(last + c.white), QColor(Qt::white));
  }

 private:
  WindowFixture window_;
};

}  // namespace

QObject* MakeZoomTests() { return new ZoomTests; }

}  // namespace corview

#include "ZoomTests.moc"
