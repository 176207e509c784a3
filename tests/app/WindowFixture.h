#pragma once

#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "ScriptedModal.h"
#include "app/Unit1.h"

namespace corview {

// A fresh main window, shown, with its dialogs scripted, and a folder for files.
class WindowFixture {
 public:
  void Start();
  void Stop();

  TForm1& Form() { return *form_; }
  ScriptedModal& Dialogs() { return *modal_; }

  // Writes a file into the fixture's folder; returns its full name.
  std::string WriteFile(const std::string& name, const std::string& bytes);
  std::string PathOf(const std::string& name) const;

  // Draws a file holding `bytes` through Edit1 and the "draw" button.
  void DrawFile(const std::string& bytes);
  // A drawn sheet of width x height with one point, then the zoom steps of `steps` ('+' zoom
  // in, '-' zoom out) by their buttons.
  void DrawBlank(int width, int height, const std::string& steps = "");

  void Click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton);
  // `at` in the image's own pixels, as the readout counts them; sent to the image's widget,
  // which shows the image from the scroll positions on.
  void ClickImage(QPoint at, Qt::MouseButton button = Qt::LeftButton);
  void MoveOverImage(QPoint at, Qt::MouseButtons held = Qt::NoButton);
  void ResizeClient(int width, int height);

  // The vertical position as far down as it goes and the horizontal one at 0.
  bool AtBottomLeft() const;
  // The image's widget point that shows image pixel `at`.
  QPoint OnWidget(QPoint at) const;

 private:
  std::unique_ptr<TForm1> form_;
  std::unique_ptr<ScriptedModal> modal_;
  std::unique_ptr<QTemporaryDir> folder_;
};

// The messages the window shows, in Windows-1252 as the program holds them.
inline std::string ErrorTitle() { return "app_tests"; }

}  // namespace corview
