// Faults while saving, for both writers and through corbatch: each gives its message, leaves
// an existing file byte for byte as it was and leaves no temporary file behind.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "batch/Batch.h"
#include "coords/CoordWriter.h"
#include "core/Bitmap.h"
#include "core/Cp1252.h"
#include "core/Errors.h"
#include "core/Sheet.h"
#include "core/ShownMessage.h"
#include "tests/hostile/Unprivileged.h"
#include "tests/support/TempFolder.h"

namespace corview {
namespace {

using testing::ReadFile;
using testing::SmallDisk;
using testing::TempFolder;
using Names = std::vector<std::string>;

// More than the small disk below holds, whichever format: 200 x 200 points.
Sheet FullSheet() {
  Sheet sheet;
  sheet.SetSize(200, 200);
  for (std::int32_t row = 0; row < 200; ++row) {
    for (std::int32_t column = 0; column < 200; ++column) sheet.SetPixel(column, row, kRed);
  }
  return sheet;
}

const std::string kOldBytes = "the file that was there before\r\n";

struct Writer {
  const char* name;
  const char* option;  // of corbatch
  std::function<void(const std::string&, const Sheet&)> save;
};

const Writer kWriters[] = {
    {"coordinate file", "--cor",
     [](const std::string& name, const Sheet& sheet) {
       WriteCoordFile(name, "200", "200", sheet);
     }},
    {"bitmap", "--bmp",
     [](const std::string& name, const Sheet& sheet) { SaveBitmap(name, sheet); }},
};

std::string SaveMessage(const Writer& writer, const std::string& target) {
  try {
    writer.save(target, FullSheet());
  } catch (const Error& e) {
    return e.what();
  }
  return "saved";
}

// Where a fault is met: the target, the folder that must keep exactly its names, and a way to
// run the save (some faults hold only for a process without root's rights).
struct Place {
  std::string target;
  std::string folder;
  std::string skip;  // why the fault cannot be made here; empty when it can
  bool unprivileged = false;
};

struct Fault {
  const char* name;
  std::function<Place(const TempFolder&, SmallDisk&)> make;
  std::string cor_message;  // "%s" stands for the target
  std::string bmp_message;
};

std::string WithTarget(std::string message, const std::string& target) {
  const std::string::size_type at = message.find("%s");
  if (at != std::string::npos) message.replace(at, 2, target);
  return message;
}

const std::string kCannotCreate = "Datei %s kann nicht erstellt werden";

const Fault kFaults[] = {
    {"a full device written directly",
     [](const TempFolder&, SmallDisk&) {
       return Place{"/dev/full", "/dev", ""};
     },
     "E/A-Fehler 112", "Stream-Schreibfehler"},
    {"a disk that runs full",
     [](const TempFolder&, SmallDisk& disk) {
       if (!disk.Mounted()) return Place{"", "", "mounting a tmpfs needs root"};
       return Place{disk.Folder().Write("old", kOldBytes), disk.Folder().Path(), ""};
     },
     "E/A-Fehler 112", "Stream-Schreibfehler"},
    // The file itself may be written, but its replacement cannot be made beside it.
    {"a folder without write permission",
     [](const TempFolder& folder, SmallDisk&) {
       std::filesystem::create_directory(folder.Path("locked"));
       const std::string target = folder.Write("locked/old", kOldBytes);
       chmod(target.c_str(), 0666);
       chmod(folder.Path("locked").c_str(), 0555);
       chmod(folder.Path().c_str(), 0755);
       return Place{target, folder.Path("locked"), "", true};
     },
     "Dateizugriff verweigert", kCannotCreate},
    {"a folder on a read-only medium",
     [](const TempFolder&, SmallDisk& disk) {
       if (!disk.Mounted()) return Place{"", "", "mounting a tmpfs needs root"};
       const std::string target = disk.Folder().Write("old", kOldBytes);
       if (mount("tmpfs", disk.Folder().Path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) !=
           0) {
         return Place{"", "", "the tmpfs cannot be made read-only"};
       }
       return Place{target, disk.Folder().Path(), ""};
     },
     "E/A-Fehler 19", kCannotCreate},
    {"a target that is a folder",
     [](const TempFolder& folder, SmallDisk&) {
       std::filesystem::create_directory(folder.Path("target"));
       folder.Write("target/inside", kOldBytes);
       return Place{folder.Path("target"), folder.Path(), ""};
     },
     "Dateizugriff verweigert", kCannotCreate},
};

// The file or folder at `path`, as bytes or as its listing, to compare before and after.
std::string Snapshot(const std::string& path) {
  if (std::filesystem::is_directory(path)) {
    std::string listing = "folder:";
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      listing += " " + entry.path().filename().string() + "=" + ReadFile(entry.path().string());
    }
    return listing;
  }
  if (std::filesystem::is_character_file(path)) return "device";
  return ReadFile(path);
}

Names NamesIn(const std::string& folder) {
  Names names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SaveFaults, EachGivesItsMessageAndLosesNothing) {
  for (const Fault& fault : kFaults) {
    for (const Writer& writer : kWriters) {
      SCOPED_TRACE(std::string(fault.name) + ", " + writer.name);
      TempFolder folder;
      SmallDisk disk(64 * 1024);
      const Place place = fault.make(folder, disk);
      if (!place.skip.empty()) {
        std::cout << "[  SKIP    ] " << fault.name << ": " << place.skip << "\n";
        continue;
      }
      const std::string before = Snapshot(place.target);
      const Names names = NamesIn(place.folder);
      const std::string message =
          place.unprivileged
              ? testing::AsUnprivileged([&] { return SaveMessage(writer, place.target); })
              : SaveMessage(writer, place.target);
      const std::string& expected =
          writer.option == std::string("--cor") ? fault.cor_message : fault.bmp_message;
      EXPECT_EQ(message, WithTarget(expected, place.target));
      EXPECT_EQ(Snapshot(place.target), before);
      EXPECT_EQ(NamesIn(place.folder), names);
      if (place.unprivileged) chmod(place.folder.c_str(), 0755);  // so that it can be removed
    }
  }
}

// corbatch meets the same faults with the same messages, as the window's error box shows them.
TEST(SaveFaults, CorbatchShowsTheMessageAndLosesNothing) {
  for (const Fault& fault : kFaults) {
    for (const Writer& writer : kWriters) {
      SCOPED_TRACE(std::string(fault.name) + ", " + writer.name);
      TempFolder folder;
      SmallDisk disk(64 * 1024);
      std::string source = folder.Write("in.cor", "200\n200\n");
      {
        std::ofstream points(source, std::ios::app);
        for (int x = 1; x <= 200; ++x) {
          for (int y = 1; y <= 200; ++y) points << x << ',' << y << '\n';
        }
      }
      chmod(source.c_str(), 0644);
      const Place place = fault.make(folder, disk);
      if (!place.skip.empty()) continue;
      const std::string before = Snapshot(place.target);
      const Names names = NamesIn(place.folder);
      const auto run = [&] {
        std::ostringstream out, err;
        const std::vector<std::string> args = {source, writer.option, place.target};
        const int code = BatchMain(args, out, err);
        return std::to_string(code) + " " + err.str();
      };
      const std::string result = place.unprivileged ? testing::AsUnprivileged(run) : run();
      const std::string& expected =
          writer.option == std::string("--cor") ? fault.cor_message : fault.bmp_message;
      EXPECT_EQ(result, "1 corbatch: " + place.target + ": " +
                            Cp1252ToUtf8(ShownMessage(WithTarget(expected, place.target))) + "\n");
      EXPECT_EQ(Snapshot(place.target), before);
      EXPECT_EQ(NamesIn(place.folder), names);
      if (place.unprivileged) chmod(place.folder.c_str(), 0755);
    }
  }
}

// A link in a sticky folder that everyone may write (/tmp) is followed only where the kernel's
// own open would follow it: when the link's owner owns the folder or is the one who saves.
// Otherwise one user's planted link would make another user's save replace a third user's
// file. The saving user is nobody; the links' owners are set as root, so this needs root.
TEST(SaveFaults, LinksAreFollowedOnlyAsTheKernelWould) {
  if (geteuid() != 0) GTEST_SKIP() << "links of other users need root";
  constexpr uid_t kNobody = 65534;
  constexpr uid_t kSomeoneElse = 4242;
  const struct {
    const char* name;
    mode_t folder_mode;
    uid_t link_owner;
    bool followed;
  } kCases[] = {
      {"sticky shared folder, link of a third user", 01777, kSomeoneElse, false},
      {"sticky shared folder, link of the saving user", 01777, kNobody, true},
      {"sticky shared folder, link of the folder's owner", 01777, 0, true},
      {"shared folder without the sticky bit", 0777, kSomeoneElse, true},
      {"sticky folder only its owner may write", 01755, kSomeoneElse, true},
  };
  for (const auto& c : kCases) {
    for (const Writer& writer : kWriters) {
      SCOPED_TRACE(std::string(c.name) + ", " + writer.name);
      TempFolder folder;
      chmod(folder.Path().c_str(), 0755);
      std::filesystem::create_directory(folder.Path("victim"));
      chmod(folder.Path("victim").c_str(), 0777);
      const std::string target = folder.Write("victim/data", kOldBytes);
      chmod(target.c_str(), 0666);
      std::filesystem::create_directory(folder.Path("shared"));
      chmod(folder.Path("shared").c_str(), c.folder_mode);
      const std::string link = folder.Path("shared/out");
      ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
      ASSERT_EQ(lchown(link.c_str(), c.link_owner, c.link_owner), 0);

      const std::string message =
          testing::AsUnprivileged([&] { return SaveMessage(writer, link); });

      const std::string& refused =
          writer.option == std::string("--cor") ? "Dateizugriff verweigert" : kCannotCreate;
      EXPECT_EQ(message, c.followed ? "saved" : WithTarget(refused, link));
      EXPECT_EQ(ReadFile(target) == kOldBytes, !c.followed);
      EXPECT_EQ(NamesIn(folder.Path("victim")), Names{"data"});
      EXPECT_EQ(NamesIn(folder.Path("shared")), Names{"out"});
    }
  }
}

// SIGINT, SIGTERM and SIGHUP during a save end the program as they always did, but take the
// temporary file with them: in the window's save (the library call) and in corbatch.
TEST(SaveFaults, SignalsDuringASaveLeaveNoTemporaryFile) {
  constexpr std::int32_t kSide = 8000;  // a bitmap of 192 MB, long enough to catch in writing
  const struct {
    const char* name;
    bool batch;
  } kSavers[] = {{"the window's bitmap save", false}, {"corbatch --bmp", true}};
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    for (const auto& saver : kSavers) {
      SCOPED_TRACE(std::string(strsignal(signal_number)) + ", " + saver.name);
      TempFolder folder;
      const std::string source = folder.Write("in.cor", "8000\n8000\n1,1\n");
      std::filesystem::create_directory(folder.Path("out"));
      const std::string target = folder.Write("out/old.bmp", kOldBytes);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // As a program started from a shell: the signals' default actions.
        for (const int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
        if (saver.batch) {
          std::ostringstream out, err;
          BatchMain(std::vector<std::string>{source, "--bmp", target}, out, err);
        } else {
          Sheet sheet;
          sheet.SetSize(kSide, kSide);
          SaveBitmap(target, sheet);
        }
        _exit(0);
      }
      // Signalled as soon as the temporary file is there.
      bool seen = false;
      for (int i = 0; i < 20000 && !seen; ++i) {
        seen = NamesIn(folder.Path("out")).size() > 1;
        if (!seen) usleep(1000);
      }
      kill(child, signal_number);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(seen);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number);
      EXPECT_EQ(NamesIn(folder.Path("out")), Names{"old.bmp"});
      EXPECT_EQ(ReadFile(target), kOldBytes);
    }
  }
}

}  // namespace
}  // namespace corview
