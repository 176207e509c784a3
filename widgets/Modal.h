#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "core/Colour.h"

class QMessageBox;
class QWidget;

namespace corview {

// Every modal dialog and message box of the program passes through one seam, so that tests can
// answer them from a script and see what was shown. The program's code never opens a QDialog
// itself.

enum class MessageIcon { kWarning, kQuestion, kStop };
enum class MessageButtons { kOk, kOkCancel, kYesNo };
enum class MessageAnswer { kOk, kCancel, kYes, kNo };

struct MessageRequest {
  std::string title;  // Windows-1252
  std::string text;   // Windows-1252, except the file name below
  MessageIcon icon;
  MessageButtons buttons;
  // A file name in `text`, in the file system's bytes (name_size 0: none).
  std::size_t name_start = 0;
  std::size_t name_size = 0;
};

enum class FileDialogKind { kOpen, kSave };

struct FileRequest {
  FileDialogKind kind;
  std::string filter;     // "Description|pattern[|Description|pattern...]"
  std::string file_name;  // the name the dialog opens with, the file system's bytes
};

class ModalSeam {
 public:
  virtual ~ModalSeam() = default;
  virtual MessageAnswer ShowMessage(QWidget* owner, const MessageRequest& request) = 0;
  // The confirmed name, or nothing when the user cancels.
  virtual std::optional<std::string> ChooseFile(QWidget* owner, const FileRequest& request) = 0;
  // The confirmed colour, or nothing when the user cancels.
  virtual std::optional<Colour> ChooseColour(QWidget* owner, Colour preset) = 0;
};

// The seam in use: Qt's own dialogs unless another one has been installed.
ModalSeam& Modal();
// Installs `seam` (not owned) in place of Qt's dialogs; nullptr goes back to them.
void SetModal(ModalSeam* seam);

// A modal message box through the seam.
MessageAnswer ShowMessage(QWidget* owner, std::string text, std::string title, MessageIcon icon,
                          MessageButtons buttons);
MessageAnswer ShowMessage(QWidget* owner, MessageRequest request);

// The text of a message box as Qt takes it: the program's text from Windows-1252, a file name
// as the system gave it.
QString BoxText(const MessageRequest& request);

// Qt's message box for a request, not yet shown. Its text is plain text, whatever it holds:
// a field of a file that looks like markup (<img src=...>, <a href=...>) is shown as it is and
// never loads, opens or links anything. It never grows beyond the screen.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, const MessageRequest& request);

// "Desc|*.EXT" as Qt's name filters. Patterns match without regard to letter case, as the file
// systems the filters were written for do.
QStringList QtNameFilters(const std::string& filter);

}  // namespace corview
