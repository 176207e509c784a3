#pragma once

#include <QApplication>
#include <QCursor>

namespace corview {

// The wait cursor for as long as it lives. Long commands (a draw, the noise filter) run to
// their end without returning to the message loop, so the window cannot react meanwhile; the
// cursor at least says it is busy.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace corview
