#include "widgets/Application.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <exception>
#include <new>
#include <optional>
#include <utility>

#include "core/Errors.h"
#include "core/ShownMessage.h"
#include "widgets/Modal.h"

namespace corview {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  auto* translator = new QTranslator(this);
  if (translator->load(QLocale::system(), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    installTranslator(translator);
  }
}

namespace {

// How many handlers run now, one inside the other (a button clicked from code).
int running_handlers = 0;

// Runs `run`; what the error box shows of the error it leaves, or nothing.
template <class Run>
std::optional<ShownText> Guarded(Run&& run) {
  try {
    run();
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return ShownError("Zu wenig Arbeitsspeicher");
  } catch (const Error& error) {
    return ShownError(error);
  } catch (const std::exception& error) {
    return ShownError(error.what());
  }
}

void ShowErrorBox(const ShownText& shown) {
  MessageRequest request{DefaultTitle(QCoreApplication::applicationFilePath()), shown.text,
                         MessageIcon::kStop, MessageButtons::kOk};
  request.name_start = shown.name_start;
  request.name_size = shown.name_size;
  ShowMessage(QApplication::activeWindow(), std::move(request));
}

}  // namespace

bool Application::notify(QObject* receiver, QEvent* event) {
  bool result = true;
  // Shown outside the catch block: the box runs an event loop of its own.
  const std::optional<ShownText> error =
      Guarded([&] { result = QApplication::notify(receiver, event); });
  if (error) ShowErrorBox(*error);
  return result;
}

void RunHandler(const std::function<void()>& handler) {
  if (!handler) return;
  struct Running {
    Running() { ++running_handlers; }
    ~Running() { --running_handlers; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
  };
  if (running_handlers > 0) {
    Running running;
    handler();
    return;
  }
  const std::optional<ShownText> error = Guarded([&] {
    Running running;
    handler();
  });
  if (error) ShowErrorBox(*error);
}

void ShowErrorBox(const std::string& message) { ShowErrorBox(ShownError(message)); }

std::string DefaultTitle(const QString& program_path) {
  QString name = QFileInfo(program_path).fileName();
  name = name.left(name.indexOf('.'));  // the whole name when it holds no "."
  if (!name.isEmpty()) name = name.left(1) + name.mid(1).toLower();
  return name.toLatin1().toStdString();
}

}  // namespace corview
