#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "core/AtomicFile.h"
#include "tests/support/TempFolder.h"

namespace corview {
namespace {

using testing::ModeOf;
using testing::ReadFile;
using testing::TempFolder;
using Names = std::vector<std::string>;

struct Failure {
  std::string stage;
  int errno_value;
};
void RaiseCreate(int errno_value, const std::string&) { throw Failure{"create", errno_value}; }
void RaiseWrite(int errno_value, const std::string&) { throw Failure{"write", errno_value}; }
constexpr AtomicFile::Raise kRaise = {&RaiseCreate, &RaiseWrite};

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

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }

 private:
  mode_t old_;
};

TEST(AtomicFile, NewFileGetsTheUsualModeAndNoTempStays) {
  TempFolder folder;
  ScopedUmask mask(027);
  Save(folder.Path("new.cor"), "new");
  EXPECT_EQ(ReadFile(folder.Path("new.cor")), "new");
  EXPECT_EQ(ModeOf(folder.Path("new.cor")), 0640u);
  EXPECT_EQ(folder.Names(), (Names{"new.cor"}));
}

TEST(AtomicFile, ReplacedFileKeepsItsMode) {
  TempFolder folder;
  const std::string path = folder.Write("old.cor", "old contents");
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
  ASSERT_EQ(symlink("real/data.cor", folder.Path("link.cor").c_str()), 0);
  ASSERT_EQ(symlink("link.cor", folder.Path("link2.cor").c_str()), 0);
  Save(folder.Path("link2.cor"), "new");
  EXPECT_EQ(ReadFile(folder.Path("real/data.cor")), "new");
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
    file.Finish();
  }
  EXPECT_EQ(ReadFile(path), "keep me");
  EXPECT_EQ(folder.Names(), (Names{"keep.cor"}));
}

TEST(AtomicFile, RefusesTargetsThatCannotBeFiles) {
  TempFolder folder;
  const std::string file = folder.Write("file", "x");
  mkdir(folder.Path("dir").c_str(), 0755);
  ASSERT_EQ(symlink("dir", folder.Path("dirlink").c_str()), 0);
  ASSERT_EQ(symlink("loop", folder.Path("loop").c_str()), 0);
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
  for (int i = 0; i < 500 && (failure = SaveFailure(fifo, "through the pipe")) != "none"; ++i) {
    usleep(2000);
  }
  reader.join();
  EXPECT_EQ(failure, "none");
  EXPECT_EQ(received, "through the pipe");
  struct stat st {};
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace corview
