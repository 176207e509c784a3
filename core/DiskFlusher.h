#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace corview {

// Puts a file's data on the disk on a thread of its own while more is still being written, so
// that the final flush of a large save, which the save must wait for, finds little left to do.
//
// Starting the writes alone (os::StartWriteback) is not enough on every machine: a virtual
// disk may take them into its host's memory at once and still make the final flush wait for
// all of them to reach the real disk. Only a flush makes that happen early.
//
// A flush that fails here is remembered and returned by Stop: the kernel may report a failed
// write to one flush only, and the final flush might then report none.
class DiskFlusher {
 public:
  // A flush every few MiB: the disk then works while the rest is made, and each flush has
  // enough to be worth its fixed cost.
  static constexpr std::uint64_t kFlushBytes = std::uint64_t{8} << 20;

  // Starts the thread for the open file `fd`; throws std::system_error when there is none.
  explicit DiskFlusher(int fd);
  ~DiskFlusher();
  DiskFlusher(const DiskFlusher&) = delete;
  DiskFlusher& operator=(const DiskFlusher&) = delete;

  // `written` bytes are in the file now; a flush follows when enough have come since the last.
  void Wrote(std::uint64_t written);
  // Waits for the flushes asked for and ends the thread. Returns the errno of the first flush
  // that failed, or 0. Once is enough.
  int Stop();

 private:
  void Run();

  int fd_;
  std::uint64_t asked_ = 0;  // the bytes written when a flush was last asked for
  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint64_t wanted_ = 0;  // guarded: bytes to put on the disk
  std::uint64_t done_ = 0;    // guarded: bytes the last flush began with
  bool stopping_ = false;     // guarded
  int failure_ = 0;           // guarded
  std::thread thread_;
};

}  // namespace corview
