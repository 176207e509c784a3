/*
 * Drives the main window for the tests as a user would, by typing a file name, clicking and moving
 * the mouse. Start() must run before the other methods, which use the window and the folder it
 * makes, and Stop() ends their life. Drawing goes through a real file in that folder, and the
 * mouse helpers for the image convert image pixels to widget points with OnWidget().
 */
#include "WindowFixture.h"

#include <QFile>
#include <QMouseEvent>
#include <algorithm>

#include "core/Numbers.h"

namespace corview {

void WindowFixture::Start() {
  // These are globals that outlive a window, so values left by the test before would otherwise
  // carry over.
  Zoom = 1;
  Drawn = false;
  WidthText.clear();
  HeightText.clear();
  modal_ = std::make_unique<ScriptedModal>();
  folder_ = std::make_unique<QTemporaryDir>();
  form_ = std::make_unique<TForm1>();
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void WindowFixture::Stop() {
  // The window goes first, while the scripted dialogs and the folder it may use still exist.
  form_.reset();
  modal_.reset();
  folder_.reset();
}

std::string WindowFixture::PathOf(const std::string& name) const {
  return folder_->filePath(QString::fromStdString(name)).toStdString();
}

std::string WindowFixture::WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = PathOf(name);
  QFile file(QString::fromStdString(path));
  // QVERIFY returns without a value and cannot be used in a function that returns a string.
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", path.c_str());
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  return path;
}

void WindowFixture::DrawFile(const std::string& bytes) {
  form_->Edit1->SetText(WriteFile("drawn.cor", bytes));
  Click(form_->Button2);
}

void WindowFixture::DrawBlank(int width, int height, const std::string& steps) {
  DrawFile(IntToStr(width) + "\r\n" + IntToStr(height) + "\r\n1,1\r\n");
  for (const char step : steps) Click(step == '+' ? form_->Button5 : form_->Button6);
}

void WindowFixture::Click(QWidget* widget, Qt::MouseButton button) {
  QTest::mouseClick(widget, button, Qt::NoModifier, widget->rect().center());
}

QPoint WindowFixture::OnWidget(QPoint at) const {
  const ScrollBox& box = *form_->ScrollBox1;
  // With the vertical bar at 620, image row 999 is at widget row 379.
  return at - QPoint(box.HorzScrollBar().Position(), box.VertScrollBar().Position());
}

void WindowFixture::ClickImage(QPoint at, Qt::MouseButton button) {
  QTest::mouseClick(form_->Image1, button, Qt::NoModifier, OnWidget(at));
}

void WindowFixture::MoveOverImage(QPoint at, Qt::MouseButtons held) {
  const QPoint on = OnWidget(at);
  QMouseEvent move(QEvent::MouseMove, on, form_->Image1->mapToGlobal(on), Qt::NoButton, held,
                   Qt::NoModifier);
  QApplication::sendEvent(form_->Image1, &move);
}

void WindowFixture::ResizeClient(int width, int height) { form_->resize(width, height); }

bool WindowFixture::AtBottomLeft() const {
  const ScrollBox& box = *form_->ScrollBox1;
  const int bottom = std::max(box.VertScrollBar().Range() - box.Viewport()->height(), 0);
  return box.VertScrollBar().Position() == bottom && box.HorzScrollBar().Position() == 0;
}

}  // namespace corview
