/*
 * Turns a standard exception that escapes an event handler into an error box, so that the event
 * loop goes on. notify() picks the text; ShowError() finishes it with ErrorBoxText() and titles
 * the box with DefaultTitle() from the program's path.
 */
#include "platform/qt/Application.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <exception>
#include <new>

#include "platform/qt/Modal.h"

namespace corview {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  auto* translator = new QTranslator(this);
  if (translator->load(QLocale::system(), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    installTranslator(translator);
  }
}

bool Application::notify(QObject* receiver, QEvent* event) {
  std::string message;
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    message = "Zu wenig Arbeitsspeicher";
  } catch (const std::exception& error) {
    message = error.what();
  }
  // Shown outside the catch block: the box runs an event loop of its own.
  ShowError(message);
  return true;
}

void Application::ShowError(const std::string& message) {
  ShowMessage(activeWindow(), ErrorBoxText(message), DefaultTitle(applicationFilePath()),
              MessageIcon::kStop, MessageButtons::kOk);
}

std::string ErrorBoxText(std::string message) {
  // The cast keeps bytes above 0x7F, such as a Windows-1252 umlaut, from comparing as negative:
  // they get the full stop as letters and digits do, while "!" and "." get none.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

std::string DefaultTitle(const QString& program_path) {
  QString name = QFileInfo(program_path).fileName();
  name = name.left(name.indexOf('.'));  // the whole name when it holds no "."
  // "CORVIEW.bin" gives "Corview"; a small first letter stays small.
  if (!name.isEmpty()) name = name.left(1) + name.mid(1).toLower();
  return name.toLatin1().toStdString();
}

}  // namespace corview
