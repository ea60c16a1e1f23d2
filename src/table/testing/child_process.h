// A second copy of the program for tests that need two real processes on one
// base: `body` runs in a forked child, whose exit code is its result. A child
// still running after `seconds` (stuck on a lock, say) is killed by SIGALRM
// instead of hanging the test, and reads as failed.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <functional>

namespace vorna::table::testing {

// The child's exit code: body's result; 91 when it threw.
inline pid_t spawn_child(const std::function<int()>& body, unsigned seconds = 60) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(seconds);
    int rc = 90;
    try {
      rc = body();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child: %s\n", e.what());
      rc = 91;
    }
    ::_exit(rc);
  }
  return pid;
}

// The exit code of a child spawned above; -1 when it was killed or not found.
inline int child_exit_code(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vorna::table::testing
