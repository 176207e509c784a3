// "ok": its refusals and its question, the return to 1:1, the filter on the sheet, and the
// offer to save what is left.
#include <QTest>
#include <fstream>
#include <sstream>

#include "AppTests.h"
#include "WindowFixture.h"
#include "tests/support/SheetPoints.h"

namespace corview {
namespace {

using testing::SheetPoints;
using testing::ShowPoints;

struct AskCase {
  const char* name;
  bool drawn;
  const char* length;  // the text of Edit2
  MessageAnswer answer;
  MessageRequest shown;
};
// clang-format off
const MessageRequest kAsk{"Achtung", "Sind Sie sicher? Das k\xF6nnte etwas Zeit in Anspruch nehmen",
                          MessageIcon::kQuestion, MessageButtons::kOkCancel};
const MessageRequest kNotDrawn{"Fehler", "Sie m\xFCssen zuerst eine Graphik zeichen lassen",
                               MessageIcon::kWarning, MessageButtons::kOk};
// The literal is split after \xDC because a hex escape runs on through every hex digit: the "b"
// and "e" that follow would join the character code.
const MessageRequest kNoLength{"Fehler", "Bitte geben Sie eine \xDC" "bereinstimmungsl\xE4nge ein",
                               MessageIcon::kWarning, MessageButtons::kOk};
// Each refusal row lacks one thing and has the other, so its box can come from that lack alone. A
// single blank passes as a length and gets the question.
const AskCase kAsks[] = {
    {"nothing drawn",            false, "5", MessageAnswer::kOk,     kNotDrawn},
    {"no length",                true,  "",  MessageAnswer::kOk,     kNoLength},
    {"blank length is a length", true,  " ", MessageAnswer::kCancel, kAsk},
    {"asked, cancelled",         true,  "5", MessageAnswer::kCancel, kAsk},
};

// Two rising lines on a sheet of 8 x 5: three points from (1,1), two from (6,1).
const char kLines[] = "8\r\n5\r\n1,1\r\n2,2\r\n3,3\r\n6,1\r\n7,2";
// Columns count from 0 at the left and rows from 0 at the top, while the file counts from 1 at the
// bottom left: on 5 rows, point 1,1 is column 1 - 1 = 0, row 5 - 1 = 4.
const char kLongLine[] = "(0,4) (1,3) (2,2)";
const char kBothLines[] = "(0,4) (1,3) (2,2) (5,4) (6,3)";
const char kSavedLongLine[] = "8\r\n5\r\n1,1\r\n2,2\r\n3,3\r\n";
const std::string kError = "'5 ' ist kein g\xFCltiger Integerwert.";

struct FilterCase {
  const char* name;
  const char* zoom_steps;       // zoom buttons clicked after the draw: '+' in, '-' out
  const char* length;           // the text of Edit2
  MessageAnswer save_answer;    // to "Frage"
  const char* save_as;          // the name confirmed in SaveDialog2; null cancels it
  const char* titles;           // titles of the boxes shown, in order
  const char* points;           // the sheet's points afterwards, as (column,row)
  const char* written;          // the file "result.cor" afterwards; null: not written
};
// With N = 3 the three-point line stays and the two-point line goes. In the last row the second
// box is the error box, titled with the test program's name.
const FilterCase kFilters[] = {
    // Back to 1:1 by the zoom buttons, from wherever the view stands.
    {"at 1:1",           "",    "3", MessageAnswer::kNo,  nullptr,   "Achtung Frage", kLongLine, nullptr},
    {"from half scale",  "-",   "3", MessageAnswer::kNo,  nullptr,   "Achtung Frage", kLongLine, nullptr},
    {"from factor 4",    "+++", "3", MessageAnswer::kNo,  nullptr,   "Achtung Frage", kLongLine, nullptr},
    {"N = 1 erases nothing", "", "1", MessageAnswer::kNo, nullptr,   "Achtung Frage", kBothLines, nullptr},
    // Saving what is left.
    {"saved, .cor added", "",   "3", MessageAnswer::kYes, "result",     "Achtung Frage", kLongLine, kSavedLongLine},
    {"saved as .cor",     "",   "3", MessageAnswer::kYes, "result.cor", "Achtung Frage", kLongLine, kSavedLongLine},
    {"save dialog cancelled", "", "3", MessageAnswer::kYes, nullptr,   "Achtung Frage", kLongLine, nullptr},
    // A length that is not a whole number fails at the first point: nothing erased, no question.
    {"bad length",        "++", "5 ", MessageAnswer::kYes, "result", "Achtung app_tests", kBothLines, nullptr},
};
// clang-format on

std::string Titles(const std::vector<MessageRequest>& shown) {
  std::string titles;
  for (const MessageRequest& m : shown) titles += (titles.empty() ? "" : " ") + m.title;
  return titles;
}

std::optional<std::string> FileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  // An empty file inserts nothing and sets failbit on `bytes`; str() still gives "", so the result
  // stays distinct from that of a file that cannot be opened.
  bytes << in.rdbuf();
  return bytes.str();
}

class NoiseTests : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs init() and cleanup() around each data row too, so every row gets its own Start()
  // and Stop().
  void init() { window_.Start(); }
  void cleanup() { window_.Stop(); }

  void refusalsAndQuestion_data() { AddRows(kAsks); }
  void refusalsAndQuestion() {
    QFETCH(int, row);
    const AskCase& c = kAsks[row];
    TForm1& f = window_.Form();
    window_.DrawFile("3\r\n3\r\n1,1\r\n");
    if (!c.drawn) window_.Click(f.Button4);
    f.Edit2->SetText(c.length);
    window_.Dialogs().message_answers.push_back(c.answer);
    window_.Click(f.Button7);

    const std::vector<MessageRequest>& shown = window_.Dialogs().messages;
    QVERIFY(!shown.empty());
    QCOMPARE(shown[0].title, c.shown.title);
    QCOMPARE(shown[0].text, c.shown.text);
    QVERIFY(shown[0].icon == c.shown.icon);
    QVERIFY(shown[0].buttons == c.shown.buttons);
    // Point 1,1 on a 3 x 3 sheet is column 0, row 3 - 1 = 2. It is still red after a cancel or a
    // missing length, so the sheet was left alone.
    QCOMPARE(f.Image1->Picture().Pixel(0, 2), c.drawn ? kRed : kOutside);
  }

  void filter_data() { AddRows(kFilters); }
  void filter() {
    QFETCH(int, row);
    const FilterCase& c = kFilters[row];
    TForm1& f = window_.Form();
    window_.DrawFile(kLines);
    for (const char* step = c.zoom_steps; *step != '\0'; ++step) {
      window_.Click(*step == '+' ? f.Button5 : f.Button6);
    }
    f.Edit2->SetText(c.length);
    ScriptedModal& dialogs = window_.Dialogs();
    // Answers are queued in the order of the boxes: first the go-ahead for the scan, then the
    // reply to the offer to save.
    dialogs.message_answers = {MessageAnswer::kOk, c.save_answer};
    if (c.save_as != nullptr) dialogs.file_answers.push_back(window_.PathOf(c.save_as));
    window_.Click(f.Button7);

    QCOMPARE(Titles(dialogs.messages), std::string(c.titles));
    // The scan shows the wait cursor; no question or error box comes up under it.
    QCOMPARE(dialogs.waiting, std::vector<bool>(dialogs.messages.size(), false));
    QVERIFY(QApplication::overrideCursor() == nullptr);
    if (std::string(c.titles).ends_with("app_tests"))
      QCOMPARE(dialogs.messages.back().text, kError);
    // Holds for "bad length" too, which starts two steps in: the return to 1:1 does not depend on
    // the scan finishing.
    QCOMPARE(Zoom, 1);
    QCOMPARE(f.Button5->Caption(), std::string("zoom in (1:1)"));
    QCOMPARE(f.Button6->Caption(), std::string("zoom out (1:1)"));
    QCOMPARE(f.Image1->Width(), 8);
    QCOMPARE(f.Image1->Height(), 5);
    QVERIFY(window_.AtBottomLeft());
    QCOMPARE(ShowPoints(SheetPoints(f.Image1->Picture())), std::string(c.points));
    QVERIFY(Drawn);
    // Looked up under one name for both spellings: "result" must gain the extension and
    // "result.cor" must not gain a second one.
    const std::optional<std::string> written = FileBytes(window_.PathOf("result.cor"));
    QCOMPARE(written.has_value(), c.written != nullptr);
    if (written) QCOMPARE(*written, std::string(c.written));
    if (c.written != nullptr) {
      QCOMPARE(dialogs.files.back().filter, std::string("Koordinatendatei (*.cor)|*.COR"));
      QCOMPARE(f.SaveDialog2->FileName(), window_.PathOf("result.cor"));
    }
  }

  // From 2,3 to 4,4 the line moves two columns but one row, one pixel off the diagonal. With the
  // box checked the three points count as one line of length 3; unchecked, the longest has two and
  // all are erased.
  void tolerantModeKeepsAOnePixelJitter() {
    TForm1& f = window_.Form();
    window_.DrawFile("6\r\n5\r\n1,2\r\n2,3\r\n4,4");
    f.Edit2->SetText("3");
    f.CheckBox1->SetChecked(true);
    window_.Dialogs().message_answers = {MessageAnswer::kOk, MessageAnswer::kNo};
    window_.Click(f.Button7);
    QCOMPARE(ShowPoints(SheetPoints(f.Image1->Picture())), std::string("(0,3) (1,2) (3,1)"));
    f.CheckBox1->SetChecked(false);
    // The second run works on what the first left, and needs its own pair of answers. The strict
    // run comes last because it empties the sheet.
    window_.Dialogs().message_answers = {MessageAnswer::kOk, MessageAnswer::kNo};
    window_.Click(f.Button7);
    QCOMPARE(ShowPoints(SheetPoints(f.Image1->Picture())), std::string(""));
  }

  void savedResultDrawsAgainToTheSameSheet() {
    TForm1& f = window_.Form();
    // The diagonal 1,1 to 4,4 has exactly the four points asked for, the last listed after the two
    // strays 9,7 and 5,1, which must go.
    window_.DrawFile("9\r\n7\r\n1,1\r\n2,2\r\n3,3\r\n9,7\r\n5,1\r\n4,4");
    f.Edit2->SetText("4");
    ScriptedModal& dialogs = window_.Dialogs();
    dialogs.message_answers = {MessageAnswer::kOk, MessageAnswer::kYes};
    dialogs.file_answers.push_back(window_.PathOf("again.cor"));
    window_.Click(f.Button7);
    // A copy, because the clear and the redraw below change the picture.
    const Sheet filtered = f.Image1->Picture();
    QCOMPARE(ShowPoints(SheetPoints(filtered)), std::string("(0,6) (1,5) (2,4) (3,3)"));

    // Without the clear, a draw that did nothing would leave the filtered sheet in place and the
    // comparison would still pass.
    window_.Click(f.Button4);  // clear sheet
    f.Edit1->SetText(window_.PathOf("again.cor"));
    window_.Click(f.Button2);
    QVERIFY(f.Image1->Picture() == filtered);
  }

 private:
  WindowFixture window_;
};

}  // namespace

QObject* MakeNoiseTests() { return new NoiseTests; }

}  // namespace corview

#include "NoiseTests.moc"
