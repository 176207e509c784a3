#pragma once

#include <QObject>
#include <QTest>
#include <cstddef>
#include <string>
#include <vector>

#include "core/Cp1252.h"

// Failures show the program's Windows-1252 texts readably.
namespace QTest {
template <>
inline char* toString(const std::string& text) {
  return qstrdup(("\"" + corview::Cp1252ToUtf8(text) + "\"").c_str());
}
}  // namespace QTest

namespace corview {

QObject* MakePlatformTests();
QObject* MakeStartupTests();
QObject* MakeZoomTests();
QObject* MakeSourceTests();
QObject* MakeSheetTests();
QObject* MakeNoiseTests();
QObject* MakeMessageBoxTests();
QObject* MakeLayoutTests();

inline std::vector<QObject*> AllTests() {
  return {MakePlatformTests(), MakeStartupTests(), MakeZoomTests(),       MakeSourceTests(),
          MakeSheetTests(),    MakeNoiseTests(),   MakeMessageBoxTests(), MakeLayoutTests()};
}

// A table of cases as QTest data: one row per case, named by the case's `name`, carrying its
// index; the test picks the case with QFETCH(int, row).
template <class Case, std::size_t N>
void AddRows(const Case (&cases)[N]) {
  QTest::addColumn<int>("row");
  for (std::size_t i = 0; i < N; ++i) QTest::newRow(cases[i].name) << static_cast<int>(i);
}

}  // namespace corview
