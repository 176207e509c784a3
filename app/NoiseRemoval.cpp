#include "app/NoiseRemoval.h"

#include "app/Unit1.h"
#include "platform/qt/Modal.h"

namespace corview {
namespace {

void Refuse(TForm1& form, const char* message) {
  ShowMessage(&form, message, "Fehler", MessageIcon::kWarning, MessageButtons::kOk);
}

// True when the command may go on: a drawn sheet, a minimum length, and the user's OK.
bool MayRemoveNoise(TForm1& form) {
  if (!Drawn) {
    Refuse(form, "Sie m\xFCssen zuerst eine Graphik zeichen lassen");
    return false;
  }
  if (form.Edit2->AnsiText().empty()) {
    Refuse(form,
           "Bitte geben Sie eine \xDC"
           "bereinstimmungsl\xE4nge ein");
    return false;
  }
  return ShowMessage(&form, "Sind Sie sicher? Das k\xF6nnte etwas Zeit in Anspruch nehmen",
                     "Achtung", MessageIcon::kQuestion,
                     MessageButtons::kOkCancel) == MessageAnswer::kOk;
}

}  // namespace

void RemoveNoise(TForm1& form) {
  if (!MayRemoveNoise(form)) return;
  // Next: back to factor 1, the diagonal run filter over the sheet, the question to save.
}

}  // namespace corview
