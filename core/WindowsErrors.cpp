// Users see the messages a Windows file layer would give, so every errno becomes the Windows
// error number with the same meaning:
//
//   errno                           Windows number   meaning
//   ENOENT, parent folder exists    2                file not found
//   ENOENT, parent folder missing   3                path not found
//   ENOTDIR (a file used as folder) 3                path not found
//   EMFILE, ENFILE                  4                too many open files
//   EACCES, EPERM, EISDIR           5                access denied (also: a folder as file)
//   ENOMEM                          8                not enough memory
//   EXDEV                           17               not the same device
//   EROFS                           19               write-protected medium
//   ENXIO, ENODEV                   21               device not ready
//   ETXTBSY, EBUSY                  32               file in use (sharing violation)
//   EEXIST                          80               file exists
//   EINVAL                          87               invalid parameter
//   EPIPE                           109              broken pipe
//   ENOSPC, EDQUOT                  112              disk full
//   ENAMETOOLONG                    206              file name too long
//   EFBIG                           223              file too large
//   EIO                             1117             I/O device error
//   ELOOP                           1921             name cannot be resolved (link loop)
//   anything else                   31               device not functioning
//
// and each number has the message a Windows file layer shows for it:
//
//   number   message
//   2        "Datei nicht gefunden"
//   3        "Ungültiger Dateiname"
//   4        "Zu viele geöffnete Dateien"
//   5        "Dateizugriff verweigert"
//   100      "Versuch hinter dem Dateiende zu lesen"
//   101      "Zu wenig Speicherplatz"
//   106      "Ungültige numerische Eingabe"
//   other    "E/A-Fehler %d" with the number
#include "core/WindowsErrors.h"

#include <cerrno>

#include "core/Errors.h"
#include "core/Numbers.h"
#include "core/Os.h"

namespace corview {
namespace {

// The name with its symbolic links followed as far as they lead: a dangling link is about the
// file it names.
std::string FollowLinks(std::string path) {
  constexpr int kMaxLinkHops = 40;
  for (int hops = 0; hops < kMaxLinkHops; ++hops) {
    os::FileStatus status;
    std::string link;
    if (os::LinkStatusOf(path, status) != 0 || status.kind != os::FileKind::kLink ||
        os::ReadLink(path, link) != 0) {
      break;
    }
    const std::string::size_type slash = path.find_last_of('/');
    path = link.starts_with('/') || slash == std::string::npos ? link
                                                               : path.substr(0, slash + 1) + link;
  }
  return path;
}

// Linux says ENOENT both for a missing file and for a missing folder on the way to it;
// Windows tells the two apart.
bool ParentFolderExists(const std::string& named) {
  const std::string path = FollowLinks(named);
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;  // the current folder
  while (slash > 0 && path[slash - 1] == '/') --slash;
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  os::FileStatus status;
  return os::StatusOf(parent, status) == 0 && status.kind == os::FileKind::kFolder;
}

}  // namespace

int WindowsErrorCode(int errno_value, const std::string& path) {
  switch (errno_value) {
    case ENOENT:
      return ParentFolderExists(path) ? 2 : 3;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
      return 5;
    case ENOMEM:
      return 8;
    case EXDEV:
      return 17;
    case EROFS:
      return 19;
    case ENXIO:
    case ENODEV:
      return 21;
    case ETXTBSY:
    case EBUSY:
      return 32;
    case EEXIST:
      return 80;
    case EINVAL:
      return 87;
    case EPIPE:
      return 109;
    case ENOSPC:
    case EDQUOT:
      return 112;
    case ENAMETOOLONG:
      return 206;
    case EFBIG:
      return 223;
    case EIO:
      return 1117;
    case ELOOP:
      return 1921;
    default:
      return 31;
  }
}

std::string WindowsErrorMessage(int code) {
  switch (code) {
    case 2:
      return "Datei nicht gefunden";
    case 3:
      return "Ung\xFCltiger Dateiname";
    case 4:
      return "Zu viele ge\xF6"
             "ffnete Dateien";
    case 5:
      return "Dateizugriff verweigert";
    case 100:
      return "Versuch hinter dem Dateiende zu lesen";
    case 101:
      return "Zu wenig Speicherplatz";
    case 106:
      return "Ung\xFCltige numerische Eingabe";
    default:
      return "E/A-Fehler " + IntToStr(code);
  }
}

void ThrowInOutError(int errno_value, const std::string& path) {
  throw InOutError(WindowsErrorCode(errno_value, path));
}

}  // namespace corview
