#include "app/SourceCommands.h"

#include <string>

#include "app/Unit1.h"
#include "app/ViewRules.h"
#include "coords/Draw.h"
#include "widgets/Modal.h"
#include "widgets/WaitCursor.h"

namespace corview {
namespace {

constexpr const char* kCoordFilter = "Koordinatendatei (*.cor)|*.COR";
// The initial text of Edit1, which names no file.
constexpr const char* kNoSource = "<Koordinatendatei>";

// What drawing a file does to the window beside the sheet.
class WindowDrawView final : public DrawView {
 public:
  explicit WindowDrawView(TForm1& form) : form_(form) {}

  void SetWidthText(const std::string& text) override { WidthText = text; }
  void SetHeightText(const std::string& text) override { HeightText = text; }
  void ResetView() override {
    Zoom = 1;
    ApplyZoomCaptions(form_);
    form_.ScrollBox1->VertScrollBar().SetPosition(0);
    form_.ScrollBox1->HorzScrollBar().SetPosition(0);
  }
  void SetImageWidth(std::int32_t width) override { form_.Image1->SetWidth(width); }
  void SetImageHeight(std::int32_t height) override { form_.Image1->SetHeight(height); }
  void ScrollToBottom() override { corview::ScrollToBottom(*form_.ScrollBox1); }

 private:
  TForm1& form_;
};

// The image shows the sheet anew however the command ends.
class RepaintWhenDone {
 public:
  explicit RepaintWhenDone(Image& image) : image_(image) {}
  ~RepaintWhenDone() { image_.update(); }
  RepaintWhenDone(const RepaintWhenDone&) = delete;
  RepaintWhenDone& operator=(const RepaintWhenDone&) = delete;

 private:
  Image& image_;
};

}  // namespace

void Browse(TForm1& form) {
  form.OpenDialog1->SetFilter(kCoordFilter);
  if (!form.OpenDialog1->Execute()) return;
  form.Edit1->SetText(form.OpenDialog1->FileName());
  Drawn = false;
}

void Draw(TForm1& form) {
  const std::string source = form.Edit1->Text();
  if (source.empty() || source == kNoSource) {
    ShowMessage(&form, "Es wurde keine Quelldatei angegeben", "Fehler", MessageIcon::kWarning,
                MessageButtons::kOk);
    return;
  }
  WindowDrawView view(form);
  RepaintWhenDone repaint(*form.Image1);
  const WaitCursor busy;
  DrawCoordFile(source, form.Image1->Picture(), form.ColorDialog1->Color(), view);
  Drawn = true;
  // Otherwise the view's paint right after this would take what was drawn in, without the wait
  // cursor.
  form.Image1->Picture().Settle();
}

}  // namespace corview
