#include "core/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "core/DiskFlusher.h"

namespace corview {
namespace {

constexpr int kMaxLinkHops = 40;
// From a file's first few MiB on, its data is flushed to the disk while the rest is still being
// made, so that the final flush finds little left to wait for (core/DiskFlusher.h); where no
// thread can be had, the disk writes are at least started, in pieces of the same size.
constexpr std::uint64_t kWritebackBytes = DiskFlusher::kFlushBytes;
constexpr int kMaxTempAttempts = 100;
// Leaves room in a name of NAME_MAX bytes for the temporary file's prefix and suffix.
constexpr std::size_t kMaxTempBaseBytes = 200;
// Sticky and writable by others: a folder shared by users, where links are followed only as
// the kernel follows them.
constexpr std::uint32_t kStickyShared = 01002;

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

// The kernel's rule for following a link (fs.protected_symlinks), applied whether or not the
// kernel applies it itself: we resolve links by hand, where the kernel never sees them.
int MayFollow(const std::string& link, const os::FileStatus& link_status) {
  os::FileStatus folder;
  if (const int failure = os::StatusOf(FolderOf(link), folder); failure != 0) return failure;
  if ((folder.mode & kStickyShared) != kStickyShared) return 0;
  if (link_status.owner == folder.owner || link_status.owner == os::EffectiveUser()) return 0;
  return EACCES;
}

// Follows the target while it is a symbolic link. Returns 0 and the path with `exists` and
// `status` describing it, or an errno.
int ResolveLinks(const std::string& target, std::string& path, bool& exists,
                 os::FileStatus& status) {
  path = target;
  for (int hops = 0;; ++hops) {
    if (const int failure = os::LinkStatusOf(path, status); failure != 0) {
      if (failure != ENOENT) return failure;
      exists = false;
      return 0;
    }
    if (status.kind != os::FileKind::kLink) {
      exists = true;
      return 0;
    }
    if (hops == kMaxLinkHops) return ELOOP;
    if (const int failure = MayFollow(path, status); failure != 0) return failure;
    std::string link;
    if (const int failure = os::ReadLink(path, link); failure != 0) return failure;
    path = link.starts_with('/') ? link : FolderOf(path) + "/" + link;
  }
}

// The temporary file's name: "." + the target's name + "." + 12 hex digits + ".tmp".
std::string TempName(const std::string& path) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                static_cast<unsigned long long>(os::UniqueNumber() & 0xFFFFFFFFFFFFull));
  std::string base = BaseOf(path);
  if (base.size() > kMaxTempBaseBytes) base.resize(kMaxTempBaseBytes);
  return FolderOf(path) + "/." + base + suffix;
}

}  // namespace

int AtomicFile::DescriptorOf(const std::string& name) {
  if (name == "-" || name == "/dev/stdout") return 1;
  if (name == "/dev/stdin") return 0;
  if (name == "/dev/stderr") return 2;
  for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!name.starts_with(prefix) || name.size() == prefix.size()) continue;
    const std::string_view digits = std::string_view(name).substr(prefix.size());
    if (digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return -1;
    }
    return std::atoi(std::string(digits).c_str());
  }
  return -1;
}

bool AtomicFile::SameFile(const std::string& a, const std::string& b) {
  struct Identity {
    bool exists = false;
    os::FileStatus status;
    std::string resolved;
  };
  const auto identify = [](const std::string& name) {
    Identity id;
    const int held = DescriptorOf(name);
    if (held >= 0) {
      id.exists = os::StatusOf("/proc/self/fd/" + std::to_string(held), id.status) == 0;
      id.resolved = "fd " + std::to_string(held);
      return id;
    }
    if (os::StatusOf(name, id.status) == 0) {
      id.exists = true;
      return id;
    }
    std::string path;
    bool exists = false;
    os::FileStatus ignored;
    if (ResolveLinks(name, path, exists, ignored) != 0) path = name;
    std::string folder;
    if (os::ResolvedPath(FolderOf(path), folder) != 0) folder = FolderOf(path);
    id.resolved = folder + "/" + BaseOf(path);
    return id;
  };
  const Identity first = identify(a), second = identify(b);
  if (first.exists && second.exists) {
    return first.status.device == second.status.device && first.status.inode == second.status.inode;
  }
  if (first.exists || second.exists) return false;
  return first.resolved == second.resolved;
}

AtomicFile::AtomicFile(const std::string& target, Raise raise)
    : target_(target), path_(target), raise_(raise) {
  if (const int held = DescriptorOf(target); held >= 0) {
    // Written where the descriptor stands, so that what others wrote before and after stays.
    if (const int failure = os::Duplicate(held, fd_); failure != 0) Fail(raise_.create, failure);
    return;
  }
  bool exists = false;
  os::FileStatus status;
  if (const int failure = ResolveLinks(target, path_, exists, status); failure != 0) {
    Fail(raise_.create, failure);
  }
  if (exists && status.kind == os::FileKind::kFolder) Fail(raise_.create, EISDIR);
  if (exists && status.kind != os::FileKind::kRegular) {
    if (const int failure = os::OpenExistingForWriting(path_, fd_); failure != 0) {
      Fail(raise_.create, failure);
    }
    return;
  }
  if (exists) {
    // Replacing a file we could not write would get round its protection.
    if (const int failure = os::CheckWritable(path_); failure != 0) Fail(raise_.create, failure);
  }
  for (int attempt = 0; fd_ < 0; ++attempt) {
    std::string temp = TempName(path_);
    if (const int failure = os::CreateTemporary(temp, exists, fd_, temp_slot_); failure == 0) {
      temp_path_ = std::move(temp);
    } else if (failure != EEXIST || attempt == kMaxTempAttempts) {
      Fail(raise_.create, failure);
    }
  }
  if (exists) {
    // Who may read the file stays as it was: mode, owner, ACL. Attributes users set stay too.
    if (const int failure = os::KeepOwnerAndMode(fd_, status); failure != 0) {
      Fail(raise_.create, failure);
    }
    if (const int failure = os::CopyAccessAttributes(path_, fd_); failure != 0) {
      Fail(raise_.create, failure);
    }
  }
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)),
      path_(std::move(other.path_)),
      temp_path_(std::move(other.temp_path_)),
      temp_slot_(std::exchange(other.temp_slot_, -1)),
      raise_(other.raise_),
      fd_(std::exchange(other.fd_, -1)),
      written_(other.written_),
      on_the_way_(other.on_the_way_),
      flusher_(std::move(other.flusher_)),
      finished_(other.finished_),
      committed_(other.committed_) {
  other.temp_path_.clear();
}

AtomicFile::~AtomicFile() {
  StopFlusher();
  if (fd_ >= 0) os::Close(fd_);
  if (!temp_path_.empty() && !committed_) os::Remove(temp_path_);
  os::UnregisterTemporary(temp_slot_);
}

void AtomicFile::Fail(RaiseFn raise, int errno_value) {
  StopFlusher();
  if (fd_ >= 0) os::Close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) os::Remove(temp_path_);
  temp_path_.clear();
  os::UnregisterTemporary(std::exchange(temp_slot_, -1));
  raise(errno_value, target_, path_);
  std::abort();  // a RaiseFn must throw
}

void AtomicFile::Write(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    std::size_t n = 0;
    if (const int failure = os::Write(fd_, p, size, n); failure != 0) Fail(raise_.write, failure);
    if (n == 0) Fail(raise_.write, EIO);
    Wrote(n);
    p += n;
    size -= n;
  }
}

void AtomicFile::Write(std::span<ByteRange> parts) {
  while (!parts.empty()) {
    std::size_t n = 0;
    if (const int failure = os::WriteGather(fd_, parts, n); failure != 0) {
      Fail(raise_.write, failure);
    }
    if (n == 0) Fail(raise_.write, EIO);
    Wrote(n);
    // Skip what was written, which may end inside a part.
    while (!parts.empty() && n >= parts.front().size) {
      n -= parts.front().size;
      parts = parts.subspan(1);
    }
    if (n > 0) {
      parts.front().data = static_cast<const char*>(parts.front().data) + n;
      parts.front().size -= n;
    }
  }
}

void AtomicFile::Wrote(std::size_t bytes) {
  written_ += bytes;
  // A device or pipe has no disk behind it.
  if (temp_path_.empty()) return;
  if (flusher_) {
    flusher_->Wrote(written_);
    return;
  }
  if (written_ - on_the_way_ < kWritebackBytes) return;
  if (on_the_way_ == 0) {  // the file has just grown large: a thread flushes it from now on
    try {
      flusher_ = std::make_unique<DiskFlusher>(fd_);
      flusher_->Wrote(written_);
      return;
    } catch (const std::system_error&) {
      // No thread to be had: the writes are only started, now and every few MiB.
    }
  }
  // Only a start: its failures, if any, are the final flush's to report.
  os::StartWriteback(fd_, on_the_way_, written_ - on_the_way_);
  on_the_way_ = written_;
}

int AtomicFile::StopFlusher() {
  if (!flusher_) return 0;
  const int failure = flusher_->Stop();
  flusher_.reset();
  return failure;
}

void AtomicFile::Finish() {
  if (finished_) return;
  if (const int failure = StopFlusher(); failure != 0) Fail(raise_.write, failure);
  // A device, a pipe or a descriptor we were handed has no disk of ours to flush to.
  if (!temp_path_.empty()) {
    if (const int failure = os::Flush(fd_); failure != 0) Fail(raise_.write, failure);
  }
  if (const int failure = os::Close(std::exchange(fd_, -1)); failure != 0) {
    Fail(raise_.write, failure);
  }
  finished_ = true;
}

void AtomicFile::Commit() {
  Finish();
  if (committed_) return;
  if (!temp_path_.empty()) {
    if (const int failure = os::Rename(temp_path_, path_); failure != 0) {
      Fail(raise_.write, failure);
    }
    committed_ = true;
    os::UnregisterTemporary(std::exchange(temp_slot_, -1));
    // The rename itself is safe on disk once the folder is; a failure here loses nothing.
    os::FlushFolder(FolderOf(path_));
  }
  committed_ = true;
}

}  // namespace corview
