/*
 * Wraps Qt's widgets so that a form can deal in byte-string captions, packed colours and plain
 * OnClick functions. A setter stores the caller's value and then has Qt show it, either at once
 * through setText or later through update() and a paintEvent that reads the stored members.
 * Clicks, whether Qt reports them or Click() makes them, end in RunHandler.
 */
#include "widgets/Controls.h"

#include <qdrawutil.h>

#include <QMouseEvent>
#include <QPainter>
#include <utility>

#include "widgets/Application.h"
#include "widgets/Text.h"

namespace corview {

// The lowest byte is red, so 0xFF0000 gives QColor(0, 0, 255), which is blue.
QColor ToQColor(Colour colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

Button::Button(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, [this] { RunHandler(OnClick); });
}

void Button::Click() { RunHandler(OnClick); }

void Button::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  setText(FromAnsi(caption_));
}

Label::Label(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void Label::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  setText(FromAnsi(caption_));
  Fit();
}

void Label::SetTextColor(Colour colour) {
  // A changed copy is set back, so the label's other palette colours stay as they are.
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, ToQColor(colour));
  setPalette(palette);
}

// A new font (the window's, or the desktop's changed) gives the text a new size. Before its
// first caption a label keeps its designed box: the right edge of a right-aligned one is there.
void Label::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange && !caption_.empty()) Fit();
}

void Label::Fit() {
  const QFontMetrics metrics = fontMetrics();
  const int width = metrics.horizontalAdvance(text());
  const int height = metrics.height();
  // The right edge comes from the old width, so this must be read before setGeometry. A
  // right-aligned label at x 100 and 50 wide whose text now needs 80 moves to 100 + 50 - 80 = 70,
  // and its right edge stays at 150.
  const int left = right_aligned_ ? x() + this->width() - width : x();
  setGeometry(left, y(), width, height);
}

Panel::Panel(QWidget* parent) : QWidget(parent) {}

void Panel::SetColor(Colour colour) {
  color_ = colour;
  update();
}

void Panel::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  update();
}

void Panel::SetBevel(Bevel bevel) {
  bevel_ = bevel;
  update();
}

void Panel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), color_ ? ToQColor(*color_) : palette().color(QPalette::Window));
  if (bevel_ == Bevel::kRaised) qDrawShadePanel(&painter, rect(), palette(), false, 1);
  if (!caption_.empty()) {
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, FromAnsi(caption_));
  }
}

// A press of another button clears the flag, so a left click has to start afresh after it.
void Panel::mousePressEvent(QMouseEvent* event) { pressed_ = event->button() == Qt::LeftButton; }

void Panel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  // Cleared before the handler runs, since a handler may open a modal dialog and further mouse
  // events can arrive before it returns.
  pressed_ = false;
  if (click) RunHandler(OnClick);
}

EditField::EditField(QWidget* parent) : QLineEdit(parent) {}

std::string EditField::Text() const { return ToFileName(text()); }

std::string EditField::AnsiText() const { return ToAnsi(text()); }

void EditField::SetText(const std::string& text) { setText(FromFileName(text)); }

}  // namespace corview
