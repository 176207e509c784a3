// The captions fit their designed boxes in the fonts a Debian desktop comes with, and the
// position readout never covers its captions, however long its numbers.
#include <QFontInfo>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <functional>

#include "AppTests.h"
#include "WindowFixture.h"
#include "app/FormLayout.h"
#include "widgets/Text.h"

namespace corview {
namespace {

// The fonts a Debian desktop shows unless the user picks another; scripts/install-deps puts
// them on the test machine.
struct FontCase {
  const char* name;
  const char* family;
};
const FontCase kFonts[] = {
    {"DejaVu Sans: fonts-dejavu-core, every desktop's fallback", "DejaVu Sans"},
    {"Cantarell: fonts-cantarell, GNOME", "Cantarell"},
    {"Liberation Sans: fonts-liberation2, with office suites", "Liberation Sans"},
};

// Labels size themselves to their text; the widths are those of the designed boxes.
struct LabelBox {
  const char* name;
  std::function<Label*(TForm1&)> label;
  int width;
};
#define LABEL(name) #name, [](TForm1 & f) { return f.name; }
const LabelBox kLabelBoxes[] = {
    {LABEL(Label1), 291}, {LABEL(Label2), 6},   {LABEL(Label3), 6},   {LABEL(Label4), 100},
    {LABEL(Label5), 11},  {LABEL(Label6), 11},  {LABEL(Label7), 109}, {LABEL(Label8), 85},
    {LABEL(Label9), 84},  {LABEL(Label10), 71}, {LABEL(Label11), 72},
};

// Positions the readout must show: from the designed single digit to the widest numbers.
struct ReadoutCase {
  const char* text;
  int x, y;             // the cursor on the 2000 x 2000 start image at factor 1
  bool within_section;  // stays left of the separator after it
};
const ReadoutCase kReadouts[] = {
    {"1, 2000", 0, 1, true},
    {"99999, 99999", 99998, 2001 - 99999, true},
    {"-99999, 5", -100000, 1996, true},
    {"2000000000, 2147002001", 1999999999, -2147000000, false},
    {"-2147483647, -2147481646", -2147483647 - 1, 2147483647, false},
};

int TextWidth(const QWidget& control, const QString& text) {
  return control.fontMetrics().horizontalAdvance(text);
}

// The room the style leaves for a button's caption inside its frame.
int CaptionRoom(const Button& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
}

QByteArray Describe(const char* what, int width, int room) {
  return QByteArray(what) + ": " + QByteArray::number(width) + " pixels in " +
         QByteArray::number(room);
}

class LayoutTests : public QObject {
  Q_OBJECT

 private slots:
  void init() { window_.Start(); }
  void cleanup() { window_.Stop(); }

  void captionsFitTheirBoxes_data() { AddRows(kFonts); }
  void captionsFitTheirBoxes() {
    QFETCH(int, row);
    const char* family = kFonts[row].family;
    QVERIFY2(QFontInfo(QFont(family)).family() == family,
             "the font is missing; scripts/install-deps test installs it");
    TForm1& f = window_.Form();
    f.setFont(DesignedFont(QFont(family)));
    for (const LabelBox& box : kLabelBoxes) {
      const Label& label = *box.label(f);
      const int width = TextWidth(label, label.text());
      QVERIFY2(width <= box.width, Describe(box.name, width, box.width));
      QCOMPARE(label.width(), width);  // the label shows its text whole
    }
    for (const Button* button :
         {f.Button1, f.Button2, f.Button3, f.Button4, f.Button5, f.Button6, f.Button7}) {
      const int width = TextWidth(*button, button->text());
      QVERIFY2(width <= CaptionRoom(*button),
               Describe(button->text().toUtf8().constData(), width, CaptionRoom(*button)));
    }
    const int panel_text = TextWidth(*f.Panel1, FromAnsi(f.Panel1->Caption()));
    QVERIFY2(panel_text <= f.Panel1->width() - 2,
             Describe("change color", panel_text, f.Panel1->width() - 2));
  }

  void readoutNeverCoversItsCaptions_data() { AddRows(kFonts); }
  void readoutNeverCoversItsCaptions() {
    QFETCH(int, row);
    TForm1& f = window_.Form();
    f.setFont(DesignedFont(QFont(kFonts[row].family)));
    for (const ReadoutCase& c : kReadouts) {
      f.Image1_Mouseover(c.x, c.y);
      QCOMPARE(f.Label2->Caption() + ", " + f.Label3->Caption(), std::string(c.text));
      const QRect x_caption = f.Label5->geometry();
      const QRect x_value = f.Label2->geometry();
      const QRect y_caption = f.Label6->geometry();
      const QRect y_value = f.Label3->geometry();
      QVERIFY2(x_caption.right() < x_value.left(), c.text);
      QVERIFY2(x_value.right() < y_caption.left(), c.text);
      QVERIFY2(y_caption.right() < y_value.left(), c.text);
      QCOMPARE(x_caption.left(), 320);
      if (c.within_section) QVERIFY2(y_value.right() < f.Panel4->x(), c.text);
    }
    // Back to a short number, back to the designed places.
    f.Image1_Mouseover(0, 1);
    QCOMPARE(f.Label2->geometry().right() + 1, 357);
    QCOMPARE(f.Label6->x(), 368);
    QCOMPARE(f.Label3->geometry().right() + 1, 405);
  }

  // The desktop's own font goes through the same narrowing.
  void windowUsesTheNarrowedDesktopFont() { QCOMPARE(window_.Form().font(), DesignedFont()); }

 private:
  WindowFixture window_;
};

}  // namespace

QObject* MakeLayoutTests() { return new LayoutTests; }

}  // namespace corview

#include "LayoutTests.moc"
