// Message boxes that show text from outside the program: a field of a file or a file name is
// shown as plain text, cut to a length that keeps the box on the screen, and a file name as the
// system gave it.
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <string>

#include "AppTests.h"
#include "ScriptedModal.h"
#include "core/Errors.h"
#include "core/ShownMessage.h"
#include "tests/support/TempFolder.h"
#include "widgets/Application.h"
#include "widgets/Controls.h"
#include "widgets/Modal.h"

namespace corview {
namespace {

MessageRequest ErrorRequest(const Error& error) {
  const ShownText shown = ShownError(error);
  MessageRequest request{"corview", shown.text, MessageIcon::kStop, MessageButtons::kOk};
  request.name_start = shown.name_start;
  request.name_size = shown.name_size;
  return request;
}

// Whether anything opened `path` since the watch began.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS);
  }
  ~OpenWatch() { close(fd_); }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;
  bool Opened() const {
    char buffer[4096];
    return read(fd_, buffer, sizeof buffer) > 0;
  }

 private:
  int fd_;
};

struct MarkupCase {
  const char* name;
  const char* field;  // %s stands for the watched file
};
const MarkupCase kMarkup[] = {
    {"an image", "<img src=\"%s\">"},
    {"an image in a table", "<table><tr><td><img src='%s' width=9999></td></tr></table>"},
    {"a fake success with a link",
     "<h2><font color=\"green\">Gespeichert</font></h2><a href=\"file://%s\">weiter</a>"},
    {"a style sheet", "<link rel=stylesheet href=\"%s\"><b>x</b>"},
};

class MessageBoxTests : public QObject {
  Q_OBJECT

 private slots:
  // The file's field is shown as the characters it is, and nothing it names is opened.
  void markupIsShownAsPlainText_data() { AddRows(kMarkup); }
  void markupIsShownAsPlainText() {
    QFETCH(int, row);
    testing::TempFolder folder;
    const std::string watched = folder.Write("picture.png", "\x89PNG not really");
    std::string field = kMarkup[row].field;
    field.replace(field.find("%s"), 2, watched);
    const OpenWatch watch(watched);

    const auto box = MakeMessageBox(nullptr, ErrorRequest(ConvertError("1," + field)));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QCoreApplication::processEvents();

    QVERIFY(!watch.Opened());
    QCOMPARE(box->textFormat(), Qt::PlainText);
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label != nullptr);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), QString::fromStdString("'1," + field) +
                                QString::fromUtf8("' ist kein g\xC3\xBCltiger Integerwert."));
    QVERIFY(!label->openExternalLinks());
  }

  // A megabyte of short words or one unbroken word: the box stays within the screen.
  void longFieldsKeepTheBoxOnTheScreen() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    std::string words;
    while (words.size() < (std::size_t{1} << 20)) words += "ab ";
    for (const std::string& field : {words, std::string(1 << 20, 'w')}) {
      const auto box = MakeMessageBox(nullptr, ErrorRequest(ConvertError(field)));
      box->show();
      QVERIFY(QTest::qWaitForWindowExposed(box.get()));
      QVERIFY2(box->width() <= screen.width() && box->height() <= screen.height(),
               qPrintable(QStringLiteral("%1 x %2").arg(box->width()).arg(box->height())));
      QVERIFY(box->text().size() < 200);
      QVERIFY(box->text().contains(QChar(0x2026)));  // the ellipsis where the field was cut
    }
  }

  // "Datei grün.bmp kann nicht erstellt werden": the name as the file system's bytes (UTF-8),
  // the rest as the program's Windows-1252 text; through the error box as well.
  void fileNamesAsTheSystemGaveThem() {
    const std::string name = "/tmp/gr\xC3\xBCn \xE2\x82\xAC.bmp";
    QCOMPARE(
        BoxText(ErrorRequest(CreateError(name))),
        QString::fromUtf8("Datei /tmp/gr\xC3\xBCn \xE2\x82\xAC.bmp kann nicht erstellt werden."));

    ScriptedModal dialogs;
    Button button(nullptr);
    button.OnClick = [&] { throw CreateError(name); };
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(dialogs.messages.size(), std::size_t{1});
    QCOMPARE(
        BoxText(dialogs.messages[0]),
        QString::fromUtf8("Datei /tmp/gr\xC3\xBCn \xE2\x82\xAC.bmp kann nicht erstellt werden."));
  }
};

}  // namespace

QObject* MakeMessageBoxTests() { return new MessageBoxTests; }

}  // namespace corview

#include "MessageBoxTests.moc"
