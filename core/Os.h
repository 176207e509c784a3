#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The one place where the core meets the operating system. Everything else in the core is
// standard C++; the calls behind these functions (mmap, open, rename, xattrs, signals, ...) and
// their types stay in Os.cpp.

namespace corview::os {

// Memory of its own for a large buffer: zero-filled pages, on huge pages where the buffer is
// large enough for them to pay (their first touch costs a fraction of 4 KiB pages'). Returns
// nullptr when the memory cannot be had. `bytes` is rounded up to MappedSize(bytes).
std::size_t MappedSize(std::size_t bytes);
void* MapMemory(std::size_t bytes);
// Grows or shrinks a mapping, moving it if it must; nullptr (and the old mapping kept) when
// the memory cannot be had. Sizes as returned by MappedSize.
void* RemapMemory(void* memory, std::size_t old_mapped, std::size_t new_bytes);
void UnmapMemory(void* memory, std::size_t mapped);
// Asks for huge pages under the whole ones inside [memory, memory + bytes) of memory from
// the heap, so that a large buffer that a library allocates costs as little to touch first as
// a mapping of our own; only a hint.
void AdviseHugePages(void* memory, std::size_t bytes);
// Gives the whole pages inside [memory, memory + bytes) of such a mapping back to the system;
// they read as zeros afterwards.
void DiscardMemory(void* memory, std::size_t bytes);

// The machine's physical memory in bytes (0 when the system does not say).
std::size_t PhysicalMemory();

// Files. A file is an open descriptor number; every call that can fail returns 0 or the errno
// it failed with (interrupted calls are repeated, never reported).

enum class FileKind { kRegular, kFolder, kLink, kOther };

struct FileStatus {
  FileKind kind = FileKind::kOther;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t mode = 0;  // permission bits with set-id and sticky bits (07777)
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint64_t size = 0;
};

// Of the file the name leads to (links followed) / of the name itself / of an open file.
int StatusOf(const std::string& path, FileStatus& status);
int LinkStatusOf(const std::string& path, FileStatus& status);
int StatusOfOpen(int fd, FileStatus& status);
int ReadLink(const std::string& path, std::string& target);
// The folder with every link and "." or ".." resolved.
int ResolvedPath(const std::string& path, std::string& resolved);

// For reading; a folder is refused (EISDIR), a pipe without a writer does not make us wait.
int OpenForReading(const std::string& path, int& fd);
// An existing file that is no regular file (a device, a pipe), for writing as it is; a pipe
// without a reader is refused (ENXIO) instead of waited for.
int OpenExistingForWriting(const std::string& path, int& fd);
// Whether we may write the file, without changing it.
int CheckWritable(const std::string& path);
// A second descriptor of an open file: the same file, the same position (not a new open).
int Duplicate(int fd, int& copy);

int Read(int fd, void* data, std::size_t size, std::size_t& got);
int Write(int fd, const void* data, std::size_t size, std::size_t& wrote);
// Bytes to write in one call, in order.
struct ByteRange {
  const void* data;
  std::size_t size;
};
int WriteGather(int fd, std::span<const ByteRange> parts, std::size_t& wrote);
// Starts writing a range of the file to the disk, without waiting; failures are the flush's.
void StartWriteback(int fd, std::uint64_t offset, std::uint64_t bytes);
int Flush(int fd);
// The file's data on the disk, and what reading it back needs (its size), without the rest of
// its metadata; safe while another thread writes to the file.
int FlushData(int fd);
int Close(int fd);

int Rename(const std::string& from, const std::string& to);
int Remove(const std::string& path);
// The folder's entries on the disk; failures lose nothing and are not reported.
void FlushFolder(const std::string& path);

// Owner and group where we may (all of it as root; the group alone where we are its member),
// failing silently otherwise; the mode after them, as a change of owner clears set-id bits.
int KeepOwnerAndMode(int fd, const FileStatus& of);
// The access ACL and the user.* extended attributes of the file at `from`, onto `fd`.
int CopyAccessAttributes(const std::string& from, int fd);

// The effective user of this process.
std::uint32_t EffectiveUser();
// A number that differs between processes and between calls, for temporary names.
std::uint64_t UniqueNumber();

// A temporary file: new (it must not exist yet), readable and writable by its owner only
// when `owner_only`, else 0666 less the umask; and removed by SIGINT, SIGTERM or SIGHUP
// before the signal ends the process as it would have (for each signal whose action is the
// default when the file is made). `slot` is where the signal handler knows it (-1 when all
// are taken: the file is then left to the caller); no signal comes between the two.
int CreateTemporary(const std::string& path, bool owner_only, int& fd, int& slot);
// Once the file is renamed or removed.
void UnregisterTemporary(int slot);

}  // namespace corview::os
