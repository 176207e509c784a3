/*
 * Wraps Linux calls for memory mappings, files and temporary files in plain functions that report
 * failure by return value instead of throwing. Mappings are sized in units of 2 MiB, and the
 * rounded size is what resizing and unmapping expect back. File functions pass bare descriptors,
 * which the caller owns and closes. Names of temporary files sit in a small table of atomic
 * pointers shared with a signal handler: creating a file installs the handler and claims a slot,
 * and the slot is to be given up once the file has been renamed or removed.
 */
#include "core/Os.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

namespace corview::os {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Gives `advice` for the whole pages of `page` bytes that lie within [memory, memory + bytes).
void AdviseWholePages(void* memory, std::size_t bytes, std::uintptr_t page, int advice) {
  const auto start = reinterpret_cast<std::uintptr_t>(memory);
  // The start is rounded up and the end down, so bytes outside the range are never touched; this
  // matters for MADV_DONTNEED, which would wipe a neighbour's data. With 4096-byte pages, start
  // 5000 and 10000 bytes give 8192 to 12288, a single page; a range holding no whole page gives no
  // call.
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t last = (start + bytes) / page * page;
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, advice);
}

}  // namespace

std::size_t MappedSize(std::size_t bytes) {
  // Rounds up to 2 MiB: 1 byte becomes 2097152, while 0 stays 0, a length that mmap refuses, so
  // MapMemory(0) returns nullptr.
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

void* MapMemory(std::size_t bytes) {
  const std::size_t mapped = MappedSize(bytes);
  void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  AdviseHugePages(p, mapped);
  return p;
}

void* RemapMemory(void* memory, std::size_t old_mapped, std::size_t new_bytes) {
  const std::size_t mapped = MappedSize(new_bytes);
  // Growth or shrinkage inside the same 2 MiB unit needs no system call.
  if (mapped == old_mapped) return memory;
  void* p = mremap(memory, old_mapped, mapped, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) return nullptr;
  // The mapping may have moved or grown, so its whole huge pages are worked out afresh.
  AdviseHugePages(p, mapped);
  return p;
}

void AdviseHugePages(void* memory, std::size_t bytes) {
  AdviseWholePages(memory, bytes, kHugePage, MADV_HUGEPAGE);
}

void UnmapMemory(void* memory, std::size_t mapped) {
  if (memory != nullptr) munmap(memory, mapped);
}

void DiscardMemory(void* memory, std::size_t bytes) {
  const long page_size = sysconf(_SC_PAGESIZE);
  if (page_size > 0) {
    AdviseWholePages(memory, bytes, static_cast<std::uintptr_t>(page_size), MADV_DONTNEED);
  }
}

std::size_t PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size);
}

// ---- Files ----

namespace {

void Describe(const struct stat& st, FileStatus& status) {
  // stat follows links, so kLink does not come out of StatusOf; LinkStatusOf uses lstat to see the
  // link itself.
  status.kind = S_ISREG(st.st_mode)   ? FileKind::kRegular
                : S_ISDIR(st.st_mode) ? FileKind::kFolder
                : S_ISLNK(st.st_mode) ? FileKind::kLink
                                      : FileKind::kOther;
  status.device = st.st_dev;
  status.inode = st.st_ino;
  status.mode = st.st_mode & 07777;
  status.owner = st.st_uid;
  status.group = st.st_gid;
  status.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Opened without waiting for the other end of a pipe, then made blocking for the transfer.
int OpenNonBlocking(const std::string& path, int flags, int& fd) {
  fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  const int now = fcntl(fd, F_GETFL);
  if (now < 0 || fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) {
    // Saved first, because close may overwrite errno.
    const int failure = errno;
    close(fd);
    fd = -1;
    return failure;
  }
  return 0;
}

}  // namespace

int StatusOf(const std::string& path, FileStatus& status) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno;
  Describe(st, status);
  return 0;
}

int LinkStatusOf(const std::string& path, FileStatus& status) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno;
  Describe(st, status);
  return 0;
}

int StatusOfOpen(int fd, FileStatus& status) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  Describe(st, status);
  return 0;
}

int ReadLink(const std::string& path, std::string& target) {
  std::string link(PATH_MAX, '\0');
  for (;;) {
    const ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    // readlink cuts a long target silently and adds no terminator, so a completely filled buffer
    // may hold only part of it. Only a result shorter than the buffer is accepted; otherwise the
    // buffer doubles and the link is read again.
    if (static_cast<std::size_t>(n) < link.size()) {
      link.resize(static_cast<std::size_t>(n));
      target = std::move(link);
      return 0;
    }
    link.resize(link.size() * 2);
  }
}

int ResolvedPath(const std::string& path, std::string& resolved) {
  // With a null second argument realpath allocates the result itself, hence the free below.
  char* full = realpath(path.c_str(), nullptr);
  if (full == nullptr) return errno;
  resolved = full;
  free(full);
  return 0;
}

int OpenForReading(const std::string& path, int& fd) {
  if (const int failure = OpenNonBlocking(path, O_RDONLY, fd); failure != 0) return failure;
  FileStatus status;
  int failure = StatusOfOpen(fd, status);
  // Opening a folder with O_RDONLY succeeds, so it has to be turned away here; the descriptor is
  // then closed and set to -1, leaving the caller nothing to close.
  if (failure == 0 && status.kind == FileKind::kFolder) failure = EISDIR;
  if (failure != 0) {
    close(fd);
    fd = -1;
  }
  return failure;
}

int OpenExistingForWriting(const std::string& path, int& fd) {
  // Neither O_CREAT nor O_TRUNC is given: a missing file is an error, and existing contents are
  // not cut.
  return OpenNonBlocking(path, O_WRONLY, fd);
}

int CheckWritable(const std::string& path) {
  const int probe = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (probe < 0) return errno;
  close(probe);
  return 0;
}

int Duplicate(int fd, int& copy) {
  // Unlike dup, this sets close-on-exec on the copy, in the same step.
  copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  return copy < 0 ? errno : 0;
}

// Success may bring fewer bytes than asked for; got == 0 for a nonzero size means the end of the
// file.
int Read(int fd, void* data, std::size_t size, std::size_t& got) {
  for (;;) {
    const ssize_t n = read(fd, data, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

// One successful call may write only part of the data, so the caller has to continue from `wrote`.
int Write(int fd, const void* data, std::size_t size, std::size_t& wrote) {
  for (;;) {
    const ssize_t n = write(fd, data, size);
    if (n >= 0) {
      wrote = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int WriteGather(int fd, std::span<const ByteRange> parts, std::size_t& wrote) {
  constexpr std::size_t kMaxParts = 1024;  // IOV_MAX on Linux
  iovec vectors[kMaxParts];
  // Parts beyond the first 1024 are left out without an error. `wrote` counts only what was
  // written, possibly ending inside a part, so 3000 parts need at least three calls.
  const std::size_t count = std::min(parts.size(), kMaxParts);
  for (std::size_t i = 0; i < count; ++i) {
    vectors[i] = {const_cast<void*>(parts[i].data), parts[i].size};
  }
  for (;;) {
    const ssize_t n = writev(fd, vectors, static_cast<int>(count));
    if (n >= 0) {
      wrote = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

void StartWriteback(int fd, std::uint64_t offset, std::uint64_t bytes) {
  // A length of 0 would mean everything from the offset to the end of the file.
  sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(bytes), SYNC_FILE_RANGE_WRITE);
}

int Flush(int fd) { return fsync(fd) != 0 ? errno : 0; }

int FlushData(int fd) { return fdatasync(fd) != 0 ? errno : 0; }

int Close(int fd) {
  // After EINTR the descriptor is gone all the same; nothing is lost that a retry could save.
  return close(fd) != 0 && errno != EINTR ? errno : 0;
}

int Rename(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) != 0 ? errno : 0;
}

int Remove(const std::string& path) { return unlink(path.c_str()) != 0 ? errno : 0; }

void FlushFolder(const std::string& path) {
  const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
}

int KeepOwnerAndMode(int fd, const FileStatus& of) {
  if (of.owner != geteuid() || of.group != getegid()) {
    if (fchown(fd, of.owner, of.group) != 0) {
      // An owner of -1 leaves the owner unchanged, so this tries the group by itself.
      [[maybe_unused]] const int group_only = fchown(fd, static_cast<uid_t>(-1), of.group);
    }
  }
  return fchmod(fd, of.mode) != 0 ? errno : 0;
}

int CopyAccessAttributes(const std::string& from, int fd) {
  std::vector<char> names(4096);
  ssize_t listed;
  while ((listed = listxattr(from.c_str(), names.data(), names.size())) < 0) {
    if (errno == ENOTSUP) return 0;  // a file system without attributes has none to keep
    if (errno != ERANGE) return errno;
    names.resize(names.size() * 2);
  }
  std::vector<char> value;
  // The list is a run of names, each ended by a zero byte, so the step is the name's length plus
  // one. An empty list gives listed == 0 and no rounds.
  for (const char* name = names.data(); name < names.data() + listed; name += strlen(name) + 1) {
    if (strcmp(name, "system.posix_acl_access") != 0 && strncmp(name, "user.", 5) != 0) continue;
    ssize_t size;
    // With an empty buffer getxattr only reports the size and copies nothing, so a positive result
    // then means trying again with room. A first value of 300 bytes goes through buffers of 0, 256
    // and 512. The buffer is kept for the next name, which is why `size`, not value.size(), is the
    // length to store.
    while ((size = getxattr(from.c_str(), name, value.data(), value.size())) < 0 ||
           (value.empty() && size > 0)) {
      if (size < 0 && errno != ERANGE) return errno;
      value.resize(std::max<std::size_t>(value.size() * 2, 256));
    }
    if (fsetxattr(fd, name, value.data(), static_cast<std::size_t>(size), 0) != 0) return errno;
  }
  return 0;
}

std::uint32_t EffectiveUser() { return geteuid(); }

std::uint64_t UniqueNumber() {
  static std::atomic<unsigned> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // The process number sits from bit 32 up, the nanoseconds below bit 30, and the counter is mixed
  // in from bit 20, so that calls within the same clock reading still differ.
  return static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(getpid()) << 32) ^
         (static_cast<std::uint64_t>(counter.fetch_add(1)) << 20);
}

// ---- Temporary files removed on a signal ----

namespace {

// Copies of the names that the handler may read at any moment: a slot holds its name until it
// is emptied, and only an emptied slot's name is freed.
constexpr int kTemporarySlots = 16;
std::atomic<char*> temporaries[kTemporarySlots];
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Only async-signal-safe calls. SA_RESETHAND has put the default action back, so the signal
// raised here ends the process, as it would have without us, once the handler returns.
void RemoveTemporariesAndDie(int signal_number) {
  // The handler may have interrupted code that is about to read errno.
  const int saved = errno;
  for (std::atomic<char*>& slot : temporaries) {
    if (const char* path = slot.load(); path != nullptr) unlink(path);
  }
  errno = saved;
  raise(signal_number);
}

// Checked at every save, so that a program that set a signal back to its default after an
// earlier save is covered again.
void InstallCleanup() {
  for (const int signal_number : kCleanedSignals) {
    struct sigaction old {};
    // An ignored signal (nohup) or a program's own handler stays as it is.
    if (sigaction(signal_number, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 ||
        old.sa_handler != SIG_DFL) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = &RemoveTemporariesAndDie;
    sigemptyset(&action.sa_mask);
    // The other cleaned signals wait while the handler runs, so none of them cuts the removal
    // short.
    for (const int other : kCleanedSignals) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

int CreateTemporary(const std::string& path, bool owner_only, int& fd, int& slot) {
  InstallCleanup();
  // If this copy cannot be made, the file is still created, but with slot -1.
  char* copy = strdup(path.c_str());
  sigset_t cleaned, before;
  sigemptyset(&cleaned);
  for (const int signal_number : kCleanedSignals) sigaddset(&cleaned, signal_number);
  // Held back from before the file exists until its name is in the table; a signal that arrives
  // for this thread in between is delivered when the old mask returns, and the handler then finds
  // the name.
  pthread_sigmask(SIG_BLOCK, &cleaned, &before);
  fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, owner_only ? 0600 : 0666);
  const int failure = fd < 0 ? errno : 0;
  slot = -1;
  for (int i = 0; failure == 0 && copy != nullptr && i < kTemporarySlots && slot < 0; ++i) {
    char* empty = nullptr;
    // Claims the slot only if it is still null, so two threads cannot take the same one. A failed
    // exchange stores the slot's content in `empty`, which is why that is reset in each round.
    if (temporaries[i].compare_exchange_strong(empty, copy)) slot = i;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  // A claimed slot owns the copy; otherwise it is released here.
  if (slot < 0) free(copy);
  return failure;
}

void UnregisterTemporary(int slot) {
  // Accepts the -1 of a file that got no slot, so callers need not check for it.
  if (slot < 0 || slot >= kTemporarySlots) return;
  free(temporaries[slot].exchange(nullptr));
}

}  // namespace corview::os
