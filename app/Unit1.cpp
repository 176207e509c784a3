/*
 * Wires the main window's controls to the command functions and defines the state they share. A
 * click runs a one-line handler that passes the form on; the commands then read and change Zoom,
 * Drawn and the header texts as globals. The constructor depends on its order: components first,
 * then handlers, then the overview's wrappers around them, and last the starting view.
 */
#include "app/Unit1.h"

#include <QKeySequence>
#include <QShortcut>

#include "app/NoiseRemoval.h"
#include "app/OverviewWindow.h"
#include "app/SheetCommands.h"
#include "app/SourceCommands.h"
#include "app/ViewRules.h"
#include "app/ZoomSteps.h"
#include "widgets/Text.h"

namespace corview {

TForm1* Form1 = nullptr;
std::int32_t Zoom = 1;
bool Drawn = false;
std::string WidthText;
std::string HeightText;

TForm1::TForm1() {
  Form1 = this;
  MakeComponents();
  Button1->OnClick = [this] { Button1Click(); };
  Button2->OnClick = [this] { Button2Click(); };
  Button3->OnClick = [this] { Button3Click(); };
  Button4->OnClick = [this] { Button4Click(); };
  Button5->OnClick = [this] { Button5Click(); };
  Button6->OnClick = [this] { Button6Click(); };
  Button7->OnClick = [this] { Button7Click(); };
  Panel1->OnClick = [this] { Panel1Click(); };
  Image1->OnClick = [this] { Button5Click(); };
  Image1->OnContextMenu = [this] { Image1_RightClick(); };
  Image1->OnMouseMove = [this](int x, int y) { Image1_Mouseover(x, y); };
  OnResize = [this] { FormResize(); };
  // Wraps the handlers assigned above, so it must follow them: a later assignment would replace
  // the wrapper, and the overview would miss that command.
  FollowCommands(*this);
  Image1->setToolTip(
      FromAnsi("F2: \xDC"
               "bersicht der ganzen Graphik"));
  connect(new QShortcut(QKeySequence(Qt::Key_F2), this), &QShortcut::activated, this,
          [this] { ShowOverview(); });
  FormCreate();
}

TForm1::~TForm1() {
  // A form constructed later has taken over the pointer and keeps it.
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::FormCreate() {
  ScrollBox1->SetHeight(OuterHeight() - 100);
  Zoom = 1;
  ColorDialog1->SetColor(kRed);
  ScrollToBottom(*ScrollBox1);
}

void TForm1::FormResize() {
  ScrollBox1->SetHeight(OuterHeight() - 100);
  ScrollToBottom(*ScrollBox1);
}

void TForm1::ShowOverview() {
  if (overview_ == nullptr) {
    // The form is its Qt parent and deletes it; closing only hides it, so the pointer stays good
    // for reuse.
    overview_ = new OverviewWindow(*this);
    overview_->move(frameGeometry().right() + 1, y());
  }
  overview_->show();
  overview_->raise();
  overview_->activateWindow();
}

void TForm1::Button1Click() { Browse(*this); }
void TForm1::Button2Click() { Draw(*this); }
void TForm1::Button3Click() { SaveToBitmap(*this); }
void TForm1::Button4Click() { ClearSheet(*this); }
void TForm1::Panel1Click() { ChangeColour(*this); }
void TForm1::Button5Click() { ZoomIn(*this); }
void TForm1::Button6Click() { ZoomOut(*this); }
void TForm1::Image1_Mouseover(int x, int y) { ShowPosition(*this, x, y); }
void TForm1::Image1_RightClick() { Button6->Click(); }
void TForm1::Button7Click() { RemoveNoise(*this); }

}  // namespace corview
