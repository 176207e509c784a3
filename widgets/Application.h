#pragma once

#include <QApplication>
#include <QString>
#include <functional>
#include <string>

namespace corview {

// The application object. Every event is dispatched inside a guard: an error that a handler
// leaves (ours, the standard library's, running out of memory) ends that handler only; its
// message is shown in the error box and the program goes on with the next event. The controls
// catch their handlers' errors themselves (RunHandler), so that no error has to pass through
// Qt's own code; the guard here is the net for everything else.
class Application : public QApplication {
 public:
  // Also loads Qt's translations for the desktop's language, so that the buttons of message
  // boxes and the file and colour dialogs speak it.
  Application(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

// Runs an event handler. An error it leaves ends it; when no other handler is running, the
// error is shown in the error box, and otherwise it goes on to end the handler that runs this
// one (a button clicked from code), as an error of that handler.
void RunHandler(const std::function<void()>& handler);

// The error box: the message as ShownError gives it (with its quoted field cut), the title by
// DefaultTitle, the stop icon and an OK button.
void ShowErrorBox(const std::string& message);

// The title the program never sets: the program file's name without its folder, cut at its
// first ".", its first character unchanged and the rest in lower case.
std::string DefaultTitle(const QString& program_path);

}  // namespace corview
