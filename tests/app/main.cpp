/*
 * Runs the test objects in turn, on Qt's offscreen platform unless the environment names another,
 * and exits with 1 on failures.
 */
#include <QTest>

#include "AppTests.h"
#include "widgets/Application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  corview::Application application(argc, argv);
  int failed = 0;
  for (QObject* test : corview::AllTests()) {
    failed += QTest::qExec(test, argc, argv);
    delete test;
  }
  return failed == 0 ? 0 : 1;
}
