#pragma once

#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/Sheet.h"
#include "widgets/StretchPainter.h"

namespace corview {

class ScrollBox;

// The image inside a scroll box: it holds the sheet (its picture) and shows the whole sheet
// stretched to its own size, without blending.
//
// Its size is a number, up to kMaxSide a side: Qt makes no widget larger than 16777215 pixels,
// so the widget itself only covers the part of the image that the scroll box shows (at most
// the viewport, at its top-left corner) and paints image pixels from the scroll position on.
// Painting therefore costs the same at every size and factor, and mouse positions are
// reported in the image's own pixels.
class Image : public QWidget {
 public:
  static constexpr std::int32_t kMaxSide = INT32_MAX;

  explicit Image(ScrollBox& box);

  Sheet& Picture() { return picture_; }
  const Sheet& Picture() const { return picture_; }

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  // Below 0 counts as 0.
  void SetWidth(std::int32_t width);
  void SetHeight(std::int32_t height);

  // A left click: pressed on the image and released over it. The second press of a double
  // click is no click.
  std::function<void()> OnClick;
  // The right button released over the image.
  std::function<void()> OnContextMenu;
  // Every move over the image, and beyond it while a button held down on it; x and y are
  // image pixels, limited to the range of int beyond the image's far edges.
  std::function<void(int x, int y)> OnMouseMove;

  // The image pixel under the widget's point `at`.
  QPoint ImagePoint(QPoint at) const;
  // What the painter keeps between paints.
  std::size_t PaintBufferBytes() const { return painter_.BufferBytes(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void Resized();

  ScrollBox& box_;
  Sheet picture_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  StretchPainter painter_;
  bool left_pressed_ = false;
  bool right_pressed_ = false;
};

}  // namespace corview
