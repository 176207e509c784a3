#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/Os.h"

namespace corview {

using os::ByteRange;
class DiskFlusher;

// Writes a file so that a failed save never costs the file it was to replace: the data goes
// to a temporary file in the target's folder, which is flushed to disk, closed and only then
// renamed over the target. Until Commit, the target is untouched; an AtomicFile destroyed
// without Commit removes its temporary file, and so do SIGINT, SIGTERM and SIGHUP.
//
//   - A target that is a symbolic link stays one: the file it points to is replaced. A link
//     is followed only where the kernel's own open would follow it (fs.protected_symlinks: in
//     a sticky folder that everyone may write, only a link owned by the folder's owner or by
//     us); any other is refused as access denied.
//   - A replaced file keeps its permissions, its access ACL and its user.* attributes, and
//     its owner and group where we may set them; a new file gets 0666 less the umask.
//   - A descriptor name ("-" for standard output, /dev/stdin, /dev/stdout, /dev/stderr,
//     /dev/fd/N, /proc/self/fd/N) is written through the descriptor the process holds: never
//     reopened, resolved or replaced.
//   - A target that exists and is no regular file (a device such as /dev/full, a pipe) is
//     opened and written directly: it cannot be replaced by a rename.
//   - A folder as target, or a file we may not write, is refused when the file is opened.
//
// How a failure is reported is the caller's: `create` for the opening, `write` for every
// later step; both get the errno, the target's name as given and the path the failure is
// about (the target with its links followed), and must throw.
class AtomicFile {
 public:
  using RaiseFn = void (*)(int errno_value, const std::string& target, const std::string& path);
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
  void Write(std::span<ByteRange> parts);
  // Everything written is on the disk and the file closed. Once is enough.
  void Finish();
  // Finish, then put the file in the target's place.
  void Commit();

  // The descriptor a descriptor name stands for, or -1 for any other name.
  static int DescriptorOf(const std::string& name);
  // Whether two names lead to the same file: the same device and inode where the files exist,
  // else the same resolved folder and name (links followed).
  static bool SameFile(const std::string& a, const std::string& b);

 private:
  [[noreturn]] void Fail(RaiseFn raise, int errno_value);
  // Counts what was written and, once the file is large, has it flushed to the disk on the way.
  void Wrote(std::size_t bytes);
  // Ends the flushes on the way; `failure`: theirs, or 0.
  int StopFlusher();

  std::string target_;     // the name as given, for messages
  std::string path_;       // the file that is written, symbolic links followed
  std::string temp_path_;  // empty when the target is written directly
  int temp_slot_ = -1;     // where the signal handlers know the temporary file
  Raise raise_;
  int fd_ = -1;
  std::uint64_t written_ = 0;             // bytes written so far
  std::uint64_t on_the_way_ = 0;          // of which the disk write has been started
  std::unique_ptr<DiskFlusher> flusher_;  // from the first few MiB on, when a thread can be had
  bool finished_ = false;
  bool committed_ = false;
};

}  // namespace corview
