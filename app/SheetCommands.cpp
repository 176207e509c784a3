/*
 * Carries out the commands that empty the sheet, pick the drawing colour and export a bitmap, each
 * working directly on the form's components.
 */
#include "app/SheetCommands.h"

#include "app/Unit1.h"
#include "app/ViewRules.h"
#include "core/Bitmap.h"
#include "core/SaveName.h"

namespace corview {

void ClearSheet(TForm1& form) {
  Sheet& sheet = form.Image1->Picture();
  if (sheet.Width() != 0) sheet.SetWidth(0);
  if (sheet.Height() != 0) sheet.SetHeight(0);
  form.Image1->repaint();
  // With this false, RemoveNoise refuses to run and the overview shows its text instead of an
  // image.
  Drawn = false;
  ScrollToBottom(*form.ScrollBox1);
}

void ChangeColour(TForm1& form) {
  form.ColorDialog1->Execute();
  form.Panel1->SetColor(form.ColorDialog1->Color());
}

void SaveToBitmap(TForm1& form) {
  FileDialog& dialog = *form.SaveDialog1;
  dialog.SetFilter("Windows-Bitmap (*.bmp)|*.BMP");
  if (!dialog.Execute()) return;
  dialog.SetFileName(CompleteSaveName(dialog.FileName(), ".bmp"));
  SaveBitmap(dialog.FileName(), form.Image1->Picture());
}

}  // namespace corview
