#include "console/test_support/child_process.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/testing/test_platform.h"

namespace con::testing {

int result_in_child(const std::function<int()>& work, ChildLimits limits) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (limits.unprivileged && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(255);
    }
    if (limits.file_size_limit) {
      std::signal(SIGXFSZ, SIG_IGN);  // the short write is the signal we want
      const rlimit limit{*limits.file_size_limit, *limits.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(255);
    }
    if (limits.no_free_descriptor) {
      // Every descriptor below the lowest free one is open: that number as
      // the limit makes the next open fail.
      const int lowest = ::dup(0);
      if (lowest < 0) ::_exit(255);
      ::close(lowest);
      const rlimit limit{static_cast<rlim_t>(lowest), static_cast<rlim_t>(lowest)};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(255);
    }
    ::_exit(work() & 0xff);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}

int fatal_number_in_child(const std::function<void()>& step, ChildLimits limits) {
  return result_in_child([&] { return fatal_number(step); }, limits);
}

}  // namespace con::testing
