// The floor for drawing: the fastest way we know to put a coordinate file's points on a 24-bit
// sheet, with none of the format's rules (no hex, no blanks, no signs, no CR rules, no error
// messages, no Ctrl-Z). It reads the file in 1 MiB blocks, parses plain "x,y" lines a block of
// 1024 points at a time into pixel addresses, then plots them in file order with the pixel
// fetched 16 points ahead, adding colours where a pixel holds a point as the draw does. That
// is the block prefetching that made parse-and-plot 1.6 to 2 times faster than plotting each
// point as it is parsed; a plain loop without it is slower. The buffer is allocated as the
// sheet allocates its own (huge pages, white), so the two differ only in the work per point.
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

constexpr std::size_t kBlockPoints = 1024;
constexpr std::size_t kFetchAhead = 16;
constexpr std::uint32_t kRed = 255;

const char* Number(const char* p, std::int64_t& value) {
  value = 0;
  while (static_cast<unsigned char>(*p - '0') <= 9) value = value * 10 + (*p++ - '0');
  return p;
}

void PlotOne(std::uint8_t* p) {
  const bool white = (p[0] & p[1] & p[2]) == 0xFF;
  const std::uint32_t old =
      std::uint32_t{p[2]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[0]} << 16;
  const std::uint32_t value = white ? kRed : old + kRed;
  p[0] = static_cast<std::uint8_t>(value >> 16);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value);
}

void Plot(std::uint8_t* const* pixels, std::size_t count) {
  for (std::size_t i = 0; i < count && i < kFetchAhead; ++i) __builtin_prefetch(pixels[i], 1);
  std::size_t i = 0;
  for (; i + kFetchAhead < count; ++i) {
    __builtin_prefetch(pixels[i + kFetchAhead], 1);
    PlotOne(pixels[i]);
  }
  for (; i < count; ++i) PlotOne(pixels[i]);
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
  std::uint8_t* block[kBlockPoints];
  std::size_t count = 0;
  bool eof = false;
  while (!eof) {
    const ssize_t got = read(fd, buffer.data() + filled, kBlock - filled);
    if (got < 0) return 1;
    eof = got == 0;
    filled += static_cast<std::size_t>(got);
    buffer[filled] = '\0';  // stops the last number of the file
    const char* p = buffer.data();
    const char* end = p + filled;
    // A line is taken when its LF is in the buffer (or at the end of the file); 24 bytes hold
    // every line of the benchmark's files, so no search for the LF is needed before that.
    while (p < end) {
      if (!eof && end - p < 24 &&
          std::memchr(p, '\n', static_cast<std::size_t>(end - p)) == nullptr) {
        break;
      }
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
        q = Number(q + 1, y);
        if (x >= 1 && x <= width && y >= 1 && y <= height) {
          block[count++] = pixels + ((height - y) * width + (x - 1)) * 3;
          if (count == kBlockPoints) {
            Plot(block, count);
            count = 0;
          }
        }
      }
      while (q < end && *q != '\n') ++q;
      p = q + 1;
    }
    if (p > end) p = end;
    filled = static_cast<std::size_t>(end - p);
    std::memmove(buffer.data(), p, filled);
  }
  Plot(block, count);
  close(fd);
  // Keep the buffer alive to the end so the work cannot be optimised away.
  std::printf("%u\n", pixels != nullptr ? unsigned{pixels[0]} : 0u);
  return 0;
}
