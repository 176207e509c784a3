#pragma once

#include <QWidget>
#include <functional>
#include <vector>

namespace corview {

// The base of a main window. The window manager draws the frame here, so the outer height is
// taken as the client height plus the frame the window was designed with.
class Form : public QWidget {
 public:
  static constexpr int kFrameHeight = 29;

  Form();

  // Frame and title bar included.
  int OuterHeight() const { return height() + kFrameHeight; }

  // Keeps `control` at its present distance from the bottom edge when the form's size changes.
  void AnchorBottom(QWidget* control);
  // Makes `control` span the form's width at the top edge.
  void AlignTop(QWidget* control);

  // After every change of the form's size, once the controls have followed it.
  std::function<void()> OnResize;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Anchored {
    QWidget* control;
    int distance;  // from the bottom edge to the control's top
  };
  std::vector<Anchored> anchored_;
  std::vector<QWidget*> top_aligned_;
};

}  // namespace corview
