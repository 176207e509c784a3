#pragma once

#include <QFrame>

class QScrollBar;

namespace corview {

class Image;

// A scroll box holding one image at the origin of its scrollable area. The scroll ranges are
// the image's extent (up to 2147483647 a side) and follow every change of its size at once,
// shown or not; a position is always limited to the range minus the visible size, and to at
// least 0. The image paints the part in view itself, from the positions.
class ScrollBox : public QFrame {
 public:
  class Axis {
   public:
    int Position() const;
    void SetPosition(int position);
    int Range() const;

   private:
    friend class ScrollBox;
    Axis(const ScrollBox& box, QScrollBar* bar, bool vertical)
        : box_(box), bar_(bar), vertical_(vertical) {}
    const ScrollBox& box_;
    QScrollBar* bar_;
    bool vertical_;
  };

  explicit ScrollBox(QWidget* parent);

  Axis& VertScrollBar() { return vert_; }
  Axis& HorzScrollBar() { return horz_; }
  const Axis& VertScrollBar() const { return vert_; }
  const Axis& HorzScrollBar() const { return horz_; }
  // Below 0 counts as 0.
  void SetHeight(int height);
  // The visible size of the scrollable area: the viewport, without frame and bars.
  int ClientWidth() const;
  int ClientHeight() const;

  // The parent of the image.
  QWidget* Viewport() const { return viewport_; }
  // Called by the image when it is made and whenever its size changes.
  void SetContent(Image* image);
  void Relayout();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void PlaceContent();

  QWidget* viewport_;
  QScrollBar* vbar_;
  QScrollBar* hbar_;
  QWidget* corner_;
  Image* content_ = nullptr;
  Axis vert_;
  Axis horz_;
};

}  // namespace corview
