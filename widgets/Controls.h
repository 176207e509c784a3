#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <optional>
#include <string>

#include "core/Colour.h"

namespace corview {

// The plain controls of a form. Captions are Windows-1252 text; edit fields hold the file
// system's bytes, since what the user types there is a file name or a number.

class Button : public QPushButton {
 public:
  explicit Button(QWidget* parent);
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  // Runs OnClick exactly as a click by the user does.
  void Click();

  std::function<void()> OnClick;

 private:
  std::string caption_;
};

// Sizes itself to its text. A right-aligned label keeps its right edge while the text grows
// or shrinks to the left.
class Label : public QLabel {
 public:
  explicit Label(QWidget* parent);
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  void SetRightAligned(bool right) { right_aligned_ = right; }
  void SetTextColor(Colour colour);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Fit();

  std::string caption_;
  bool right_aligned_ = false;
};

class Panel : public QWidget {
 public:
  enum class Bevel { kNone, kRaised };

  explicit Panel(QWidget* parent);
  // The face colour; until set, the window's own.
  std::optional<Colour> Color() const { return color_; }
  void SetColor(Colour colour);
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  void SetBevel(Bevel bevel);

  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::optional<Colour> color_;
  std::string caption_;
  Bevel bevel_ = Bevel::kRaised;
  bool pressed_ = false;
};

class EditField : public QLineEdit {
 public:
  explicit EditField(QWidget* parent);
  // The file system's bytes.
  std::string Text() const;
  void SetText(const std::string& text);
  // Windows-1252, for a field that holds a number: its text shows as typed in a message.
  std::string AnsiText() const;
};

class CheckBox : public QCheckBox {
 public:
  explicit CheckBox(QWidget* parent) : QCheckBox(parent) {}
  bool Checked() const { return isChecked(); }
  void SetChecked(bool checked) { setChecked(checked); }
};

// Qt's colour for a colour value (red in the lowest byte).
QColor ToQColor(Colour colour);

}  // namespace corview
