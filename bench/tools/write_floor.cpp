// The floor for saving: writes BYTES bytes to a new file in 1 MiB blocks, then fsyncs and
// closes it, which is what any save that guarantees its data must do at the least.
//
//   write_floor BYTES OUT
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::uint64_t left = std::strtoull(argv[1], nullptr, 10);
  const int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 1;
  std::vector<char> block(std::size_t{1} << 20, '7');
  while (left > 0) {
    const std::size_t n = left < block.size() ? static_cast<std::size_t>(left) : block.size();
    if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) return 1;
    left -= n;
  }
  if (fsync(fd) != 0 || close(fd) != 0) return 1;
  return 0;
}
