// The main window as it starts, and what a change of its size does.
#include <QTest>
#include <functional>

#include "AppTests.h"
#include "WindowFixture.h"

namespace corview {
namespace {

// Expands to two initialisers: the member's name as text and a lambda that fetches that member
// from a given window. The lambda is needed because the table is filled before main, when no
// window exists yet.
#define CONTROL(name) #name, [](TForm1 & f) -> QWidget* { return f.name; }

struct PlaceCase {
  const char* name;
  std::function<QWidget*(TForm1&)> control;
  // Relative to the control's parent, as QWidget::geometry() gives it: {8, 380, 113, 17} covers x
  // 8 to 120 and y 380 to 396.
  QRect place;
};
// Controls whose size does not follow their text.
// clang-format off
const PlaceCase kPlaces[] = {
    {CONTROL(ScrollBox1), {0, 0, 688, 380}},
    {CONTROL(Button2), {8, 380, 113, 17}},
    {CONTROL(Button4), {120, 380, 113, 17}},
    {CONTROL(Panel2), {232, 380, 113, 17}},
    {CONTROL(Panel1), {232, 380, 112, 16}},
    {CONTROL(Button5), {344, 380, 113, 17}},
    {CONTROL(Button6), {456, 380, 113, 17}},
    {CONTROL(Button3), {568, 380, 113, 17}},
    {CONTROL(Edit1), {8, 424, 225, 21}},
    {CONTROL(Button1), {240, 424, 49, 25}},
    {CONTROL(Panel3), {312, 402, 2, 50}},
    {CONTROL(Panel4), {432, 402, 2, 50}},
    {CONTROL(Edit2), {528, 428, 25, 21}},
    {CONTROL(CheckBox1), {568, 424, 15, 17}},
    {CONTROL(Button7), {664, 424, 17, 25}},
};
// clang-format on

struct CaptionCase {
  const char* name;
  std::function<std::string(TForm1&)> caption;
  const char* expected;
};
// Fills the first two fields of a CaptionCase. The edit fields are read through Text() instead, so
// their rows write the lambda out.
#define CAPTION(name) #name, [](TForm1 & f) { return f.name->Caption(); }
// Captions are single-byte text, so an umlaut is one byte such as \xE4. "\xDC" stands apart from
// "bereinstimmung:" because a hex escape would take the following b and e as further digits.
const CaptionCase kCaptions[] = {
    {CAPTION(Button1), "Browse"},
    {CAPTION(Button2), "draw"},
    {CAPTION(Button3), "save to bitmap"},
    {CAPTION(Button4), "clear sheet"},
    {CAPTION(Button5), "zoom in (1:1)"},
    {CAPTION(Button6), "zoom out (1:1)"},
    {CAPTION(Button7), "ok"},
    {CAPTION(Panel1), "change color"},
    {CAPTION(Label1), "Bitte geben Sie eine Quelldatei mit Koordinaten an:"},
    {CAPTION(Label2), "0"},
    {CAPTION(Label3), "0"},
    {CAPTION(Label4), "Aktuelle Position:"},
    {CAPTION(Label5), "x="},
    {CAPTION(Label6), "y="},
    {CAPTION(Label7), "Rauschentfernung:"},
    {CAPTION(Label8), "minimale L\xE4nge d."},
    {CAPTION(Label9),
     "\xDC"
     "bereinstimmung:"},
    {CAPTION(Label10), "Abweichungen"},
    {CAPTION(Label11), "Toleranz bei kl."},
    {"Edit1", [](TForm1& f) { return f.Edit1->Text(); }, "<Koordinatendatei>"},
    {"Edit2", [](TForm1& f) { return f.Edit2->Text(); }, "5"},
};

// A window resized after the view was set up: the factor, the image, the captions and the
// drawing colour stay; the scroll box follows the height and the view goes to the bottom.
struct ResizeCase {
  const char* name;
  const char* steps;  // zoom steps after drawing 400 x 300
  QSize client;
  // The factor expected after the resize, which must equal the one the steps led to; 0 means half
  // size.
  std::int32_t zoom;
  QSize image;
  const char* zoom_in_caption;
};
// The outer height is 29 more than the client's (480 against 451) and the scroll box is 100 less
// than that. The rows thus give box heights of 500, 229 and 380.
const ResizeCase kResizes[] = {
    {"taller at factor 3", "++", {688, 571}, 3, {1200, 900}, "zoom in (3:1)"},
    {"shorter at half size", "-", {688, 300}, 0, {200, 150}, "zoom in (0,5:1)"},
    {"wider at factor 1", "", {1000, 451}, 1, {400, 300}, "zoom in (1:1)"},
};

// Qt Test calls init() and cleanup() around each data row, so no row sees a window another one
// changed. A slot ending in _data supplies the rows of the slot it is named after, and `row` is
// the index into the table.
class StartupTests : public QObject {
  Q_OBJECT

 private slots:
  void init() { window_.Start(); }
  void cleanup() { window_.Stop(); }

  void startState() {
    TForm1& f = window_.Form();
    QCOMPARE(Form1, &f);
    QCOMPARE(f.windowTitle(), QString("Viewer"));
    QCOMPARE(f.size(), QSize(688, 451));
    QCOMPARE(f.OuterHeight(), 480);
    QCOMPARE(Zoom, 1);
    QVERIFY(!Drawn);
    QCOMPARE(QSize(f.Image1->Width(), f.Image1->Height()), QSize(2000, 2000));
    QCOMPARE(f.Image1->Picture().Width(), 1);
    QCOMPARE(f.Image1->Picture().Height(), 1);
    QCOMPARE(f.Image1->Picture().Pixel(0, 0), kWhite);
    QCOMPARE(f.ColorDialog1->Color(), kRed);
    // The panel's colour is optional. An unset one becomes 0 here and fails the comparison.
    QCOMPARE(f.Panel1->Color().value_or(0), kRed);
    QVERIFY(!f.CheckBox1->Checked());
    QCOMPARE(f.Image1->cursor().shape(), Qt::CrossCursor);
    QCOMPARE(f.font().pixelSize(), 11);
    QVERIFY(f.Button2->font().bold() && f.Label1->font().bold() && !f.Button4->font().bold());
    QVERIFY(window_.AtBottomLeft());
    // The image is 2000 high and the box 380, so the lowest position is about 1620. The looser
    // bound leaves room for a frame or a scroll bar.
    QVERIFY(f.ScrollBox1->VertScrollBar().Position() > 1500);
  }

  void designedPlaces_data() { AddRows(kPlaces); }
  void designedPlaces() {
    QFETCH(int, row);
    QCOMPARE(kPlaces[row].control(window_.Form())->geometry(), kPlaces[row].place);
  }

  void designedCaptions_data() { AddRows(kCaptions); }
  void designedCaptions() {
    QFETCH(int, row);
    QCOMPARE(kCaptions[row].caption(window_.Form()), std::string(kCaptions[row].expected));
  }

  void readoutLabelsEndAtTheirDesignedRightEdges() {
    TForm1& f = window_.Form();
    // QRect::right() is x + width - 1, hence the 1 added to get the edge itself.
    QCOMPARE(f.Label2->geometry().right() + 1, 357);
    QCOMPARE(f.Label3->geometry().right() + 1, 405);
  }

  // The later-made control lies in front where two overlap.
  void laterControlsLieInFront() {
    TForm1& f = window_.Form();
    // Button2 covers x 8 to 120 and Button4 starts at 120, so the two share this one column.
    QCOMPARE(f.childAt(120, 388), f.Button4);
    QCOMPARE(f.childAt(240, 388), f.Panel1);
    QCOMPARE(f.childAt(300, 396), f.Panel2);  // the black edge below Panel1
  }

  void resizeKeepsTheView_data() { AddRows(kResizes); }
  void resizeKeepsTheView() {
    QFETCH(int, row);
    const ResizeCase& c = kResizes[row];
    TForm1& f = window_.Form();
    window_.DrawBlank(400, 300, c.steps);
    f.ColorDialog1->SetColor(0xFF0000);
    f.ScrollBox1->HorzScrollBar().SetPosition(100);
    // Read back because the bar may have limited the 100: at half size the image is 200 wide and
    // fits into the box.
    const int horizontal = f.ScrollBox1->HorzScrollBar().Position();
    window_.ResizeClient(c.client.width(), c.client.height());

    QCOMPARE(f.ScrollBox1->height(), f.OuterHeight() - 100);
    QCOMPARE(f.ScrollBox1->width(), c.client.width());
    QCOMPARE(f.Button2->y(), f.ScrollBox1->height());  // bottom controls right below
    // The control keeps its distance from the bottom: with a client height of 571 it moves down by
    // 120, from 424 to 544.
    QCOMPARE(f.Edit1->y(), 424 + c.client.height() - 451);
    QCOMPARE(Zoom, c.zoom);
    QCOMPARE(QSize(f.Image1->Width(), f.Image1->Height()), c.image);
    QCOMPARE(f.Button5->Caption(), std::string(c.zoom_in_caption));
    QCOMPARE(f.ColorDialog1->Color(), Colour{0xFF0000});
    const ScrollBox& box = *f.ScrollBox1;
    QCOMPARE(box.VertScrollBar().Position(),
             std::max(box.VertScrollBar().Range() - box.Viewport()->height(), 0));
    // A wider view leaves less to scroll, so the old position is cut to the new maximum. At 1000
    // wide the whole 400 pixel image fits and the position becomes 0.
    QCOMPARE(
        box.HorzScrollBar().Position(),
        std::min(horizontal, std::max(box.HorzScrollBar().Range() - box.Viewport()->width(), 0)));
  }

  void outerHeightOf600GivesAScrollBoxOf500() {
    window_.ResizeClient(688, 571);
    TForm1& f = window_.Form();
    QCOMPARE(f.OuterHeight(), 600);
    QCOMPARE(f.ScrollBox1->height(), 500);
    QCOMPARE(f.Button2->y(), 500);
    QCOMPARE(f.Label1->y(), 528);
  }

  // Chosen blue, then the window resized, then drawn: the points are blue, as the panel says.
  void resizeKeepsTheChosenColour() {
    TForm1& f = window_.Form();
    // The answer has to be queued before the click, since the dialog asks for it while the click
    // is being handled.
    window_.Dialogs().colour_answers.push_back(0xFF0000);
    window_.Click(f.Panel1);
    window_.ResizeClient(900, 600);
    window_.DrawFile("2\r\n2\r\n1,1\r\n");
    // Grid rows count from 1 at the bottom, picture rows from 0 at the top: in a sheet 2 high,
    // point (1,1) is pixel (0, 1).
    QCOMPARE(f.Image1->Picture().Pixel(0, 1), Colour{0xFF0000});
    QCOMPARE(f.Panel1->Color().value_or(0), Colour{0xFF0000});
  }

 private:
  WindowFixture window_;
};

}  // namespace

QObject* MakeStartupTests() { return new StartupTests; }

}  // namespace corview

#include "StartupTests.moc"
