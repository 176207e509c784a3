// The form description of the main window.
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>
#include <QStyle>
#include <algorithm>
#include <array>
#include <stdexcept>
#include <variant>

#include "app/FormLayout.h"
#include "app/Unit1.h"
#include "widgets/FormDescription.h"
#include "widgets/Text.h"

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
// The designed font is narrow; the desktop's is mostly wider. It is narrowed, in steps of a
// percent, until every designed caption fits its designed box, so that no caption runs under
// its neighbour. Below this it would be hard to read; DejaVu Sans, the widest of the usual
// desktop fonts, takes 70.
constexpr int kNarrowestStretch = 50;

// The width a caption may take in its designed box: a label is as wide as its text, a button
// and a panel draw a frame around theirs.
int CaptionRoom(const Row& row, int button_frame) {
  if (std::holds_alternative<Label * TForm1::*>(row.field)) return row.width;
  if (std::holds_alternative<Button * TForm1::*>(row.field)) return row.width - 2 * button_frame;
  if (std::holds_alternative<Panel * TForm1::*>(row.field)) return row.width - 2;
  return 0;  // no caption drawn
}

bool CaptionsFit(const QFont& font, int button_frame) {
  QFont bold = font;
  bold.setBold(true);
  const QFontMetrics plain_metrics(font);
  const QFontMetrics bold_metrics(bold);
  for (const Row& row : kComponents) {
    const int room = CaptionRoom(row, button_frame);
    if (room <= 0 || *row.caption == '\0') continue;
    const QFontMetrics& metrics = row.look & kBold ? bold_metrics : plain_metrics;
    if (metrics.horizontalAdvance(FromAnsi(row.caption)) > room) return false;
  }
  return true;
}

}  // namespace

QFont DesignedFont(const QFont& desktop) {
  QFont font = desktop;
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(kFontPixels);
  font.setBold(false);
  const int frame = QApplication::style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  // Glyph advances are rounded per stretch, so the widths do not shrink in proportion: step.
  for (int stretch = 100; stretch > kNarrowestStretch; --stretch) {
    font.setStretch(stretch);
    if (CaptionsFit(font, frame)) return font;
  }
  font.setStretch(kNarrowestStretch);
  return font;
}

QFont DesignedFont() { return DesignedFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont)); }

namespace {

const Row& DesignedRow(Label* TForm1::*field) {
  for (const Row& row : kComponents) {
    if (row.field == decltype(row.field){field}) return row;
  }
  throw std::logic_error("a label without a row in the form description");
}

// Keeps `value`'s designed right edge, moved by `shift`, or starts it `gap` pixels after
// `caption`, whichever lies further right.
void PlaceValue(Label& value, const Row& designed, int shift, const Label& caption, int gap) {
  const int designed_left = designed.left + designed.width + shift - value.width();
  value.move(std::max(designed_left, caption.x() + caption.width() + gap), value.y());
}

}  // namespace

void PlaceReadout(TForm1& form) {
  // Between a caption and the first digit of its value, and between the x value and "y=":
  // the designed distances shrink to these when a value grows.
  constexpr int kValueGap = 2;
  constexpr int kPairGap = 8;
  const Row& y_caption = DesignedRow(&TForm1::Label6);
  form.Label5->move(DesignedRow(&TForm1::Label5).left, form.Label5->y());
  PlaceValue(*form.Label2, DesignedRow(&TForm1::Label2), 0, *form.Label5, kValueGap);
  const int y_left = std::max(y_caption.left, form.Label2->x() + form.Label2->width() + kPairGap);
  form.Label6->move(y_left, form.Label6->y());
  PlaceValue(*form.Label3, DesignedRow(&TForm1::Label3), y_left - y_caption.left, *form.Label6,
             kValueGap);
}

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
