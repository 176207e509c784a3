// The floor for cordot: reads both sequence files in 1 MiB blocks, then writes BYTES bytes (the
// size of the coordinate file cordot made of them) to a new file as bench/tools/FloorWrite.h
// says. No program that reads the sequences and saves the plot safely can do less.
//
//   cordot_floor A.fa B.fa BYTES OUT
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/tools/FloorWrite.h"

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
  if (!WriteFloorFile(argv[4], std::strtoull(argv[3], nullptr, 10))) return 1;
  return sum == 0xFFFFFFFFFFFFFFFFu ? 3 : 0;
}
