/*
 * Saves files through AtomicFile into temporary folders and checks what is left there: bytes,
 * mode, owner, links, inode and stray temporaries. A regular target changes only at Commit, while
 * devices, pipes and descriptor names are written in place. Errors arrive as exceptions: the
 * callbacks in kRaise throw a Failure, which SaveFailure turns into text such as "write 28", so a
 * table row can compare stage and errno as one string. DiskFlusher is also driven alone, over a
 * pipe, to see that an error from its thread survives until Stop. The tests rely on Linux for
 * /dev/full, /proc/self/fd and extended attributes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/AtomicFile.h"
#include "core/DiskFlusher.h"
#include "tests/support/TempFolder.h"

namespace corview {
namespace {

using testing::ModeOf;
using testing::ReadFile;
using testing::TempFolder;
using Names = std::vector<std::string>;

// Not derived from std::exception, so it has to be caught by this very type, as SaveFailure does.
struct Failure {
  std::string stage;
  int errno_value;
};
void RaiseCreate(int errno_value, const std::string&, const std::string&) {
  throw Failure{"create", errno_value};
}
void RaiseWrite(int errno_value, const std::string&, const std::string&) {
  throw Failure{"write", errno_value};
}
// The order matters: both callbacks have the same signature, so swapping them would still compile
// and only the stage names would come out wrong.
constexpr AtomicFile::Raise kRaise = {&RaiseCreate, &RaiseWrite};

// The AtomicFile is gone when this returns or throws, so callers see the folder after its
// destructor has run as well.
void Save(const std::string& path, const std::string& bytes) {
  AtomicFile file(path, kRaise);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

// The stage and errno of a failed save, or "none".
std::string SaveFailure(const std::string& path, const std::string& bytes) {
  try {
    Save(path, bytes);
  } catch (const Failure& f) {
    return f.stage + " " + std::to_string(f.errno_value);
  }
  return "none";
}

// The umask belongs to the whole process, so it has to be put back even when a failed ASSERT
// leaves the test early. umask() returns the mask it replaces, which is how old_ gets its value.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }

 private:
  mode_t old_;
};

TEST(AtomicFile, NewFileGetsTheUsualModeAndNoTempStays) {
  TempFolder folder;
  // A new file usually asks for 0666, and 0666 without the bits of 027 is the 0640 expected below.
  ScopedUmask mask(027);
  Save(folder.Path("new.cor"), "new");
  EXPECT_EQ(ReadFile(folder.Path("new.cor")), "new");
  EXPECT_EQ(ModeOf(folder.Path("new.cor")), 0640u);
  EXPECT_EQ(folder.Names(), (Names{"new.cor"}));
}

TEST(AtomicFile, ReplacedFileKeepsItsMode) {
  TempFolder folder;
  const std::string path = folder.Write("old.cor", "old contents");
  // Execute bits never come from the usual 0666 of a new file, so finding 0751 afterwards shows
  // that the mode was taken from the old file.
  chmod(path.c_str(), 0751);
  Save(path, "new");
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(ModeOf(path), 0751u);
  EXPECT_EQ(folder.Names(), (Names{"old.cor"}));
}

TEST(AtomicFile, LinkStaysALinkAndItsFileIsReplaced) {
  TempFolder folder;
  mkdir(folder.Path("real").c_str(), 0755);
  folder.Write("real/data.cor", "old");
  // A relative link target is resolved from the folder holding the link, not from the working
  // directory. Saving to link2.cor thus takes two hops, over link.cor to real/data.cor.
  ASSERT_EQ(symlink("real/data.cor", folder.Path("link.cor").c_str()), 0);
  ASSERT_EQ(symlink("link.cor", folder.Path("link2.cor").c_str()), 0);
  Save(folder.Path("link2.cor"), "new");
  EXPECT_EQ(ReadFile(folder.Path("real/data.cor")), "new");
  // lstat describes the link itself; stat would follow it and S_ISLNK could not hold.
  struct stat st {};
  ASSERT_EQ(lstat(folder.Path("link2.cor").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat(folder.Path("link.cor").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(folder.Names(), (Names{"link.cor", "link2.cor", "real"}));

  // A link to nothing yet: the file appears where it points.
  ASSERT_EQ(symlink("real/later.cor", folder.Path("dangling.cor").c_str()), 0);
  Save(folder.Path("dangling.cor"), "later");
  EXPECT_EQ(ReadFile(folder.Path("real/later.cor")), "later");
}

TEST(AtomicFile, LettingGoLeavesTheTargetAsItWas) {
  TempFolder folder;
  const std::string path = folder.Write("keep.cor", "keep me");
  {
    AtomicFile file(path, kRaise);
    file.Write("half", 4);
    // Finish without Commit must not put the file in place. The block then ends the object's life,
    // so the checks below also cover what its destructor removes.
    file.Finish();
  }
  EXPECT_EQ(ReadFile(path), "keep me");
  EXPECT_EQ(folder.Names(), (Names{"keep.cor"}));
}

// A save of many MiB is flushed to the disk on a second thread while it is written: the file
// still ends up whole, and one let go of part way leaves the old file and no temporary.
TEST(AtomicFile, LargeSavesAreWholeOrNotAtAll) {
  TempFolder folder;
  std::string bytes(3 * DiskFlusher::kFlushBytes + 12345, '\0');
  // 7 and 26 share no factor, so the text runs through all 26 letters (a, h, o, v, c, ...) before
  // repeating, and a piece lost or misplaced is likely to show.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i * 7 % 26);
  const std::string path = folder.Write("large.cor", "old");
  {
    AtomicFile file(path, kRaise);
    // Half is more than one and a half times kFlushBytes, so a flush has come due before the file
    // is let go.
    file.Write(bytes.data(), bytes.size() / 2);
  }
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(folder.Names(), (Names{"large.cor"}));

  AtomicFile file(path, kRaise);
  // Pieces of every size up to a few MiB, so that flushes are asked for between any two.
  for (std::size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 + 1) {
    // Sizes run 1, 4, 13, 40, 121 and so on, wrapped below 5 MiB and cut to what remains. The loop
    // header advances by this final size before working out the next. A size of 0 would write
    // nothing and be followed by 1, so the loop cannot stall.
    piece = std::min(piece % (5 << 20), bytes.size() - at);
    file.Write(bytes.data() + at, piece);
  }
  file.Commit();
  // Compared inside EXPECT_TRUE so that a mismatch does not print many MiB.
  EXPECT_TRUE(ReadFile(path) == bytes);
  EXPECT_EQ(folder.Names(), (Names{"large.cor"}));
}

// A flush that fails on the second thread is not lost: the kernel may tell only that one.
TEST(DiskFlusher, FailedFlushIsReportedAtStop) {
  struct Case {
    const char* what;
    std::uint64_t written;
    int failure;
  };
  const Case kCases[] = {
      {"less than a flush's worth: none is tried", DiskFlusher::kFlushBytes - 1, 0},
      {"a flush's worth: tried, and a pipe cannot be flushed", DiskFlusher::kFlushBytes, EINVAL},
  };
  for (const Case& c : kCases) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    DiskFlusher flusher(ends[1]);
    // Only a count is passed and nothing goes into the pipe. One byte below kFlushBytes gives 0
    // although a pipe can never be flushed, which shows that no flush was tried.
    flusher.Wrote(c.written);
    EXPECT_EQ(flusher.Stop(), c.failure) << c.what;
    // The error is kept, not used up by the first call. Stop also has to come before the closes
    // below, as the flusher is still in scope when its descriptor goes away.
    EXPECT_EQ(flusher.Stop(), c.failure) << c.what << ", asked again";
    close(ends[0]);
    close(ends[1]);
  }
}

TEST(AtomicFile, RefusesTargetsThatCannotBeFiles) {
  TempFolder folder;
  const std::string file = folder.Write("file", "x");
  mkdir(folder.Path("dir").c_str(), 0755);
  ASSERT_EQ(symlink("dir", folder.Path("dirlink").c_str()), 0);
  ASSERT_EQ(symlink("loop", folder.Path("loop").c_str()), 0);
  // Paths and failures are std::string because they are built from temporaries; pointers into
  // those would dangle once the table is set up.
  const struct {
    const char* name;
    std::string path;
    std::string failure;
  } kCases[] = {
      {"a folder", folder.Path("dir"), "create " + std::to_string(EISDIR)},
      {"a link to a folder", folder.Path("dirlink"), "create " + std::to_string(EISDIR)},
      {"a missing folder", folder.Path("none/x.cor"), "create " + std::to_string(ENOENT)},
      {"a path under a file", file + "/x.cor", "create " + std::to_string(ENOTDIR)},
      {"a link to itself", folder.Path("loop"), "create " + std::to_string(ELOOP)},
  };
  for (const auto& c : kCases) EXPECT_EQ(SaveFailure(c.path, "data"), c.failure) << c.name;
  EXPECT_EQ(folder.Names(), (Names{"dir", "dirlink", "file", "loop"}));
}

TEST(AtomicFile, DeviceIsWrittenDirectly) {
  // /dev/full opens normally and refuses the bytes, hence the stage "write" and not "create".
  EXPECT_EQ(SaveFailure("/dev/full", "data"), "write " + std::to_string(ENOSPC));
  struct stat st {};
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(SaveFailure("/dev/null", "data"), "none");
}

TEST(AtomicFile, PipeIsWrittenDirectly) {
  TempFolder folder;
  const std::string fifo = folder.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Nobody reading: refused at once instead of waiting.
  EXPECT_EQ(SaveFailure(fifo, "data"), "create " + std::to_string(ENXIO));

  std::string received;
  std::thread reader([&] { received = ReadFile(fifo); });
  // The reader's open must come first; retry until it has.
  std::string failure;
  // An attempt made too early fails at its open with ENXIO and sends nothing, so the reader gets
  // the text once. The successful save closes the pipe, which ends ReadFile. The sleeps add up to
  // about a second at most.
  for (int i = 0; i < 500 && (failure = SaveFailure(fifo, "through the pipe")) != "none"; ++i) {
    usleep(2000);
  }
  // The thread fills `received`, so it may be read only after the join.
  reader.join();
  EXPECT_EQ(failure, "none");
  EXPECT_EQ(received, "through the pipe");
  struct stat st {};
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A descriptor name is written where the descriptor stands: what was written before it and
// after it stays, the file is the same file (no rename), and an appending descriptor appends.
TEST(AtomicFile, DescriptorNamesWriteThroughTheHeldDescriptor) {
  const struct {
    const char* name;
    const char* prefix;  // the descriptor's number follows
    int flags;
  } kCases[] = {
      {"/dev/fd/N, truncating", "/dev/fd/", O_TRUNC},
      {"/proc/self/fd/N, truncating", "/proc/self/fd/", O_TRUNC},
      {"/dev/fd/N, appending", "/dev/fd/", O_APPEND},
      {"/proc/self/fd/N, appending", "/proc/self/fd/", O_APPEND},
  };
  for (const auto& c : kCases) {
    TempFolder folder;
    const std::string log = folder.Write("log", "earlier\n");
    struct stat before {};
    ASSERT_EQ(stat(log.c_str(), &before), 0);
    const int fd = open(log.c_str(), O_WRONLY | c.flags);
    ASSERT_GE(fd, 0);
    // This moves the descriptor's offset to 6. The save must go on from there and leave the offset
    // at 13 for "last\n"; opening the file afresh with an offset of its own would overwrite
    // "first\n".
    ASSERT_EQ(write(fd, "first\n", 6), 6);
    EXPECT_EQ(SaveFailure(c.prefix + std::to_string(fd), "points\n"), "none") << c.name;
    ASSERT_EQ(write(fd, "last\n", 5), 5);
    close(fd);
    const std::string kept = c.flags == O_APPEND ? "earlier\n" : "";
    EXPECT_EQ(ReadFile(log), kept + "first\npoints\nlast\n") << c.name;
    struct stat after {};
    ASSERT_EQ(stat(log.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    EXPECT_EQ(folder.Names(), (Names{"log"})) << c.name;
  }
  // A descriptor that is not open is refused, not created.
  EXPECT_EQ(SaveFailure("/dev/fd/987", "x"), "create " + std::to_string(EBADF));
}

TEST(AtomicFile, DescriptorNames) {
  const struct {
    const char* name;
    int fd;
  } kCases[] = {
      {"-", 1},         {"/dev/stdout", 1},       {"/dev/stderr", 2},   {"/dev/stdin", 0},
      {"/dev/fd/7", 7}, {"/proc/self/fd/12", 12}, {"/dev/fd/", -1},     {"/dev/fd/1x", -1},
      {"./-", -1},      {"/dev/fd/+1", -1},       {"/proc/1/fd/1", -1}, {"--", -1},
  };
  // A number must be digits to the very end, so "1x", "+1" and an empty one give -1. So do "./-",
  // which names a real file called "-", and /proc/1, which is a fixed process and not this one.
  for (const auto& c : kCases) EXPECT_EQ(AtomicFile::DescriptorOf(c.name), c.fd) << c.name;
}

TEST(AtomicFile, SameFileComparesFilesNotNames) {
  TempFolder folder;
  const std::string file = folder.Write("x", "x");
  mkdir(folder.Path("sub").c_str(), 0755);
  ASSERT_EQ(symlink(file.c_str(), folder.Path("link").c_str()), 0);
  ASSERT_EQ(link(file.c_str(), folder.Path("hard").c_str()), 0);
  ASSERT_EQ(symlink("new", folder.Path("to-new").c_str()), 0);
  const struct {
    const char* name;
    std::string a, b;
    bool same;
  } kCases[] = {
      {"the same name", file, file, true},
      {"./ before the name", folder.Path("x"), folder.Path("./x"), true},
      {"through a folder and back", folder.Path("sub/../x"), file, true},
      {"a link and its file", folder.Path("link"), file, true},
      {"a hard link", folder.Path("hard"), file, true},
      {"two new names alike", folder.Path("new"), folder.Path("sub/../new"), true},
      {"a dangling link and where it points", folder.Path("to-new"), folder.Path("new"), true},
      {"two files", file, folder.Path("sub"), false},
      {"a file and a new name", file, folder.Path("new"), false},
      {"two new names", folder.Path("new"), folder.Path("other"), false},
  };
  // A hard link shares no path with its file, so only the inode can match them. Names that do not
  // exist yet have no inode, so they have to be compared by where they lead.
  for (const auto& c : kCases) EXPECT_EQ(AtomicFile::SameFile(c.a, c.b), c.same) << c.name;
}

// A replaced file keeps who may read it: its owner (we run as root in CI, where we may set
// it), its access ACL, and the attributes users set on it.
TEST(AtomicFile, ReplacedFileKeepsOwnerAclAndUserAttributes) {
  TempFolder folder;
  const std::string path = folder.Write("shared.cor", "old");
  // An ACL that takes the group's read right away: user::rw- group::--- mask::--- other::---.
  const auto entry = [](std::uint16_t tag, std::uint16_t perm) {
    const std::uint32_t id = 0xFFFFFFFF;
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &tag, 2);
    std::memcpy(bytes.data() + 2, &perm, 2);
    std::memcpy(bytes.data() + 4, &id, 4);
    return bytes;
  };
  const std::uint32_t version = 2;
  std::string acl(reinterpret_cast<const char*>(&version), 4);
  acl += entry(0x01, 6) + entry(0x04, 0) + entry(0x10, 0) + entry(0x20, 0);
  if (setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
      setxattr(path.c_str(), "user.origin", "lab 4", 5, 0) != 0) {
    GTEST_SKIP() << "this file system keeps no ACLs or user attributes";
  }
  // Giving a file away needs root, so for other users the owner is neither changed nor checked.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  }
  struct stat before {};
  // Taken after the ACL and the owner are set, since an ACL also changes the group bits of
  // st_mode.
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  Save(path, "new");

  EXPECT_EQ(ReadFile(path), "new");
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not rewritten
  EXPECT_EQ(after.st_mode, before.st_mode);
  if (root) {
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, 65534u);
  }
  const auto attribute = [&](const char* name) {
    std::string value(256, '\0');
    const ssize_t n = getxattr(path.c_str(), name, value.data(), value.size());
    // The value has no terminating zero, so the returned length trims the buffer. A missing
    // attribute gives an empty string, which fails the comparisons below.
    value.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return value;
  };
  EXPECT_EQ(attribute("system.posix_acl_access"), acl);
  EXPECT_EQ(attribute("user.origin"), "lab 4");
  EXPECT_EQ(folder.Names(), (Names{"shared.cor"}));
}

}  // namespace
}  // namespace corview
