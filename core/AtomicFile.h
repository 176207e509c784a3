#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace corview {

// Writes a file so that a failed save never costs the file it was to replace: the data goes
// to a temporary file in the target's folder, which is flushed to disk, closed and only then
// renamed over the target. Until Commit, the target is untouched; an AtomicFile destroyed
// without Commit removes its temporary file.
//
//   - A target that is a symbolic link stays one: the file it points to is replaced.
//   - A replaced file keeps its permissions (and, where we may, its owner); a new file gets
//     0666 less the umask, as any file we create.
//   - A target that exists and is no regular file (a device such as /dev/full, a pipe) is
//     opened and written directly: it cannot be replaced by a rename.
//   - A folder as target, or a file we may not write, is refused when the file is opened.
//
// How a failure is reported is the caller's: `create` for the opening, `write` for every
// later step; both get the errno and the target's name, and must throw.
class AtomicFile {
 public:
  using RaiseFn = void (*)(int errno_value, const std::string& target);
  struct Raise {
    RaiseFn create;
    RaiseFn write;
  };

  AtomicFile(const std::string& target, Raise raise);
  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  void Write(const void* data, std::size_t size);
  // Writes the parts in order; `parts` is used up on the way.
  void Write(std::span<iovec> parts);
  // Everything written is on the disk and the file closed. Once is enough.
  void Finish();
  // Finish, then put the file in the target's place.
  void Commit();

 private:
  [[noreturn]] void Fail(RaiseFn raise, int errno_value);
  // Counts what was written and starts its way to the disk every few MiB.
  void Wrote(std::size_t bytes);

  std::string target_;     // the name as given, for messages
  std::string path_;       // the file that is written, symbolic links followed
  std::string temp_path_;  // empty when the target is written directly
  Raise raise_;
  int fd_ = -1;
  std::uint64_t written_ = 0;     // bytes written so far
  std::uint64_t on_the_way_ = 0;  // of which the disk write has been started
  bool finished_ = false;
  bool committed_ = false;
};

}  // namespace corview
