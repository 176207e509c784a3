// Shows the window with several files drawn over one another, each in its colour, for the
// README's dot-plot screenshot: for each pair sets the drawing colour, types FILE into the
// source field and clicks "draw"; then prints "ready" and runs until it is closed.
//
//   show_pair COLOUR FILE.cor [COLOUR FILE.cor ...]     (COLOUR: a decimal colour value)

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "app/Unit1.h"
#include "widgets/Application.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 != 1) {
    std::fprintf(stderr, "usage: show_pair COLOUR FILE.cor [COLOUR FILE.cor ...]\n");
    return 2;
  }
  corview::Application application(argc, argv);
  corview::TForm1 form;
  form.show();
  QCoreApplication::processEvents();

  for (int i = 1; i + 1 < argc; i += 2) {
    form.ColorDialog1->SetColor(static_cast<corview::Colour>(std::strtoul(argv[i], nullptr, 10)));
    form.Edit1->SetText(argv[i + 1]);
    form.Button2->click();
    if (!corview::Drawn) {
      std::fprintf(stderr, "show_pair: %s was not drawn\n", argv[i + 1]);
      return 1;
    }
  }
  QCoreApplication::processEvents();
  std::printf("ready\n");
  std::fflush(stdout);
  return application.exec();
}
