// The floor for drawing: reads a coordinate file in large blocks and parses plain "x,y" lines
// into a 24-bit pixel buffer as tightly as it can, with none of the format's rules (no hex,
// no blanks, no signs, no error messages). Allocates the buffer as the sheet does (huge pages,
// white), so the two differ only in the work per point.
//
//   draw_floor IN.cor
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char* Number(const char* p, std::int64_t& value) {
  value = 0;
  while (*p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::vector<char> buffer(kBlock + 1);
  std::size_t filled = 0;
  std::int64_t width = -1, height = -1;
  std::uint8_t* pixels = nullptr;
  std::uint64_t sum = 0;
  for (;;) {
    const ssize_t got = read(fd, buffer.data() + filled, kBlock - filled);
    if (got < 0) return 1;
    filled += static_cast<std::size_t>(got);
    buffer[filled] = '\0';
    const char* p = buffer.data();
    const char* end = p + filled;
    for (;;) {
      const char* nl =
          static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (nl == nullptr && got != 0) break;
      if (nl == nullptr) nl = end;
      std::int64_t x = 0, y = 0;
      const char* q = Number(p, x);
      if (width < 0) {
        width = x;
      } else if (height < 0) {
        height = x;
        const std::size_t bytes = static_cast<std::size_t>(width * height * 3);
        pixels = static_cast<std::uint8_t*>(
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (pixels == MAP_FAILED) return 1;
        madvise(pixels, bytes, MADV_HUGEPAGE);
        std::memset(pixels, 0xFF, bytes);
      } else if (*q == ',') {
        Number(q + 1, y);
        if (x >= 1 && x <= width && y >= 1 && y <= height) {
          std::uint8_t* px = pixels + ((height - y) * width + (x - 1)) * 3;
          px[0] = 0;
          px[1] = 0;
          px[2] = 0xFF;
        }
      }
      if (nl == end) break;
      p = nl + 1;
    }
    if (got == 0) break;
    filled = static_cast<std::size_t>(end - p);
    std::memmove(buffer.data(), p, filled);
  }
  close(fd);
  // Keep the buffer alive to the end so the work cannot be optimised away.
  if (pixels != nullptr) sum = pixels[0];
  std::printf("%llu\n", static_cast<unsigned long long>(sum));
  return 0;
}
