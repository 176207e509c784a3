#pragma once

// What the fuzz targets share: a file to hand the readers and writers, a sheet decoded from
// the fuzzer's bytes, and a check that nothing leaks a file descriptor.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "core/Colour.h"
#include "core/Sheet.h"

namespace corview::fuzz {

// A file of this process on a memory file system where there is one, so that every run
// writes and reads it without touching a disk. It is removed when the process ends normally,
// as a fuzzing run and a replay of the seeds do: each process names its own, and they would
// pile up.
class ScratchFile {
 public:
  explicit ScratchFile(const char* name)
      : path_(std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/corview-fuzz-" +
              name + "-" + std::to_string(getpid())) {}
  ~ScratchFile() { unlink(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

inline void WriteWhole(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) std::abort();
}

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lowest free file descriptor: the same before and after a call that closes what it opens.
inline int LowestFreeDescriptor() {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  close(fd);
  return fd;
}

// Takes bytes off the front of the fuzzer's input; 0 once it is used up.
class ByteSource {
 public:
  ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Next() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  bool Empty() const { return size_ == 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// A few colours, white among them; sums of equal colours stay within the set rarely, which is
// what makes runs of one value meet runs of another.
inline constexpr Colour kPalette[4] = {kWhite, kRed, 0x000000, 0x555555};

// A sheet of 1 .. max_width by 1 .. max_height pixels. Dense: every following byte colours the
// next four pixels (two bits each, an index into kPalette), row by row. Sparse: every three
// bytes set one pixel (column, row, colour); a colour byte of 255 takes the next three bytes as
// a raw value instead.
inline Sheet DecodeSheet(ByteSource& in, std::int32_t max_width, std::int32_t max_height) {
  const std::int32_t width = 1 + in.Next() % max_width;
  const std::int32_t height = 1 + in.Next() % max_height;
  const bool dense = (in.Next() & 1) != 0;
  Sheet sheet;
  sheet.SetSize(width, height);
  if (dense) {
    std::int64_t pixel = 0;
    const std::int64_t pixels = std::int64_t{width} * height;
    while (!in.Empty() && pixel < pixels) {
      const std::uint8_t bits = in.Next();
      for (int i = 0; i < 4 && pixel < pixels; ++i, ++pixel) {
        sheet.SetPixel(static_cast<std::int32_t>(pixel % width),
                       static_cast<std::int32_t>(pixel / width), kPalette[(bits >> (2 * i)) & 3]);
      }
    }
  } else {
    while (!in.Empty()) {
      const std::int32_t column = in.Next() % width;
      const std::int32_t row = in.Next() % height;
      const std::uint8_t pick = in.Next();
      Colour colour = kPalette[pick & 3];
      if (pick == 255) colour = in.Next() | in.Next() << 8 | in.Next() << 16;
      sheet.SetPixel(column, row, colour);
    }
  }
  return sheet;
}

}  // namespace corview::fuzz
