// Clear sheet, change colour, save to bitmap.
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "AppTests.h"
#include "WindowFixture.h"

namespace corview {
namespace {

// One use of the colour panel. An empty `answer` stands for a cancel, and an empty `earlier` means
// that the panel was not used before, so the dialog must open with kRed.
struct ColourCase {
  const char* name;
  std::optional<Colour> earlier;  // confirmed in an earlier use
  std::optional<Colour> answer;
  Colour drawing;  // the drawing colour and the panel afterwards
};
// Colours hold red in the low byte, so 0xFF0000 is blue. In the last row the cancel must fall back
// to the green confirmed earlier, not to kRed.
const ColourCase kColours[] = {
    {"confirmed blue", std::nullopt, 0xFF0000, 0xFF0000},
    {"cancelled", std::nullopt, std::nullopt, kRed},
    {"cancelled after choosing green", 0x00FF00, std::nullopt, 0x00FF00},
};

// The name confirmed in the save dialog, relative to the fixture's folder.
struct SaveCase {
  const char* name;
  const char* chosen;
  const char* written;
};
// Only an ending of exactly ".bmp" in lower case counts as the extension; after any other name
// ".bmp" is appended, so "Foto.BMP" becomes "Foto.BMP.bmp".
const SaveCase kSaves[] = {
    {"no extension", "plot", "plot.bmp"},
    {"extension as it should be", "plot.bmp", "plot.bmp"},
    {"extension in capitals", "Foto.BMP", "Foto.BMP.bmp"},
    {"extension in mixed case", "plot.Bmp", "plot.Bmp.bmp"},
    {"longer extension", "plot.bmpx", "plot.bmpx.bmp"},
    {"shorter extension", "plot.bm", "plot.bm.bmp"},
};

class SheetTests : public QObject {
  Q_OBJECT

 private slots:
  // QtTest runs init and cleanup around every data row as well. The rows rely on that: "cancelled"
  // expects kRed although the row before it confirmed blue.
  void init() { window_.Start(); }
  void cleanup() { window_.Stop(); }

  void clearSheet() {
    TForm1& f = window_.Form();
    window_.DrawBlank(400, 300, "++");
    // Leaves the bottom first, so that AtBottomLeft below tests what the click does, not where the
    // draw left the view.
    f.ScrollBox1->VertScrollBar().SetPosition(0);
    window_.Click(f.Button4);
    QVERIFY(f.Image1->Picture().Empty());
    QVERIFY(!Drawn);
    QCOMPARE(Zoom, 3);
    // Clearing empties the picture but keeps the zoomed size: 400 x 300 at factor 3 is 1200 x 900.
    QCOMPARE(QSize(f.Image1->Width(), f.Image1->Height()), QSize(1200, 900));
    QCOMPARE(f.Button5->Caption(), std::string("zoom in (3:1)"));
    QCOMPARE(f.Panel1->Color().value_or(0), kRed);
    QVERIFY(window_.AtBottomLeft());
    // The next draw grows the sheet from empty: entirely white but for its points.
    window_.DrawFile("2\r\n2\r\n1,1\r\n");
    QCOMPARE(f.Image1->Picture().Pixel(1, 0), kWhite);
    // Points count from 1 at the bottom left, so 1,1 on a sheet two rows high is column 0, row 1.
    QCOMPARE(f.Image1->Picture().Pixel(0, 1), kRed);
  }

  void changeColour_data() { AddRows(kColours); }
  void changeColour() {
    QFETCH(int, row);
    const ColourCase& c = kColours[row];
    TForm1& f = window_.Form();
    ScriptedModal& dialogs = window_.Dialogs();
    const Colour preset = c.earlier.value_or(kRed);
    if (c.earlier) {
      dialogs.colour_answers.push_back(c.earlier);
      window_.Click(f.Panel1);
    }
    // Drops the preset recorded by the earlier use; the comparison below expects that of the
    // tested click alone.
    dialogs.colour_presets.clear();
    dialogs.colour_answers.push_back(c.answer);
    window_.Click(f.Panel1);
    QCOMPARE(dialogs.colour_presets, std::vector<Colour>{preset});
    QCOMPARE(f.ColorDialog1->Color(), c.drawing);
    QCOMPARE(f.Panel1->Color().value_or(0), c.drawing);
  }

  void saveToBitmap_data() { AddRows(kSaves); }
  void saveToBitmap() {
    QFETCH(int, row);
    const SaveCase& c = kSaves[row];
    TForm1& f = window_.Form();
    ScriptedModal& dialogs = window_.Dialogs();
    window_.DrawBlank(100, 80, "++");  // the file holds the sheet, not the view
    const std::string chosen = window_.PathOf(c.chosen);
    const std::string written = window_.PathOf(c.written);
    // Puts a four-byte file under the uncompleted name, to show later that the save left it alone.
    // When both names agree, it would be the target itself.
    if (chosen != written) window_.WriteFile(c.chosen, "keep");
    dialogs.file_answers.push_back(chosen);
    window_.Click(f.Button3);

    QCOMPARE(dialogs.files.size(), std::size_t{1});
    QVERIFY(dialogs.files[0].kind == FileDialogKind::kSave);
    QCOMPARE(dialogs.files[0].filter, std::string("Windows-Bitmap (*.bmp)|*.BMP"));
    QCOMPARE(dialogs.files[0].file_name, std::string());
    QCOMPARE(f.SaveDialog1->FileName(), written);
    // 54 bytes of headers, then 80 rows of 100 pixels at 3 bytes each. 300 is a multiple of 4, so
    // the rows need no padding.
    QCOMPARE(QFileInfo(QString::fromStdString(written)).size(), qint64{54 + 300 * 80});
    if (chosen != written) {
      QCOMPARE(QFileInfo(QString::fromStdString(chosen)).size(), qint64{4});  // untouched
    }
    // The next use proposes the completed name; a cancel then does nothing at all.
    QFile::remove(QString::fromStdString(written));
    // The script has no answer left, so this dialog is cancelled. With the file removed
    // beforehand, any write would show by bringing it back.
    window_.Click(f.Button3);
    QCOMPARE(dialogs.files.size(), std::size_t{2});
    QCOMPARE(dialogs.files[1].file_name, written);
    QVERIFY(!QFileInfo::exists(QString::fromStdString(written)));
    QCOMPARE(window_.Dialogs().OnlyMessage(), std::string());
  }

  void saveWhenNothingWasEverChosenAndCancelled() {
    window_.Click(window_.Form().Button3);
    QCOMPARE(window_.Form().SaveDialog1->FileName(), std::string());
    QCOMPARE(window_.Dialogs().OnlyMessage(), std::string());
  }

  void clearedSheetSavesAnEmptyFile() {
    TForm1& f = window_.Form();
    window_.DrawBlank(10, 10);
    window_.Click(f.Button4);
    window_.Dialogs().file_answers.push_back(window_.PathOf("empty.bmp"));
    window_.Click(f.Button3);
    QCOMPARE(QFileInfo(QString::fromStdString(window_.PathOf("empty.bmp"))).size(), qint64{0});
  }

  // The extension is added before the file is created: the error names plot.bmp, and the dialog
  // keeps the completed name although the save failed.
  void saveIntoAMissingFolder() {
    TForm1& f = window_.Form();
    window_.Dialogs().file_answers.push_back(std::string("/no/such/folder/plot"));
    window_.Click(f.Button3);
    QCOMPARE(window_.Dialogs().OnlyMessage(),
             std::string("Datei /no/such/folder/plot.bmp kann nicht erstellt werden."));
    QCOMPARE(f.SaveDialog1->FileName(), std::string("/no/such/folder/plot.bmp"));
  }

 private:
  WindowFixture window_;
};

}  // namespace

// The class is local to this file, so other files get the tests through this function. The object
// has no parent, which leaves deleting it to the caller.
QObject* MakeSheetTests() { return new SheetTests; }

}  // namespace corview

#include "SheetTests.moc"
