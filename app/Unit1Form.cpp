// The form description of the main window.
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>
#include <algorithm>
#include <array>

#include "app/Unit1.h"
#include "widgets/FormDescription.h"

// The window's icon, the same picture that is installed as the program's icon.
#include "app/resources/corview.xpm"

namespace corview {
namespace {

using Row = ComponentRow<TForm1>;

// In the order of creation; left, top, width, height at 96 dpi in the form's client area.
const std::array kComponents{
    Row{&TForm1::Label1, 8, 408, 291, 13,
        "Bitte geben Sie eine Quelldatei mit Koordinaten an:", kBold, kNoTab},
    Row{&TForm1::Label2, 351, 432, 6, 13, "0", kBlueText | kRightAligned, kNoTab},
    Row{&TForm1::Label3, 399, 432, 6, 13, "0", kBlueText | kRightAligned, kNoTab},
    Row{&TForm1::Label4, 320, 408, 100, 13, "Aktuelle Position:", kBold, kNoTab},
    Row{&TForm1::Label5, 320, 432, 11, 13, "x=", kPlain, kNoTab},
    Row{&TForm1::Label6, 368, 432, 11, 13, "y=", kPlain, kNoTab},
    Row{&TForm1::Label7, 440, 408, 109, 13, "Rauschentfernung:", kBold, kNoTab},
    Row{&TForm1::Label8, 440, 424, 85, 13, "minimale L\xE4nge d.", kPlain, kNoTab},
    Row{&TForm1::Label9, 440, 436, 84, 13,
        "\xDC"
        "bereinstimmung:",
        kPlain, kNoTab},
    Row{&TForm1::Label10, 582, 436, 71, 13, "Abweichungen", kPlain, kNoTab},
    Row{&TForm1::Label11, 582, 424, 72, 13, "Toleranz bei kl.", kPlain, kNoTab},
    Row{&TForm1::CheckBox1, 568, 424, 15, 17, "", kPlain, 14},
    Row{&TForm1::Button2, 8, 380, 113, 17, "draw", kBold, 3},
    Row{&TForm1::Button4, 120, 380, 113, 17, "clear sheet", kPlain, 7},
    Row{&TForm1::Panel2, 232, 380, 113, 17, "", kBlackFace | kNoBevel, 5},
    Row{&TForm1::ScrollBox1, 0, 0, 688, 380, "", kAlignTop, 0},
    Row{&TForm1::Image1, 0, 0, 2000, 2000, "", kPlain, kNoTab},
    Row{&TForm1::Button1, 240, 424, 49, 25, "Browse", kPlain, 1},
    Row{&TForm1::Edit1, 8, 424, 225, 21, "<Koordinatendatei>", kPlain, 2},
    Row{&TForm1::Panel1, 232, 380, 112, 16, "change color", kRedFace, 6},
    Row{&TForm1::Button5, 344, 380, 113, 17, "zoom in (1:1)", kPlain, 8},
    Row{&TForm1::Button6, 456, 380, 113, 17, "zoom out (1:1)", kPlain, 9},
    Row{&TForm1::Button3, 568, 380, 113, 17, "save to bitmap", kPlain, 4},
    Row{&TForm1::Panel3, 312, 402, 2, 50, "", kPlain, 10},
    Row{&TForm1::Panel4, 432, 402, 2, 50, "", kPlain, 11},
    Row{&TForm1::Edit2, 528, 428, 25, 21, "5", kPlain, 12},
    Row{&TForm1::Button7, 664, 424, 17, 25, "ok", kPlain, 13},
    // Components without a place on the screen.
    Row{&TForm1::OpenDialog1, 0, 0, 0, 0, "", kPlain, kNoTab},
    Row{&TForm1::SaveDialog1, 0, 0, 0, 0, "", kSaveDialog, kNoTab},
    Row{&TForm1::SaveDialog2, 0, 0, 0, 0, "", kSaveDialog, kNoTab},
    Row{&TForm1::ColorDialog1, 0, 0, 0, 0, "", kPlain, kNoTab},
};

// The window itself.
constexpr const char* kCaption = "Viewer";
constexpr int kLeft = 192;
constexpr int kTop = 107;
constexpr int kClientWidth = 688;
constexpr int kClientHeight = 451;
// Below this the scroll box would need a negative height.
constexpr int kMinClientHeight = 100 - Form::kFrameHeight;
constexpr int kFontPixels = 11;
// A designed text and its designed width: the desktop's font is narrowed until the text fits,
// so that neighbouring controls do not cover each other's captions.
constexpr const char* kMeasureText = "Bitte geben Sie eine Quelldatei mit Koordinaten an:";
constexpr int kMeasureWidth = 291;

QFont DesignedFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(kFontPixels);
  QFont bold = font;
  bold.setBold(true);
  const int width = QFontMetrics(bold).horizontalAdvance(kMeasureText);
  if (width > kMeasureWidth) font.setStretch(std::max(kMeasureWidth * 100 / width, 50));
  return font;
}

}  // namespace

void TForm1::MakeComponents() {
  setWindowTitle(kCaption);
  setWindowIcon(QIcon(QPixmap(corview_xpm)));
  move(kLeft, kTop);
  resize(kClientWidth, kClientHeight);
  setMinimumHeight(kMinClientHeight);
  setFont(DesignedFont());
  BuildForm<TForm1>(*this, kComponents);
}

}  // namespace corview
