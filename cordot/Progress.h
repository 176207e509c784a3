#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace corview {

// One line on the terminal that says how far a long run has come: shown only when `shown`
// (stderr is a terminal) and only once the run has taken a second, then at most a few times a
// second, and wiped when the run ends.
class Progress {
 public:
  Progress(std::ostream& err, bool shown);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // `what` has come to `done` of `total`.
  void Update(const char* what, std::uint64_t done, std::uint64_t total);
  // Wipes the line, if one is shown.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;

  std::ostream& err_;
  bool shown_;
  Clock::time_point start_;
  Clock::time_point next_;
  std::size_t width_ = 0;  // of the line on the terminal
};

// Whether standard error is a terminal.
bool StderrIsTerminal();

}  // namespace corview
