// The progress line: never when stderr is no terminal, never in the first second, then one line
// rewritten in place and wiped at the end.

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "cordot/Progress.h"

namespace corview {
namespace {

TEST(Progress, OnlyOnATerminalAndOnlyAfterASecond) {
  std::ostringstream hidden;
  {
    Progress progress(hidden, false);
    progress.Update("comparing", 1, 2);
  }
  EXPECT_EQ(hidden.str(), "");

  std::ostringstream err;
  Progress progress(err, true);
  progress.Update("reading A", 0, 1);
  EXPECT_EQ(err.str(), "");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  progress.Update("comparing", 1, 4);
  EXPECT_EQ(err.str(), "\rcordot: comparing 25 %");
  progress.Clear();
  EXPECT_EQ(err.str(), "\rcordot: comparing 25 %\r" + std::string(22, ' ') + "\r");
}

}  // namespace
}  // namespace corview
