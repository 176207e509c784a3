// Choosing a file with Browse and drawing it.
#include <QApplication>
#include <QTest>
#include <vector>

#include "AppTests.h"
#include "WindowFixture.h"
#include "tests/support/SheetPoints.h"

namespace corview {
namespace {

const char* const kNoSource = "Es wurde keine Quelldatei angegeben";

// Every case starts from a drawn 100 x 80 sheet at factor 2, then names the source in Edit1
// (a file of `bytes` when `source` is null) and clicks "draw".
struct DrawCase {
  const char* name;
  const char* source;
  const char* bytes;
  const char* message;  // "" when none
  const char* title;
  std::int32_t zoom;
  QSize image;
  QSize sheet;
  bool at_bottom_left;  // else both scroll positions 0
};
// clang-format off
const DrawCase kDraws[] = {
    // Refused: nothing changes.
    {"empty name", "", nullptr, kNoSource, "Fehler", 2, {200, 160}, {100, 80}, true},
    {"placeholder", "<Koordinatendatei>", nullptr, kNoSource, "Fehler", 2, {200, 160}, {100, 80}, true},
    // Errors end the draw at their step; what was done before stays.
    {"placeholder in other case is a file name", "<KOORDINATENDATEI>", nullptr,
     "Datei nicht gefunden.", "app_tests", 2, {200, 160}, {100, 80}, true},
    {"missing file", "no-such-file.cor", nullptr,
     "Datei nicht gefunden.", "app_tests", 2, {200, 160}, {100, 80}, true},
    {"missing folder", "/no/such/folder/x.cor", nullptr,
     "Ung\xFCltiger Dateiname.", "app_tests", 2, {200, 160}, {100, 80}, true},
    {"width not a number", nullptr, "abc\r\n80\r\n1,1\r\n",
     "'abc' ist kein g\xFCltiger Integerwert.", "app_tests", 1, {200, 160}, {100, 80}, false},
    {"height not a number", nullptr, "100\r\n8o\r\n1,1\r\n",
     "'8o' ist kein g\xFCltiger Integerwert.", "app_tests", 1, {100, 160}, {100, 80}, false},
    {"header only", nullptr, "5\r\n3\r\n",
     "'' ist kein g\xFCltiger Integerwert.", "app_tests", 1, {5, 3}, {5, 3}, true},
    {"trailing blank in a point", nullptr, "5\r\n3\r\n1,1\r\n2 ,2\r\n",
     "'2 ' ist kein g\xFCltiger Integerwert.", "app_tests", 1, {5, 3}, {5, 3}, true},
    {"a grid larger than any buffer", nullptr, "100000\r\n100000\r\n1,1\r\n", "", "", 1,
     {100000, 100000}, {100000, 100000}, true},
    {"negative width", nullptr, "-5\r\n80\r\n1,1\r\n",
     "Ung\xFCltige Bildgr\xF6\xDF" "e -5 x 80.", "app_tests", 1, {0, 80}, {100, 80}, false},
    // Drawn.
    {"good file", nullptr, "5\r\n3\r\n1,1\r\n5,3\r\n2,2", "", "", 1, {5, 3}, {5, 3}, true},
    {"large file scrolls to the bottom", nullptr, "900\r\n700\r\n1,1\r\n", "", "", 1, {900, 700}, {900, 700}, true},
};
// clang-format on

struct BrowseCase {
  const char* name;
  const char* earlier;  // a name confirmed before, or null
  const char* answer;   // the name confirmed now, or null for a cancel
  const char* edit1;
  bool drawn;
};
const BrowseCase kBrowses[] = {
    {"confirmed", nullptr, "/data/a.cor", "/data/a.cor", false},
    {"confirmed again", "/data/a.cor", "/data/b.cor", "/data/b.cor", false},
    // Mended: a cancel keeps what the user typed and the drawing.
    {"cancelled, never confirmed", nullptr, nullptr, "typed.cor", true},
    {"cancelled after a confirmation", "/data/a.cor", nullptr, "typed.cor", true},
};

// The cursor's shape at each resize of a widget: the image is sized while a draw runs.
class CursorAtResize : public QObject {
 public:
  explicit CursorAtResize(QWidget* widget) { widget->installEventFilter(this); }
  std::vector<Qt::CursorShape> shapes;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      const QCursor* cursor = QApplication::overrideCursor();
      shapes.push_back(cursor != nullptr ? cursor->shape() : Qt::ArrowCursor);
    }
    return false;
  }
};

class SourceTests : public QObject {
  Q_OBJECT

 private slots:
  void init() { window_.Start(); }
  void cleanup() { window_.Stop(); }

  void draw_data() { AddRows(kDraws); }
  void draw() {
    QFETCH(int, row);
    const DrawCase& c = kDraws[row];
    TForm1& f = window_.Form();
    window_.DrawBlank(100, 80, "+");
    f.Edit1->SetText(c.source != nullptr ? std::string(c.source)
                                         : window_.WriteFile("source.cor", c.bytes));
    window_.Click(f.Button2);

    ScriptedModal& dialogs = window_.Dialogs();
    QCOMPARE(dialogs.OnlyMessage(), std::string(c.message));
    if (!dialogs.messages.empty()) {
      const MessageRequest& shown = dialogs.messages.front();
      QCOMPARE(shown.title, std::string(c.title));
      const bool refusal = shown.title == "Fehler";
      QVERIFY(shown.icon == (refusal ? MessageIcon::kWarning : MessageIcon::kStop));
      QVERIFY(shown.buttons == MessageButtons::kOk);
    }
    QVERIFY(Drawn);  // kept by every failure, set by success
    QCOMPARE(Zoom, c.zoom);
    const std::string scale = c.zoom == 1 ? "1" : "2";
    QCOMPARE(f.Button5->Caption(), "zoom in (" + scale + ":1)");
    QCOMPARE(f.Button6->Caption(), "zoom out (" + scale + ":1)");
    QCOMPARE(QSize(f.Image1->Width(), f.Image1->Height()), c.image);
    const Sheet& sheet = f.Image1->Picture();
    QCOMPARE(QSize(sheet.Width(), sheet.Height()), c.sheet);
    if (c.at_bottom_left) {
      QVERIFY(window_.AtBottomLeft());
    } else {
      QCOMPARE(f.ScrollBox1->VertScrollBar().Position(), 0);
      QCOMPARE(f.ScrollBox1->HorzScrollBar().Position(), 0);
    }
  }

  void drawPlotsThePoints() {
    TForm1& f = window_.Form();
    window_.DrawFile("5\r\n3\r\n1,1\r\n5,3\r\n2,2\r\n0,1\r\n6,1\r\n1,0\r\n1,4\r\n-2,+3\r\n");
    const Sheet& sheet = f.Image1->Picture();
    QCOMPARE(testing::SheetPoints(sheet).size(), 3u);  // those outside the grid change nothing
    QCOMPARE(sheet.Pixel(0, 2), kRed);
    QCOMPARE(sheet.Pixel(4, 0), kRed);
    QCOMPARE(sheet.Pixel(1, 1), kRed);
    QCOMPARE(WidthText, std::string("5"));
    QCOMPARE(HeightText, std::string("3"));
    QCOMPARE(window_.Dialogs().OnlyMessage(), std::string());
  }

  // Colours add up where points meet, across files too; the sheet is never cleared by a draw.
  void coloursAddUp() {
    TForm1& f = window_.Form();
    const Sheet& sheet = f.Image1->Picture();
    window_.DrawFile("4\r\n4\r\n1,4\r\n1,4\r\n1,1\r\n");
    QCOMPARE(sheet.Pixel(0, 0), Colour{510});
    QCOMPARE(sheet.Pixel(0, 3), kRed);
    window_.Dialogs().colour_answers.push_back(0xFF0000);
    window_.Click(f.Panel1);
    // Smaller, counted from the top-left: the first file's bottom row is cut off.
    window_.DrawFile("3\r\n3\r\n1,3\r\n2,1\r\n");
    QCOMPARE(sheet.Pixel(0, 0), Colour{0xFF0000 + 510});
    QCOMPARE(sheet.Pixel(1, 2), Colour{0xFF0000});
    QCOMPARE(sheet.Pixel(0, 2), kWhite);
  }

  // The wait cursor is up while a draw runs, and gone when it ends, also before the error box
  // of a draw that fails.
  void drawShowsTheWaitCursor() {
    TForm1& f = window_.Form();
    CursorAtResize watch(f.Image1);
    window_.DrawFile("300\r\n200\r\n1,1\r\n");
    QCOMPARE(watch.shapes, std::vector<Qt::CursorShape>(2, Qt::WaitCursor));  // width, height
    QVERIFY(QApplication::overrideCursor() == nullptr);

    window_.DrawFile("30\r\n20\r\n1,x\r\n");
    QCOMPARE(window_.Dialogs().OnlyMessage(), std::string("'x' ist kein g\xFCltiger Integerwert."));
    QCOMPARE(window_.Dialogs().waiting, std::vector<bool>{false});
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  void browse_data() { AddRows(kBrowses); }
  void browse() {
    QFETCH(int, row);
    const BrowseCase& c = kBrowses[row];
    TForm1& f = window_.Form();
    ScriptedModal& dialogs = window_.Dialogs();
    if (c.earlier != nullptr) {
      dialogs.file_answers.push_back(std::string(c.earlier));
      window_.Click(f.Button1);
    }
    window_.DrawBlank(10, 10);
    f.Edit1->SetText("typed.cor");
    dialogs.files.clear();
    dialogs.file_answers.push_back(c.answer ? std::optional<std::string>(c.answer) : std::nullopt);
    window_.Click(f.Button1);

    QCOMPARE(dialogs.files.size(), std::size_t{1});
    const FileRequest& shown = dialogs.files.front();
    QVERIFY(shown.kind == FileDialogKind::kOpen);
    QCOMPARE(shown.filter, std::string("Koordinatendatei (*.cor)|*.COR"));
    QCOMPARE(shown.file_name, std::string(c.earlier ? c.earlier : ""));
    QCOMPARE(f.Edit1->Text(), std::string(c.edit1));
    QCOMPARE(Drawn, c.drawn);
    QCOMPARE(f.Image1->Picture().Width(), 10);
  }

  // A Browse that confirmed a name leaves the zoom steps waiting for the next draw.
  void browseStopsTheZoomSteps() {
    TForm1& f = window_.Form();
    window_.DrawBlank(100, 80);
    window_.Dialogs().file_answers.push_back(std::string("/data/a.cor"));
    window_.Click(f.Button1);
    window_.Click(f.Button5);
    QCOMPARE(Zoom, 1);
    QCOMPARE(f.Image1->Width(), 100);
  }

 private:
  WindowFixture window_;
};

}  // namespace

QObject* MakeSourceTests() { return new SourceTests; }

}  // namespace corview

#include "SourceTests.moc"
