/*
 * Redraws one status line in place: Update overwrites the previous text after a carriage return,
 * and width_ tells Clear how many columns to blank.
 */
#include "cordot/Progress.h"

#include <unistd.h>

namespace corview {

Progress::Progress(std::ostream& err, bool shown)
    : err_(err), shown_(shown), start_(Clock::now()), next_(start_ + std::chrono::seconds(1)) {}

Progress::~Progress() { Clear(); }

void Progress::Update(const char* what, std::uint64_t done, std::uint64_t total) {
  if (!shown_) return;
  const Clock::time_point now = Clock::now();
  if (now < next_) return;
  next_ = now + std::chrono::milliseconds(250);
  // An empty task counts as complete, which also avoids dividing by zero; 1 of 3 gives 33.
  const std::uint64_t percent = total == 0 ? 100 : done * 100 / total;
  std::string line = std::string("cordot: ") + what + " " + std::to_string(percent) + " %";
  const std::size_t width = line.size();
  // Spaces cover what a longer previous line left behind.
  if (line.size() < width_) line.append(width_ - line.size(), ' ');
  width_ = width;
  err_ << '\r' << line << std::flush;
}

void Progress::Clear() {
  if (width_ == 0) return;
  err_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
  width_ = 0;
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace corview
