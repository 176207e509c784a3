/*
 * The writing thread raises wanted_ and the flushing thread brings done_ up to it, both under
 * mutex_; the flush itself runs unlocked, so Wrote need not wait for the disk.
 */
#include "core/DiskFlusher.h"

#include "core/Os.h"

namespace corview {

DiskFlusher::DiskFlusher(int fd) : fd_(fd) {
  thread_ = std::thread([this] { Run(); });
}

DiskFlusher::~DiskFlusher() { Stop(); }

void DiskFlusher::Wrote(std::uint64_t written) {
  if (written - asked_ < kFlushBytes) return;
  asked_ = written;
  {
    const std::lock_guard lock(mutex_);
    wanted_ = written;
  }
  wake_.notify_one();
}

int DiskFlusher::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  // The destructor calls Stop again, when the thread is already joined.
  if (thread_.joinable()) thread_.join();
  const std::lock_guard lock(mutex_);
  return failure_;
}

void DiskFlusher::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || wanted_ > done_; });
    if (wanted_ == done_) return;  // stopping, with nothing left that was asked for
    // Set before unlocking, so that bytes reported during the flush cause another one.
    done_ = wanted_;
    lock.unlock();
    const int failure = os::FlushData(fd_);
    lock.lock();
    if (failure != 0 && failure_ == 0) failure_ = failure;
  }
}

}  // namespace corview
