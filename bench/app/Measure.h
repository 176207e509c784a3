/*
 * Gives the benchmarks their memory figures, wall-clock times and medians.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace corview::bench {

// A figure of this process from /proc/self/status in KiB ("VmRSS", "VmHWM"); 0 if not there.
inline std::int64_t StatusKiB(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The colon is part of the match, so a longer name that starts with `name` is not taken; stoll
    // then skips the blanks and stops before the unit.
    if (line.compare(0, name.size() + 1, name + ":") == 0)
      return std::stoll(line.substr(name.size() + 1));
  }
  return 0;
}

inline double MiB(std::int64_t kib) { return static_cast<double>(kib) / 1024.0; }

// Milliseconds that `run` takes.
template <class Run>
double Millis(Run&& run) {
  // steady_clock never runs backwards, even when the system time is set.
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Takes a copy, so sorting leaves the caller's order alone. For 1, 2, 4, 10 it gives 3, the mean
// of the middle two.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace corview::bench
