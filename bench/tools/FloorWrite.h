#pragma once

// How the floors write a file: BYTES bytes in 1 MiB blocks to a new file, flushed to the disk
// on a second thread every few MiB while the rest is written (on this machine's virtual disk
// that is 10 to 15 ms faster for 68 MB than one flush at the end), then fsync and close. It
// uses the flusher of the project's own saves (core/DiskFlusher.h): a floor must not be slower
// than they could be.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>
#include <vector>

#include "core/DiskFlusher.h"

// Whether the file at `path` was written and closed without a failure.
inline bool WriteFloorFile(const char* path, std::uint64_t bytes) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const std::vector<char> block(std::size_t{1} << 20, '7');
  bool wrote = true;
  try {
    corview::DiskFlusher flusher(fd);
    std::uint64_t written = 0;
    while (written < bytes && wrote) {
      const std::uint64_t left = bytes - written;
      const std::size_t n = left < block.size() ? static_cast<std::size_t>(left) : block.size();
      wrote = write(fd, block.data(), n) == static_cast<ssize_t>(n);
      written += n;
      flusher.Wrote(written);
    }
    wrote = flusher.Stop() == 0 && wrote;
  } catch (const std::system_error&) {
    wrote = false;  // no second thread: no floor to measure
  }
  const bool flushed = fsync(fd) == 0;
  return close(fd) == 0 && wrote && flushed;
}
