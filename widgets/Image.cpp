/*
 * Shows a window onto an image that may be far larger than any widget. The setters change only the
 * image's nominal size and let the scroll box set its ranges and this widget's geometry. Painting
 * and mouse handling then add the box's scroll positions to widget coordinates to reach image
 * pixels. The two pressed flags link a press to its release, so that a release alone triggers
 * nothing.
 */
#include "widgets/Image.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <limits>

#include "widgets/Application.h"
#include "widgets/ScrollBox.h"

namespace corview {

Image::Image(ScrollBox& box) : QWidget(box.Viewport()), box_(box) {
  // Without tracking Qt sends moves only while a button is held, and OnMouseMove would miss plain
  // hovering.
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  // Right-button events come to us as presses and releases, not as menu requests.
  setContextMenuPolicy(Qt::PreventContextMenu);
  resize(0, 0);
  // The box lays itself out during this call and reads Width() and Height(), which are still 0.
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
  box_.Relayout();
  update();
}

QPoint Image::ImagePoint(QPoint at) const {
  // Beyond the far edges of the largest image a point no longer fits an int: it stops there.
  const auto saturate = [](std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
  };
  // The sum is made in 64 bits: position 2147483600 plus 100 would overflow an int, and is
  // returned as 2147483647.
  return {saturate(std::int64_t{at.x()} + box_.HorzScrollBar().Position()),
          saturate(std::int64_t{at.y()} + box_.VertScrollBar().Position())};
}

void Image::paintEvent(QPaintEvent* event) {
  const QRect exposed = event->rect() & rect();
  if (exposed.isEmpty()) return;
  const QPoint origin(box_.HorzScrollBar().Position(), box_.VertScrollBar().Position());
  const QSize size(width_, height_);
  QPainter painter(this);
  // Bands keep the painter's buffer small however large the window.
  const int band = StretchPainter::BandRows(exposed.width(), exposed.height());
  // QRect's bottom() is the last row inside, hence the <= here and the + 1 below. With 250 exposed
  // rows and a band of 100 the parts are 100, 100 and 50 rows high.
  for (int top = exposed.top(); top <= exposed.bottom(); top += band) {
    const QRect part(exposed.left(), top, exposed.width(),
                     std::min(band, exposed.bottom() - top + 1));
    // The painter is asked in image coordinates, while the result is drawn at the part's place in
    // the widget.
    const QImage shown = painter_.Paint(picture_, size, part.translated(origin));
    if (!shown.isNull()) painter.drawImage(part.topLeft(), shown);
  }
}

void Image::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A smaller view needs less: what a whole paint of it takes is all we keep.
  const int band = StretchPainter::BandRows(width(), height());
  painter_.KeepAtMost(static_cast<std::size_t>(band) * static_cast<std::size_t>(width()));
}

void Image::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) left_pressed_ = true;
  if (event->button() == Qt::RightButton) right_pressed_ = true;
}

// Qt sends this in place of the second press. Clearing the left flag keeps the release that
// follows from counting as another click, while setting the right one lets a quick second right
// press ask for the menu again.
void Image::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) left_pressed_ = false;
  if (event->button() == Qt::RightButton) right_pressed_ = true;
}

void Image::mouseReleaseEvent(QMouseEvent* event) {
  // Qt keeps sending events here while a button pressed on the widget is held, so the release may
  // lie outside it.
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
  const QPoint at = ImagePoint(event->position().toPoint());
  if (OnMouseMove) RunHandler([&] { OnMouseMove(at.x(), at.y()); });
}

}  // namespace corview
