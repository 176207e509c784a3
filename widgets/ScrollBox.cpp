/*
 * Arranges a viewport, two scroll bars and a corner by hand around one image. Construction,
 * resizing and changes of the content or its size all go through Relayout, which decides on the
 * bars, sets their ranges and ends in PlaceContent. Moving a bar calls PlaceContent directly.
 * Scrolling does not move the image's widget: it stays at the viewport's corner and repaints from
 * the bars' values. Until an image registers, the ranges are 0 and there is nothing to place.
 */
#include "widgets/ScrollBox.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

#include "widgets/Image.h"

namespace corview {

int ScrollBox::Axis::Position() const { return bar_->value(); }

// The bar limits the value to its range, and a real change leads through valueChanged to
// PlaceContent.
void ScrollBox::Axis::SetPosition(int position) { bar_->setValue(position); }

int ScrollBox::Axis::Range() const {
  if (box_.content_ == nullptr) return 0;
  return vertical_ ? box_.content_->Height() : box_.content_->Width();
}

// Members are initialised in the order of their declaration, so the bars must stay declared before
// vert_ and horz_, which copy their pointers.
ScrollBox::ScrollBox(QWidget* parent)
    : QFrame(parent),
      viewport_(new QWidget(this)),
      vbar_(new QScrollBar(Qt::Vertical, this)),
      hbar_(new QScrollBar(Qt::Horizontal, this)),
      corner_(new QWidget(this)),
      vert_(*this, vbar_, true),
      horz_(*this, hbar_, false) {
  setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  viewport_->setAutoFillBackground(true);
  corner_->setAutoFillBackground(true);
  for (QScrollBar* bar : {vbar_, hbar_}) {
    bar->setTracking(true);
    connect(bar, &QScrollBar::valueChanged, this, [this] { PlaceContent(); });
  }
  Relayout();
}

void ScrollBox::SetHeight(int height) { resize(width(), std::max(height, 0)); }

int ScrollBox::ClientWidth() const { return viewport_->width(); }

int ScrollBox::ClientHeight() const { return viewport_->height(); }

void ScrollBox::SetContent(Image* image) {
  content_ = image;
  Relayout();
}

void ScrollBox::Relayout() {
  const QRect client = contentsRect();
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const int range_x = horz_.Range();
  const int range_y = vert_.Range();
  int visible_x = client.width();
  int visible_y = client.height();
  // A bar takes room from the other direction, which may then need its bar too.
  bool need_y = range_y > visible_y;
  if (need_y) visible_x -= extent;
  const bool need_x = range_x > visible_x;
  if (need_x) visible_y -= extent;
  // The horizontal bar may have taken the height that was just enough. With a client area of 300
  // by 200, bars of 16 and an image of 310 by 190, the width needs a bar, which leaves 184 rows
  // for 190, so the vertical bar appears too and the width drops to 284.
  if (!need_y && range_y > visible_y) {
    need_y = true;
    visible_x -= extent;
  }
  // A box smaller than its bars would otherwise give the viewport a negative size.
  visible_x = std::max(visible_x, 0);
  visible_y = std::max(visible_y, 0);

  viewport_->setGeometry(client.x(), client.y(), visible_x, visible_y);
  vbar_->setGeometry(client.x() + visible_x, client.y(), extent, visible_y);
  hbar_->setGeometry(client.x(), client.y() + visible_y, visible_x, extent);
  corner_->setGeometry(client.x() + visible_x, client.y() + visible_y, extent, extent);
  vbar_->setVisible(need_y);
  hbar_->setVisible(need_x);
  corner_->setVisible(need_x && need_y);

  // A page step is nine tenths of the visible size, an arrow step a tenth of that.
  const auto set_steps = [](QScrollBar* bar, int range, int visible) {
    // A shorter range can pull the value back and run PlaceContent before the other bar is set;
    // the call at the end of Relayout then sees both settled. A range of 1000 with 200 visible
    // gives positions 0 to 800, a page of 180 and a step of 18. The lower limit of 1 keeps the
    // steps from rounding down to nothing in a tiny view.
    bar->setRange(0, std::max(range - visible, 0));
    bar->setPageStep(std::max(visible * 9 / 10, 1));
    bar->setSingleStep(std::max(visible * 9 / 100, 1));
  };
  set_steps(vbar_, range_y, visible_y);
  set_steps(hbar_, range_x, visible_x);
  // Needed even when no bar moved, since the viewport or the image may have a new size.
  PlaceContent();
}

void ScrollBox::PlaceContent() {
  if (content_ == nullptr) return;
  // The image's widget covers the part of the image in view and paints it from the positions.
  const QSize visible = viewport_->size();
  content_->setGeometry(0, 0, std::min(visible.width(), content_->Width()),
                        std::min(visible.height(), content_->Height()));
  // Scrolling usually leaves the geometry as it was, so Qt would not repaint unasked.
  content_->update();
}

void ScrollBox::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  Relayout();
}

void ScrollBox::wheelEvent(QWheelEvent* event) {
  // Only a purely horizontal turn goes to the horizontal bar; one with both parts scrolls
  // vertically.
  const bool sideways = event->angleDelta().x() != 0 && event->angleDelta().y() == 0;
  QApplication::sendEvent(sideways ? hbar_ : vbar_, event);
}

}  // namespace corview
