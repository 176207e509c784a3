// The floor for cordot: reads both sequence files in 1 MiB blocks, then writes BYTES bytes (the
// size of the coordinate file cordot made of them) to a new file in 1 MiB blocks, fsyncs and
// closes it. No program that reads the sequences and saves the plot safely can do less.
//
// The data is flushed to the disk on a second thread every 8 MiB while the rest is written, as
// cordot's own saves do: on this machine's virtual disk that makes the floor 10 to 15 ms faster
// than one flush at the end, so the floor does it too.
//
//   cordot_floor A.fa B.fa BYTES OUT
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  std::vector<char> block(std::size_t{1} << 20, '7');
  std::uint64_t sum = 0;  // so that the reads cannot be left out
  for (int i = 1; i <= 2; ++i) {
    const int fd = open(argv[i], O_RDONLY);
    if (fd < 0) return 1;
    for (ssize_t n; (n = read(fd, block.data(), block.size())) > 0;)
      sum += static_cast<unsigned char>(block[0]);
    close(fd);
  }
  std::uint64_t left = std::strtoull(argv[3], nullptr, 10);
  const int fd = open(argv[4], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 1;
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
  while (left > 0) {
    const std::size_t n = left < block.size() ? static_cast<std::size_t>(left) : block.size();
    if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) return 1;
    left -= n;
    written += n;
  }
  done = true;
  flusher.join();
  if (failed || fsync(fd) != 0 || close(fd) != 0) return 1;
  return sum == 0xFFFFFFFFFFFFFFFFu ? 3 : 0;
}
