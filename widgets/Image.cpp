#include "widgets/Image.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "widgets/Application.h"
#include "widgets/ScrollBox.h"

namespace corview {

Image::Image(ScrollBox& box) : QWidget(box.Viewport()), box_(box) {
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  // Right-button events come to us as presses and releases, not as menu requests.
  setContextMenuPolicy(Qt::PreventContextMenu);
  resize(0, 0);
  box_.SetContent(this);
}

void Image::SetWidth(std::int32_t width) {
  width = std::clamp(width, 0, kMaxSide);
  if (width == width_) return;
  width_ = width;
  Resized();
}

void Image::SetHeight(std::int32_t height) {
  height = std::clamp(height, 0, kMaxSide);
  if (height == height_) return;
  height_ = height;
  Resized();
}

void Image::Resized() {
  resize(width_, height_);
  box_.Relayout();
  update();
}

void Image::paintEvent(QPaintEvent* event) {
  const QRect exposed = event->rect() & rect();
  const QImage part = painter_.Paint(picture_, QSize(width_, height_), exposed);
  if (part.isNull()) return;
  QPainter painter(this);
  painter.drawImage(exposed.topLeft(), part);
}

void Image::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) left_pressed_ = true;
  if (event->button() == Qt::RightButton) right_pressed_ = true;
}

void Image::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) left_pressed_ = false;
  if (event->button() == Qt::RightButton) right_pressed_ = true;
}

void Image::mouseReleaseEvent(QMouseEvent* event) {
  const bool over = rect().contains(event->position().toPoint());
  if (event->button() == Qt::LeftButton) {
    const bool click = left_pressed_ && over;
    left_pressed_ = false;
    if (click) RunHandler(OnClick);
  } else if (event->button() == Qt::RightButton) {
    const bool request = right_pressed_ && over;
    right_pressed_ = false;
    if (request) RunHandler(OnContextMenu);
  }
}

void Image::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (OnMouseMove) RunHandler([&] { OnMouseMove(at.x(), at.y()); });
}

}  // namespace corview
