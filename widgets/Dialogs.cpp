/*
 * Hands the stored settings to the seam that is current when Execute runs. An empty answer returns
 * before the stored name or colour is touched, so the next opening starts from the same value.
 */
#include "widgets/Dialogs.h"

#include <QWidget>

namespace corview {

FileDialog::FileDialog(QWidget* owner, FileDialogKind kind)
    : QObject(owner), owner_(owner), kind_(kind) {}

bool FileDialog::Execute() {
  std::optional<std::string> chosen = Modal().ChooseFile(owner_, {kind_, filter_, file_name_});
  if (!chosen) return false;
  file_name_ = std::move(*chosen);
  return true;
}

ColorDialog::ColorDialog(QWidget* owner) : QObject(owner), owner_(owner) {}

bool ColorDialog::Execute() {
  const std::optional<Colour> chosen = Modal().ChooseColour(owner_, color_);
  if (!chosen) return false;
  color_ = *chosen;
  return true;
}

}  // namespace corview
