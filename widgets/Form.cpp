/*
 * Records where controls sit and puts them back in place after each resize, so the form and a
 * control need their designed geometry before AnchorBottom is called.
 */
#include "widgets/Form.h"

#include "widgets/Application.h"

namespace corview {

Form::Form() : QWidget(nullptr) {}

void Form::AnchorBottom(QWidget* control) {
  // With a height of 400 and a control at y 360 this stores 40; at height 500 the control moves to
  // 460.
  anchored_.push_back({control, height() - control->y()});
}

void Form::AlignTop(QWidget* control) {
  top_aligned_.push_back(control);
  control->setGeometry(0, 0, width(), control->height());
}

void Form::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (const Anchored& a : anchored_) a.control->move(a.control->x(), height() - a.distance);
  for (QWidget* control : top_aligned_) control->resize(width(), control->height());
  RunHandler(OnResize);
}

}  // namespace corview
