/*
 * Translates the program's requests into Qt dialogs and their results back into the program's
 * types. Callers reach the dialogs through Modal(), which picks the installed seam or the built-in
 * QtModal anew on each call. Two encodings meet here: wording and filters are Windows-1252, file
 * names are the file system's bytes, and each is converted on its own way into Qt. A cancelled
 * file or colour dialog comes back as an empty optional.
 */
#include "widgets/Modal.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>
#include <string_view>
#include <utility>

#include "widgets/Text.h"

namespace corview {
namespace {

QMessageBox::Icon QtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kWarning:
      return QMessageBox::Warning;
    case MessageIcon::kQuestion:
      return QMessageBox::Question;
    case MessageIcon::kStop:
      break;
  }
  // kStop gets here by its break, and so would a value outside the enum, so each path returns an
  // icon.
  return QMessageBox::Critical;
}

QMessageBox::StandardButtons QtButtons(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk:
      break;
    case MessageButtons::kOkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::kYesNo:
      return QMessageBox::Yes | QMessageBox::No;
  }
  return QMessageBox::Ok;
}

// Qt's own dialogs, not the desktop's: they behave the same everywhere and take the options we
// give them (no question before replacing a file, no extension added, any name accepted).
class QtModal final : public ModalSeam {
 public:
  MessageAnswer ShowMessage(QWidget* owner, const MessageRequest& request) override {
    // The box has a parent, yet the unique_ptr deletes it on return, so finished boxes do not pile
    // up among the owner's children.
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(owner, request);
    switch (box->exec()) {
      case QMessageBox::Yes:
        return MessageAnswer::kYes;
      case QMessageBox::No:
        return MessageAnswer::kNo;
      case QMessageBox::Ok:
        return MessageAnswer::kOk;
      default:
        return MessageAnswer::kCancel;
    }
  }

  std::optional<std::string> ChooseFile(QWidget* owner, const FileRequest& request) override {
    QFileDialog dialog(owner);
    // Options go first because Qt wants the choice of a non-native dialog made before other
    // properties. Hiding the filter details keeps the bracketed patterns made by AnyCase out of
    // the list the user sees.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite |
                      QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(request.kind == FileDialogKind::kOpen ? QFileDialog::AcceptOpen
                                                               : QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(QtNameFilters(request.filter));
    if (!request.file_name.empty()) dialog.selectFile(FromFileName(request.file_name));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    // An accepted dialog without a name counts as a cancel, which also keeps first() from being
    // called on an empty list.
    if (chosen.isEmpty()) return std::nullopt;
    return ToFileName(chosen.first());
  }

  std::optional<Colour> ChooseColour(QWidget* owner, Colour preset) override {
    QColorDialog dialog(QColor(preset & 0xFF, (preset >> 8) & 0xFF, (preset >> 16) & 0xFF), owner);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QColor c = dialog.selectedColor();
    // Packs red lowest, the reverse of the split above: red 255, green 128, blue 0 gives 0x0080FF.
    // Alpha is dropped.
    return static_cast<Colour>(c.red()) | static_cast<Colour>(c.green()) << 8 |
           static_cast<Colour>(c.blue()) << 16;
  }
};

ModalSeam* installed = nullptr;

// A pattern whose letters match either case: "*.BMP" becomes "*.[bB][mM][pP]".
QString AnyCase(const QString& pattern) {
  QString out;
  for (const QChar c : pattern) {
    // Wildcards, dots, digits and letters without case pass through unchanged.
    if (c.isLetter() && c.toLower() != c.toUpper()) {
      out += '[';
      out += c.toLower();
      out += c.toUpper();
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

ModalSeam& Modal() {
  // Built on the first call, even when another seam is installed, and kept until the program ends.
  static QtModal qt_dialogs;
  return installed != nullptr ? *installed : qt_dialogs;
}

// Only the pointer is kept, so a seam must stay alive while installed; call SetModal(nullptr)
// before destroying it.
void SetModal(ModalSeam* seam) { installed = seam; }

MessageAnswer ShowMessage(QWidget* owner, std::string text, std::string title, MessageIcon icon,
                          MessageButtons buttons) {
  // The request takes the title before the text, the reverse of this function's parameters. Its
  // name range stays at 0, so the whole text is read as Windows-1252.
  return Modal().ShowMessage(owner, {std::move(title), std::move(text), icon, buttons});
}

MessageAnswer ShowMessage(QWidget* owner, MessageRequest request) {
  return Modal().ShowMessage(owner, request);
}

QString BoxText(const MessageRequest& request) {
  const std::string_view text = request.text;
  // Both limits keep the range inside the text: a start past the end becomes the end, and the
  // subtraction below cannot wrap. For "Cannot open a.bmp." with start 12 and size 5, only "a.bmp"
  // is converted as a file name. With size 0 the outer two parts make up the whole text.
  const std::size_t start = std::min(request.name_start, text.size());
  const std::size_t size = std::min(request.name_size, text.size() - start);
  return FromAnsi(text.substr(0, start)) + FromFileName(std::string(text.substr(start, size))) +
         FromAnsi(text.substr(start + size));
}

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, const MessageRequest& request) {
  auto box = std::make_unique<QMessageBox>(QtIcon(request.icon), FromAnsi(request.title), QString(),
                                           QtButtons(request.buttons), owner);
  // Before the text: with the default format Qt guesses, and a guess of rich text would load
  // what the text names.
  box->setTextFormat(Qt::PlainText);
  box->setText(BoxText(request));
  // A long unbroken field wraps anywhere rather than widen the box past the screen.
  if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    // The label is found by the object name Qt gives it; if there is none, the box keeps Qt's own
    // layout.
    label->setOpenExternalLinks(false);
    label->setWordWrap(true);
    if (const QScreen* screen =
            owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen()) {
      // On a screen with 1920 usable pixels the text wraps at 960 at the latest.
      label->setMaximumWidth(screen->availableGeometry().width() / 2);
    }
  }
  return box;
}

// "Bitmaps|*.bmp;*.dib|All|*.*" becomes "Bitmaps (*.[bB][mM][pP] *.[dD][iI][bB])" and "All (*.*)".
QStringList QtNameFilters(const std::string& filter) {
  const QStringList parts = FromAnsi(filter).split('|');
  QStringList filters;
  // Steps over whole pairs: a last description without a pattern is dropped, and an empty filter,
  // which splits into one empty part, gives an empty list.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    // Skipping empty parts keeps a trailing semicolon from adding an empty pattern.
    for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      patterns << AnyCase(pattern.trimmed());
    }
    filters << parts[i] + " (" + patterns.join(' ') + ')';
  }
  return filters;
}

}  // namespace corview
