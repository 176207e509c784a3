// The widget side of the platform layer, on its own: name filters, the error box, the stretched
// painting, the scroll box's ranges and positions, labels that size themselves.
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <cstdint>
#include <new>

#include "AppTests.h"
#include "ScriptedModal.h"
#include "core/Errors.h"
#include "core/ShownMessage.h"
#include "widgets/Application.h"
#include "widgets/Controls.h"
#include "widgets/Image.h"
#include "widgets/Modal.h"
#include "widgets/ScrollBox.h"
#include "widgets/StretchPainter.h"

namespace corview {
namespace {

struct FilterCase {
  const char* name;
  const char* filter;
  QStringList expected;
};
const FilterCase kFilters[] = {
    {"one entry, letters in either case",
     "Windows-Bitmap (*.bmp)|*.BMP",
     {"Windows-Bitmap (*.bmp) (*.[bB][mM][pP])"}},
    {"two entries, two patterns",
     "A|*.cor;*.txt|Alle|*",
     {"A (*.[cC][oO][rR] *.[tT][xX][tT])", "Alle (*)"}},
    {"description in Windows-1252",
     "Koordinatendatei f\xFCr|*.COR",
     {QString::fromUtf8("Koordinatendatei f\xC3\xBCr (*.[cC][oO][rR])")}},
    {"no filter", "", {}},
};

struct ErrorTextCase {
  const char* name;
  const char* message;
  const char* shown;
};
const ErrorTextCase kErrorTexts[] = {
    {"letter at the end gets a period", "Datei nicht gefunden", "Datei nicht gefunden."},
    {"period stays single", "Zu Ende.", "Zu Ende."},
    {"digit sorts after the period", "E/A-Fehler 32", "E/A-Fehler 32."},
    {"quote sorts before it", "'abc' ist kein g\xFCltiger Integerwert'",
     "'abc' ist kein g\xFCltiger Integerwert'"},
    {"blank sorts before it", "Fehler ", "Fehler "},
    {"Windows-1252 letter sorts after it", "Gr\xF6\xDF", "Gr\xF6\xDF."},
    {"empty message stays empty", "", ""},
};

struct TitleCase {
  const char* name;
  const char* path;
  const char* title;
};
const TitleCase kTitles[] = {
    {"plain name", "/usr/bin/corview", "corview"},
    {"cut at the first period", "/opt/CorView.app.exe", "Corview"},
    {"first character kept, rest lower", "/x/ABC", "Abc"},
    {"folder with periods ignored", "/a.b/Viewer.EXE", "Viewer"},
};

// A 3 x 2 sheet whose every pixel is distinct: value = 10 * column + row + 1.
Sheet Numbered() {
  Sheet sheet;
  sheet.SetSize(3, 2);
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 2; ++r) sheet.SetPixel(c, r, static_cast<Colour>(10 * c + r + 1));
  }
  return sheet;
}

// The sheet value a painted pixel stands for.
Colour Shown(const QImage& image, int x, int y) {
  const QRgb rgb = image.pixel(x, y);
  return static_cast<Colour>(qRed(rgb)) | static_cast<Colour>(qGreen(rgb)) << 8 |
         static_cast<Colour>(qBlue(rgb)) << 16;
}

struct StretchCase {
  const char* name;
  QSize image;
  QRect exposed;
  // Expected sheet (column, row) of the exposed part's corners: top-left, bottom-right.
  QPoint first;
  QPoint last;
};
const StretchCase kStretches[] = {
    {"factor 1, all", {3, 2}, {0, 0, 3, 2}, {0, 0}, {2, 1}},
    {"factor 2, all", {6, 4}, {0, 0, 6, 4}, {0, 0}, {2, 1}},
    {"factor 2, inner part", {6, 4}, {1, 1, 3, 2}, {0, 0}, {1, 1}},
    {"factor 32, far corner", {96, 64}, {64, 32, 32, 32}, {2, 1}, {2, 1}},
    {"half size leaves columns out", {1, 1}, {0, 0, 1, 1}, {0, 0}, {0, 0}},
    {"larger than the image is cut", {6, 4}, {4, 2, 10, 10}, {2, 1}, {2, 1}},
};

// A 37 x 23 sheet with points of distinct colours scattered over it, its four corners
// included, so that a painted part shows which sheet pixel each of its pixels stands for.
Sheet Scattered() {
  Sheet sheet;
  sheet.SetSize(37, 23);
  std::uint32_t state = 12345;
  for (int i = 0; i < 200; ++i) {
    state = state * 1103515245u + 12345u;
    const auto column = static_cast<std::int32_t>(state >> 8 & 0xFFFF) % 37;
    const auto row = static_cast<std::int32_t>(state >> 16 & 0xFFFF) % 23;
    sheet.SetPixel(column, row, static_cast<Colour>(i + 1));
  }
  sheet.SetPixel(0, 0, 0x000001);
  sheet.SetPixel(36, 0, 0x000102);
  sheet.SetPixel(0, 22, 0x010203);
  sheet.SetPixel(36, 22, 0x020304);
  return sheet;
}

constexpr int kLargest = INT32_MAX;

// Parts of the scattered sheet stretched to an image: each painted pixel must be the sheet
// pixel (x * 37 / image width, y * 23 / image height), counted in 64 bits.
struct PartCase {
  const char* name;
  QSize image;
  QRect exposed;
};
const PartCase kParts[] = {
    {"factor 1, far corner", {37, 23}, {27, 15, 10, 8}},
    {"factor 2, far corner", {74, 46}, {61, 37, 13, 9}},
    {"factor 16, far corner", {592, 368}, {552, 338, 40, 30}},
    {"factor 16, whole", {592, 368}, {0, 0, 592, 368}},
    {"half size, far corner, last columns left out", {18, 11}, {11, 6, 7, 5}},
    {"half size, whole", {18, 11}, {0, 0, 18, 11}},
    {"blocks of uneven size", {100, 61}, {0, 0, 100, 61}},
    {"largest image, far corner", {kLargest, kLargest}, {kLargest - 50, kLargest - 40, 50, 40}},
    {"largest image, middle", {kLargest, kLargest}, {kLargest / 2 - 20, kLargest / 3, 40, 30}},
};

struct AnsiCase {
  const char* name;
  QString typed;
  const char* ansi;
};
const AnsiCase kAnsi[] = {
    {"plain", "5", "5"},
    {"Latin-1 letter", QString::fromUtf8("\xC3\xBC"), "\xFC"},
    {"euro sign lies in 0x80..0x9F", QString::fromUtf8("5\xE2\x82\xAC"), "5\x80"},
    {"outside the code page", QString::fromUtf8("\xE2\x88\x9E"), "?"},
};

class ThrowingObject : public QObject {
 public:
  bool event(QEvent*) override { throw StreamWriteError(); }
};

class PlatformTests : public QObject {
  Q_OBJECT

 private slots:
  void nameFilters_data() { AddRows(kFilters); }
  void nameFilters() {
    QFETCH(int, row);
    QCOMPARE(QtNameFilters(kFilters[row].filter), kFilters[row].expected);
  }

  void numberFieldAsWindows1252_data() { AddRows(kAnsi); }
  void numberFieldAsWindows1252() {
    QFETCH(int, row);
    EditField field(nullptr);
    field.setText(kAnsi[row].typed);
    QCOMPARE(field.AnsiText(), std::string(kAnsi[row].ansi));
  }

  void errorBoxText_data() { AddRows(kErrorTexts); }
  void errorBoxText() {
    QFETCH(int, row);
    QCOMPARE(ShownMessage(kErrorTexts[row].message), std::string(kErrorTexts[row].shown));
  }

  void defaultTitle_data() { AddRows(kTitles); }
  void defaultTitle() {
    QFETCH(int, row);
    QCOMPARE(DefaultTitle(kTitles[row].path), std::string(kTitles[row].title));
  }

  // Whatever a handler leaves is shown in the error box, and the next event is handled.
  void errorBoxCatchesWhatHandlersLeave() {
    ScriptedModal dialogs;
    Button button(nullptr);
    int clicks = 0;
    button.OnClick = [&] {
      ++clicks;
      if (clicks == 1) throw InOutError(2);
      if (clicks == 2) throw std::bad_alloc();
    };
    for (int i = 0; i < 3; ++i) QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 3);
    // An error out of any other event is caught where the event was dispatched.
    ThrowingObject other;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&other, &event);
    QCoreApplication::sendEvent(&other, &event);
    QCOMPARE(dialogs.messages.size(), std::size_t{4});
    QCOMPARE(dialogs.messages[0].text, std::string("Datei nicht gefunden."));
    QCOMPARE(dialogs.messages[1].text, std::string("Zu wenig Arbeitsspeicher."));
    QCOMPARE(dialogs.messages[2].text, std::string("Stream-Schreibfehler."));
    QCOMPARE(dialogs.messages[3].text, std::string("Stream-Schreibfehler."));
    for (const MessageRequest& shown : dialogs.messages) {
      QCOMPARE(shown.title, std::string("app_tests"));
      QVERIFY(shown.icon == MessageIcon::kStop);
      QVERIFY(shown.buttons == MessageButtons::kOk);
    }
  }

  // A button clicked from code inside a handler: its error ends the outer handler too, and is
  // shown once.
  void errorOfAButtonClickedFromCodeEndsTheCaller() {
    ScriptedModal dialogs;
    Button outer(nullptr);
    Button inner(nullptr);
    bool went_on = false;
    inner.OnClick = [] { throw ConvertError("x"); };
    outer.OnClick = [&] {
      inner.Click();
      went_on = true;
    };
    QTest::mouseClick(&outer, Qt::LeftButton);
    QVERIFY(!went_on);
    QCOMPARE(dialogs.OnlyMessage(), std::string("'x' ist kein g\xFCltiger Integerwert."));
  }

  void stretchPaintsOnlyTheExposedPart_data() { AddRows(kStretches); }
  void stretchPaintsOnlyTheExposedPart() {
    QFETCH(int, row);
    const StretchCase& c = kStretches[row];
    const Sheet sheet = Numbered();
    StretchPainter painter;
    const QImage part = painter.Paint(sheet, c.image, c.exposed);
    const QRect inside = c.exposed & QRect(QPoint(0, 0), c.image);
    QCOMPARE(part.size(), inside.size());
    QCOMPARE(Shown(part, 0, 0), sheet.Pixel(c.first.x(), c.first.y()));
    QCOMPARE(Shown(part, part.width() - 1, part.height() - 1), sheet.Pixel(c.last.x(), c.last.y()));
  }

  void stretchPaintsEachPixelFromItsSheetPixel_data() { AddRows(kParts); }
  void stretchPaintsEachPixelFromItsSheetPixel() {
    QFETCH(int, row);
    const PartCase& c = kParts[row];
    const Sheet sheet = Scattered();
    StretchPainter painter;
    const QImage part = painter.Paint(sheet, c.image, c.exposed);
    QCOMPARE(part.size(), c.exposed.size());
    for (int y = 0; y < part.height(); ++y) {
      for (int x = 0; x < part.width(); ++x) {
        const std::int64_t image_x = std::int64_t{c.exposed.x()} + x;
        const std::int64_t image_y = std::int64_t{c.exposed.y()} + y;
        const auto column = static_cast<std::int32_t>(image_x * 37 / c.image.width());
        const auto sheet_row = static_cast<std::int32_t>(image_y * 23 / c.image.height());
        if (Shown(part, x, y) != sheet.Pixel(column, sheet_row)) {
          QFAIL(qPrintable(QString("image pixel %1, %2 does not show sheet pixel %3, %4")
                               .arg(image_x)
                               .arg(image_y)
                               .arg(column)
                               .arg(sheet_row)));
        }
      }
    }
  }

  // The buffer follows what is asked: a large part, then a small one.
  void stretchBufferShrinksWithThePart() {
    const Sheet sheet = Scattered();
    StretchPainter painter;
    painter.Paint(sheet, {4000, 3000}, {0, 0, 4000, 3000});
    QVERIFY(painter.BufferBytes() >= std::size_t{4000} * 3000 * 4);
    painter.Paint(sheet, {4000, 3000}, {100, 100, 200, 100});
    QVERIFY(painter.BufferBytes() <= std::size_t{200} * 100 * 4 * 4);
  }

  // The image keeps at most one band of paint, whatever the window, and less once the window
  // is small again.
  void imagePaintBufferIsBoundedByTheView() {
    ScrollBox box(nullptr);
    box.resize(3004, 2004);
    box.show();
    Image image(box);
    image.Picture() = Scattered();
    image.SetWidth(37 * 1000);
    image.SetHeight(23 * 1000);
    QCOMPARE(image.size(), box.Viewport()->size());
    (void)image.grab();
    QVERIFY(image.PaintBufferBytes() > 0);
    QVERIFY(image.PaintBufferBytes() <= std::size_t{StretchPainter::kBandPixels} * 4);
    box.resize(204, 104);
    (void)image.grab();
    QVERIFY(image.PaintBufferBytes() <= std::size_t{200} * 100 * 4);
  }

  void stretchPaintsNothingOfAnEmptySheet() {
    Sheet sheet;
    sheet.SetSize(0, 0);
    StretchPainter painter;
    QVERIFY(painter.Paint(sheet, {100, 100}, {0, 0, 50, 50}).isNull());
  }

  // Ranges follow the image at once, also while nothing is shown; positions stay in
  // 0 .. range - visible.
  void scrollBoxLimitsPositions() {
    ScrollBox box(nullptr);
    box.resize(204, 104);  // a 200 x 100 client inside the frame
    Image image(box);
    image.SetWidth(1000);
    image.SetHeight(50);
    QCOMPARE(box.HorzScrollBar().Range(), 1000);
    QCOMPARE(box.VertScrollBar().Range(), 50);
    const int visible_x = box.Viewport()->width();
    box.HorzScrollBar().SetPosition(5000);
    QCOMPARE(box.HorzScrollBar().Position(), 1000 - visible_x);
    QCOMPARE(box.ClientWidth(), visible_x);
    // The image's widget covers the visible part and counts from the position.
    QCOMPARE(image.width(), visible_x);
    QCOMPARE(image.ImagePoint({0, 0}), QPoint(1000 - visible_x, 0));
    box.HorzScrollBar().SetPosition(-7);
    QCOMPARE(box.HorzScrollBar().Position(), 0);
    box.VertScrollBar().SetPosition(40);
    QCOMPARE(box.VertScrollBar().Position(), 0);  // the image fits: nothing to scroll

    image.SetHeight(400);
    box.VertScrollBar().SetPosition(box.VertScrollBar().Range());
    QCOMPARE(box.VertScrollBar().Position(), 400 - box.Viewport()->height());
    image.SetHeight(10);  // shrinking pulls the position back
    QCOMPARE(box.VertScrollBar().Position(), 0);
    image.SetWidth(-5);
    QCOMPARE(image.Width(), 0);
    QCOMPARE(box.HorzScrollBar().Position(), 0);
  }

  // The largest image a 32-bit side can name: ranges, positions, page steps and the scroll
  // bars' thumbs reach the far corner without overflowing, and the corner's pixel is shown.
  void scrollBoxReachesTheFarCornerOfTheLargestImage() {
    ScrollBox box(nullptr);
    box.resize(204, 104);
    Image image(box);
    image.Picture() = Scattered();
    image.SetWidth(kLargest);
    image.SetHeight(kLargest);
    QCOMPARE(image.Width(), kLargest);
    QCOMPARE(box.HorzScrollBar().Range(), kLargest);
    QCOMPARE(box.VertScrollBar().Range(), kLargest);
    box.HorzScrollBar().SetPosition(box.HorzScrollBar().Range());
    box.VertScrollBar().SetPosition(box.VertScrollBar().Range());
    QCOMPARE(box.HorzScrollBar().Position(), kLargest - box.ClientWidth());
    QCOMPARE(box.VertScrollBar().Position(), kLargest - box.ClientHeight());
    QCOMPARE(image.size(), QSize(box.ClientWidth(), box.ClientHeight()));
    QCOMPARE(image.ImagePoint({box.ClientWidth() - 1, box.ClientHeight() - 1}),
             QPoint(kLargest - 1, kLargest - 1));
    const QImage shown = image.grab().toImage();
    QCOMPARE(Shown(shown, shown.width() - 1, shown.height() - 1), Colour{0x020304});

    for (QScrollBar* bar : box.findChildren<QScrollBar*>()) {
      QCOMPARE(bar->maximum(),
               kLargest -
                   (bar->orientation() == Qt::Horizontal ? box.ClientWidth() : box.ClientHeight()));
      // Steps beyond either end stay at it.
      bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
      QCOMPARE(bar->value(), bar->maximum());
      bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      QCOMPARE(bar->value(), bar->maximum());
      // The thumb at the end of its groove stands for the last position, and back.
      QStyleOptionSlider option;
      option.initFrom(bar);
      option.orientation = bar->orientation();
      option.minimum = bar->minimum();
      option.maximum = bar->maximum();
      option.sliderPosition = bar->value();
      option.sliderValue = bar->value();
      option.pageStep = bar->pageStep();
      option.singleStep = bar->singleStep();
      const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                        QStyle::SC_ScrollBarGroove, bar);
      const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                       QStyle::SC_ScrollBarSlider, bar);
      const bool horizontal = bar->orientation() == Qt::Horizontal;
      QCOMPARE(horizontal ? thumb.right() : thumb.bottom(),
               horizontal ? groove.right() : groove.bottom());
      const int span =
          (horizontal ? groove.width() - thumb.width() : groove.height() - thumb.height());
      QCOMPARE(QStyle::sliderValueFromPosition(bar->minimum(), bar->maximum(), span, span),
               bar->maximum());
      bar->triggerAction(QAbstractSlider::SliderToMinimum);
      QCOMPARE(bar->value(), 0);
    }
    QCOMPARE(box.HorzScrollBar().Position(), 0);
    const QImage origin = image.grab().toImage();
    QCOMPARE(Shown(origin, 0, 0), Colour{0x000001});
  }

  void rightAlignedLabelKeepsItsRightEdge() {
    QWidget parent;
    Label label(&parent);
    label.setGeometry(351, 432, 6, 13);
    label.SetRightAligned(true);
    label.SetCaption("0");
    const int right = label.x() + label.width();
    QCOMPARE(right, 357);
    label.SetCaption("-12345");
    QCOMPARE(label.x() + label.width(), right);
    QVERIFY(label.width() > label.fontMetrics().horizontalAdvance("0"));
  }

  // A new font resizes the label to its text; a right-aligned one keeps its right edge, also
  // when the font came before the first caption.
  void labelFollowsItsFont() {
    QWidget parent;
    Label label(&parent);
    label.setGeometry(351, 432, 6, 13);
    QFont wide = label.font();
    wide.setPixelSize(20);
    label.setFont(wide);
    label.SetRightAligned(true);
    label.SetCaption("12345");
    QCOMPARE(label.x() + label.width(), 357);
    QCOMPARE(label.width(), label.fontMetrics().horizontalAdvance("12345"));
    QFont narrow = wide;
    narrow.setPixelSize(8);
    label.setFont(narrow);
    QCOMPARE(label.width(), QFontMetrics(narrow).horizontalAdvance("12345"));
    QCOMPARE(label.x() + label.width(), 357);
  }
};

}  // namespace

QObject* MakePlatformTests() { return new PlatformTests; }

}  // namespace corview

#include "PlatformTests.moc"
