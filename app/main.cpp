/*
 * Creates the application before the form, as Qt widgets need, then runs the event loop.
 */
#include "app/Unit1.h"
#include "widgets/Application.h"

int main(int argc, char** argv) {
  corview::Application application(argc, argv);
  corview::TForm1 form;
  form.show();
  return application.exec();
}
