// The floor for saving: writes BYTES bytes to a new file as bench/tools/FloorWrite.h says, which
// is what any save that guarantees its data must do at the least.
//
//   write_floor BYTES OUT
#include <cstdlib>

#include "bench/tools/FloorWrite.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  return WriteFloorFile(argv[2], std::strtoull(argv[1], nullptr, 10)) ? 0 : 1;
}
