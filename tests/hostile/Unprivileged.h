#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace corview::testing {

// Runs `body` in a child process without root's rights (as root the child becomes the user
// nobody), so that file permissions refuse there as they do for any user: root passes every
// permission check, and CI runs as root. Returns what `body` returned.
inline std::string AsUnprivileged(const std::function<std::string()>& body) {
  constexpr uid_t kNobody = 65534;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) std::abort();
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    close(pipe_fds[0]);
    std::string result;
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      result = "could not give up root";
    } else {
      result = body();
    }
    [[maybe_unused]] const ssize_t ignored = write(pipe_fds[1], result.data(), result.size());
    _exit(0);  // no destructors: the parent's folders are the parent's to remove
  }
  close(pipe_fds[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return result;
}

}  // namespace corview::testing
