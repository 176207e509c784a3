#pragma once

#include <QObject>
#include <string>

#include "core/Colour.h"
#include "widgets/Modal.h"

class QWidget;

namespace corview {

// The dialog components of a form. They open through the modal seam; their settings stay at
// the defaults: no title, no start folder, no default extension, no question before a file is
// replaced, and the open dialog takes names of files that do not exist.

class FileDialog : public QObject {
 public:
  FileDialog(QWidget* owner, FileDialogKind kind);

  // "Description|pattern", as many pairs as wanted.
  void SetFilter(std::string filter) { filter_ = std::move(filter); }
  const std::string& Filter() const { return filter_; }
  // Kept from one use to the next; only a confirmation changes it.
  const std::string& FileName() const { return file_name_; }
  void SetFileName(std::string name) { file_name_ = std::move(name); }

  // True when the user confirmed a name.
  bool Execute();

 private:
  QWidget* owner_;
  FileDialogKind kind_;
  std::string filter_;
  std::string file_name_;
};

class ColorDialog : public QObject {
 public:
  explicit ColorDialog(QWidget* owner);

  Colour Color() const { return color_; }
  void SetColor(Colour colour) { color_ = colour; }

  // Opens with Color() preselected; only a confirmation replaces it.
  bool Execute();

 private:
  QWidget* owner_;
  Colour color_ = kRed;
};

}  // namespace corview
