#include "app/NoiseRemoval.h"

#include "app/Unit1.h"
#include "coords/CoordWriter.h"
#include "core/Numbers.h"
#include "core/SaveName.h"
#include "filter/Filter.h"
#include "widgets/Modal.h"
#include "widgets/WaitCursor.h"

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

// The zoom buttons do it, clicked as a user would, so the image, the captions and the scroll
// position all follow.
void BackToFactorOne(TForm1& form) {
  if (Zoom == 0) {
    form.Button5->Click();
  } else {
    while (Zoom != 1) form.Button6->Click();
  }
}

void OfferToSave(TForm1& form) {
  if (ShowMessage(&form,
                  "M\xF6"
                  "chten Sie das Ergebnis in eine Koordinatendatei abspeichern?",
                  "Frage", MessageIcon::kQuestion, MessageButtons::kYesNo) != MessageAnswer::kYes) {
    return;
  }
  FileDialog& dialog = *form.SaveDialog2;
  dialog.SetFilter("Koordinatendatei (*.cor)|*.COR");
  if (!dialog.Execute()) return;  // a cancelled dialog writes nothing; the sheet stays filtered
  dialog.SetFileName(CompleteSaveName(dialog.FileName(), ".cor"));
  WriteCoordFile(dialog.FileName(), WidthText, HeightText, form.Image1->Picture());
}

}  // namespace

void RemoveNoise(TForm1& form) {
  if (!MayRemoveNoise(form)) return;
  BackToFactorOne(form);
  {
    const WaitCursor busy;
    // N is converted when the scan meets its first point: not at all on a sheet without one.
    Sheet& sheet = form.Image1->Picture();
    const FilterMode mode = form.CheckBox1->Checked() ? FilterMode::kTolerant : FilterMode::kStrict;
    if (sheet.HasPoints()) FilterSheet(sheet, mode, StrToInt(form.Edit2->AnsiText()));
  }
  form.Image1->update();
  OfferToSave(form);
}

}  // namespace corview
