// "ok" before noise removal runs: its refusals and its question.
#include <QTest>

#include "AppTests.h"
#include "WindowFixture.h"

namespace corview {
namespace {

struct AskCase {
  const char* name;
  bool drawn;
  const char* length;  // the text of Edit2
  MessageAnswer answer;
  MessageRequest shown;
};
const MessageRequest kAsk{"Achtung", "Sind Sie sicher? Das k\xF6nnte etwas Zeit in Anspruch nehmen",
                          MessageIcon::kQuestion, MessageButtons::kOkCancel};
const AskCase kAsks[] = {
    {"nothing drawn",
     false,
     "5",
     MessageAnswer::kOk,
     {"Fehler", "Sie m\xFCssen zuerst eine Graphik zeichen lassen", MessageIcon::kWarning,
      MessageButtons::kOk}},
    {"no length",
     true,
     "",
     MessageAnswer::kOk,
     {"Fehler",
      "Bitte geben Sie eine \xDC"
      "bereinstimmungsl\xE4nge ein",
      MessageIcon::kWarning, MessageButtons::kOk}},
    {"blank length is a length", true, " ", MessageAnswer::kCancel, kAsk},
    {"asked, cancelled", true, "5", MessageAnswer::kCancel, kAsk},
    {"asked, confirmed", true, "5", MessageAnswer::kOk, kAsk},
};

class NoiseTests : public QObject {
  Q_OBJECT

 private slots:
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
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].title, c.shown.title);
    QCOMPARE(shown[0].text, c.shown.text);
    QVERIFY(shown[0].icon == c.shown.icon);
    QVERIFY(shown[0].buttons == c.shown.buttons);
    QCOMPARE(f.Image1->Picture().Pixel(0, 2), c.drawn ? kRed : kOutside);
  }

 private:
  WindowFixture window_;
};

}  // namespace

QObject* MakeNoiseTests() { return new NoiseTests; }

}  // namespace corview

#include "NoiseTests.moc"
