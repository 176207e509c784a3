#include "core/AtomicFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace corview {
namespace {

constexpr int kMaxLinkHops = 40;
// Written data is sent on its way to the disk in pieces of this size while the rest is still
// being made, so that the final flush finds little left to wait for.
constexpr std::uint64_t kWritebackBytes = std::uint64_t{8} << 20;
constexpr int kMaxTempAttempts = 100;
// Leaves room in a name of NAME_MAX bytes for the temporary file's prefix and suffix.
constexpr std::size_t kMaxTempBaseBytes = 200;

std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::string::size_type slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the target while it is a symbolic link. Returns 0 and the path with `exists` and
// `st` describing it, or an errno.
int ResolveLinks(const std::string& target, std::string& path, bool& exists, struct stat& st) {
  path = target;
  for (int hops = 0;; ++hops) {
    if (lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      exists = false;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      return 0;
    }
    if (hops == kMaxLinkHops) return ELOOP;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    const ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    link.resize(static_cast<std::size_t>(n));
    path = link.starts_with('/') ? link : FolderOf(path) + "/" + link;
  }
}

std::string TempName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const unsigned long long salt = static_cast<unsigned long long>(now.tv_nsec) ^
                                  (static_cast<unsigned long long>(getpid()) << 32) ^
                                  (static_cast<unsigned long long>(counter.fetch_add(1)) << 20);
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", salt & 0xFFFFFFFFFFFFull);
  std::string base = BaseOf(path);
  if (base.size() > kMaxTempBaseBytes) base.resize(kMaxTempBaseBytes);
  return FolderOf(path) + "/." + base + suffix;
}

}  // namespace

AtomicFile::AtomicFile(const std::string& target, Raise raise) : target_(target), raise_(raise) {
  bool exists = false;
  struct stat st {};
  if (const int failure = ResolveLinks(target, path_, exists, st); failure != 0) {
    Fail(raise_.create, failure);
  }
  if (exists && S_ISDIR(st.st_mode)) Fail(raise_.create, EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    // Non-blocking only for the open, so that a pipe without a reader fails instead of hanging.
    fd_ = open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) Fail(raise_.create, errno);
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) Fail(raise_.create, errno);
    return;
  }
  if (exists) {
    // Replacing a file we could not write would get round its protection.
    const int probe = open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (probe < 0) Fail(raise_.create, errno);
    ::close(probe);
  }
  for (int attempt = 0; fd_ < 0; ++attempt) {
    std::string temp = TempName(path_);
    fd_ = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd_ >= 0) {
      temp_path_ = std::move(temp);
    } else if (errno != EEXIST || attempt == kMaxTempAttempts) {
      Fail(raise_.create, errno);
    }
  }
  if (exists) {
    // The owner only where we may change it (as root); the mode after it, as chown clears
    // set-id bits.
    if (st.st_uid != geteuid() || st.st_gid != getegid()) {
      [[maybe_unused]] const int ignored = fchown(fd_, st.st_uid, st.st_gid);
    }
    if (fchmod(fd_, st.st_mode & 07777) != 0) Fail(raise_.create, errno);
  }
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)),
      path_(std::move(other.path_)),
      temp_path_(std::move(other.temp_path_)),
      raise_(other.raise_),
      fd_(std::exchange(other.fd_, -1)),
      written_(other.written_),
      on_the_way_(other.on_the_way_),
      finished_(other.finished_),
      committed_(other.committed_) {
  other.temp_path_.clear();
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_path_.empty() && !committed_) unlink(temp_path_.c_str());
}

void AtomicFile::Fail(RaiseFn raise, int errno_value) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
  temp_path_.clear();
  raise(errno_value, target_);
  std::abort();  // a RaiseFn must throw
}

void AtomicFile::Write(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(raise_.write, errno);
    }
    if (n == 0) Fail(raise_.write, EIO);
    Wrote(static_cast<std::size_t>(n));
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

void AtomicFile::Write(std::span<iovec> parts) {
  while (!parts.empty()) {
    const int count = static_cast<int>(std::min<std::size_t>(parts.size(), IOV_MAX));
    ssize_t n = ::writev(fd_, parts.data(), count);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(raise_.write, errno);
    }
    if (n == 0) Fail(raise_.write, EIO);
    Wrote(static_cast<std::size_t>(n));
    // Skip what was written, which may end inside a part.
    while (!parts.empty() && static_cast<std::size_t>(n) >= parts.front().iov_len) {
      n -= static_cast<ssize_t>(parts.front().iov_len);
      parts = parts.subspan(1);
    }
    if (n > 0) {
      parts.front().iov_base = static_cast<char*>(parts.front().iov_base) + n;
      parts.front().iov_len -= static_cast<std::size_t>(n);
    }
  }
}

void AtomicFile::Wrote(std::size_t bytes) {
  written_ += bytes;
  // Only a start: its failures, if any, are the final flush's to report. A device or pipe has
  // no disk behind it.
  if (!temp_path_.empty() && written_ - on_the_way_ >= kWritebackBytes) {
    sync_file_range(fd_, static_cast<off_t>(on_the_way_),
                    static_cast<off_t>(written_ - on_the_way_), SYNC_FILE_RANGE_WRITE);
    on_the_way_ = written_;
  }
}

void AtomicFile::Finish() {
  if (finished_) return;
  // A device or pipe has no disk to flush to.
  if (!temp_path_.empty() && fsync(fd_) != 0) Fail(raise_.write, errno);
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) Fail(raise_.write, errno);
  finished_ = true;
}

void AtomicFile::Commit() {
  Finish();
  if (committed_) return;
  if (!temp_path_.empty()) {
    if (rename(temp_path_.c_str(), path_.c_str()) != 0) Fail(raise_.write, errno);
    // The rename itself is safe on disk once the folder is; a failure here loses nothing.
    const int folder = open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      fsync(folder);
      ::close(folder);
    }
  }
  committed_ = true;
}

}  // namespace corview
