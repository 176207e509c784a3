#pragma once

#include <cstdint>
#include <string>

#include "widgets/Controls.h"
#include "widgets/Dialogs.h"
#include "widgets/Form.h"
#include "widgets/Image.h"
#include "widgets/ScrollBox.h"

namespace corview {

class OverviewWindow;

// The main window "Viewer". Its components are made from the form description (Unit1Form.cpp);
// each handler hands its work to the small file that does it.
class TForm1 : public Form {
 public:
  TForm1();
  ~TForm1() override;

  ScrollBox* ScrollBox1;
  Button* Button1;
  EditField* Edit1;
  FileDialog* OpenDialog1;
  Label* Label1;
  Button* Button2;
  Button* Button3;
  FileDialog* SaveDialog1;
  Image* Image1;
  ColorDialog* ColorDialog1;
  Panel* Panel1;
  Button* Button4;
  Panel* Panel2;
  Button* Button5;
  Button* Button6;
  Label* Label2;
  Label* Label3;
  Label* Label4;
  Label* Label5;
  Label* Label6;
  Label* Label7;
  Panel* Panel3;
  Panel* Panel4;
  EditField* Edit2;
  Label* Label8;
  Label* Label9;
  Button* Button7;
  FileDialog* SaveDialog2;
  CheckBox* CheckBox1;
  Label* Label10;
  Label* Label11;

  void FormCreate();
  void Button1Click();
  void Button3Click();
  void Button2Click();
  void Button4Click();
  void Panel1Click();
  void Button5Click();
  void Button6Click();
  void Image1_Mouseover(int x, int y);
  void Image1_RightClick();
  void Button7Click();

  // A change of the window's size: the scroll box follows the height and the view goes to the
  // bottom; the zoom factor and the drawing colour stay.
  void FormResize();

  // F2: the overview window beside this one, made when first asked for.
  void ShowOverview();
  OverviewWindow* Overview() const { return overview_; }

 private:
  void MakeComponents();  // Unit1Form.cpp

  OverviewWindow* overview_ = nullptr;
};

// State of the window's unit that lives for the whole run.
extern TForm1* Form1;
// n >= 1 shows the sheet n times enlarged, 0 at half size.
extern std::int32_t Zoom;
extern bool Drawn;
// The header lines of the last drawn file, as read; converted at every use.
extern std::string WidthText;
extern std::string HeightText;

}  // namespace corview
