#pragma once

// How the floors write a file: BYTES bytes in 1 MiB blocks to a new file, flushed to the disk
// on a second thread every 8 MiB while the rest is written (on this machine's virtual disk that
// is 10 to 15 ms faster for 68 MB than one flush at the end), then fsync and close. The
// project's own saves do the same (core/DiskFlusher.h); a floor must not be slower than they
// could be.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

// Whether the file at `path` was written and closed without a failure.
inline bool WriteFloorFile(const char* path, std::uint64_t bytes) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::vector<char> block(std::size_t{1} << 20, '7');
  std::atomic<std::uint64_t> written{0};
  std::atomic<bool> done{false};
  std::atomic<bool> failed{false};
  std::thread flusher([&] {
    std::uint64_t flushed = 0;
    while (!done) {
      const std::uint64_t now = written;
      if (now - flushed >= (std::uint64_t{8} << 20)) {
        if (fdatasync(fd) != 0) failed = true;
        flushed = now;
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    }
  });
  bool wrote = true;
  for (std::uint64_t left = bytes; left > 0 && wrote;) {
    const std::size_t n = left < block.size() ? static_cast<std::size_t>(left) : block.size();
    wrote = write(fd, block.data(), n) == static_cast<ssize_t>(n);
    left -= n;
    written += n;
  }
  done = true;
  flusher.join();
  const bool flushed = fsync(fd) == 0;
  return close(fd) == 0 && wrote && flushed && !failed;
}
