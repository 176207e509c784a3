#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

#include "core/Sheet.h"
#include "widgets/StretchPainter.h"

namespace corview {

class ScrollBox;

// The image inside a scroll box: it holds the sheet (its picture) and shows the whole sheet
// stretched to its own size, without blending. Only the exposed part is painted, so painting
// costs the same at every size.
//
// Its sides are limited to kMaxSide, the largest widget Qt makes; a larger size is cut to it.
class Image : public QWidget {
 public:
  static constexpr std::int32_t kMaxSide = QWIDGETSIZE_MAX;

  explicit Image(ScrollBox& box);

  Sheet& Picture() { return picture_; }
  const Sheet& Picture() const { return picture_; }

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  // Below 0 counts as 0, above kMaxSide as kMaxSide.
  void SetWidth(std::int32_t width);
  void SetHeight(std::int32_t height);

  // A left click: pressed on the image and released over it. The second press of a double
  // click is no click.
  std::function<void()> OnClick;
  // The right button released over the image.
  std::function<void()> OnContextMenu;
  // Every move over the image, and beyond it while a button held down on it.
  std::function<void(int x, int y)> OnMouseMove;

 protected:
  void paintEvent(QPaintEvent* event) override;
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
