// Shows the window with a drawn file, for screenshots: types FILE into the source field, clicks
// "draw", clicks "zoom in" ZOOM_INS times and moves the mouse to (X, Y) of the image so that the
// position readout shows, then prints "ready" and runs until it is closed.
//
//   show_drawn FILE.cor [ZOOM_INS [X Y]]

#include <QMouseEvent>
#include <cstdio>
#include <cstdlib>

#include "app/Unit1.h"
#include "widgets/Application.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: show_drawn FILE.cor [ZOOM_INS [X Y]]\n");
    return 2;
  }
  corview::Application application(argc, argv);
  corview::TForm1 form;
  form.show();
  QCoreApplication::processEvents();

  form.Edit1->SetText(argv[1]);
  form.Button2->click();
  if (!corview::Drawn) {
    std::fprintf(stderr, "show_drawn: %s was not drawn\n", argv[1]);
    return 1;
  }
  for (int i = argc >= 3 ? std::atoi(argv[2]) : 0; i > 0; --i) form.Button5->click();
  if (argc == 5) {
    // Image pixels; the image's widget shows the image from the scroll positions on.
    const QPointF at(std::atoi(argv[3]) - form.ScrollBox1->HorzScrollBar().Position(),
                     std::atoi(argv[4]) - form.ScrollBox1->VertScrollBar().Position());
    QMouseEvent move(QEvent::MouseMove, at, form.Image1->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.Image1, &move);
  }
  QCoreApplication::processEvents();
  std::printf("ready\n");
  std::fflush(stdout);
  return application.exec();
}
