#include "console/posix/programs.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/fatal.h"
#include "error_numbers.h"

namespace con {

namespace {

std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// The child starts with every signal at its default and none blocked, in
// its folder, as a program started from a prompt expects.
class ChildSettings {
 public:
  explicit ChildSettings(const std::filesystem::path& folder) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str());
    posix_spawnattr_init(&attributes_);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~ChildSettings() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  ChildSettings(const ChildSettings&) = delete;
  ChildSettings& operator=(const ChildSettings&) = delete;

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// While the program runs, Ctrl-C and Ctrl-\ are the program's (the terminal
// sends them to both), as system() has it; the caller sees how it ended.
class KeyboardSignalsIgnored {
 public:
  KeyboardSignalsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved_interrupt_);
    sigaction(SIGQUIT, &ignore, &saved_quit_);
  }
  ~KeyboardSignalsIgnored() {
    sigaction(SIGINT, &saved_interrupt_, nullptr);
    sigaction(SIGQUIT, &saved_quit_, nullptr);
  }
  KeyboardSignalsIgnored(const KeyboardSignalsIgnored&) = delete;
  KeyboardSignalsIgnored& operator=(const KeyboardSignalsIgnored&) = delete;

 private:
  struct sigaction saved_interrupt_ {};
  struct sigaction saved_quit_ {};
};

}  // namespace

ProgramEnd PosixProcessRunner::run(const ProgramStart& start) {
  std::vector<std::string> argument_copy{start.program};
  argument_copy.insert(argument_copy.end(), start.arguments.begin(), start.arguments.end());
  std::vector<std::string> environment_copy = start.environment;
  const std::vector<char*> argv = c_strings(argument_copy);
  const std::vector<char*> envp = c_strings(environment_copy);
  const ChildSettings settings(start.folder.empty() ? root_ : root_ / start.folder);
  const KeyboardSignalsIgnored keyboard_signals;
  pid_t child = 0;
  const int err = posix_spawn(&child, start.program.c_str(), settings.actions(), settings.attributes(), argv.data(),
                              envp.data());
  if (err != 0) return ProgramEnd::not_started(error_number_for_errno(err));
  // A program stopped by Ctrl-Z stops us with it, so the shell above sees
  // the whole job stop; continued, the program goes on.
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(child, &status, WUNTRACED);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return ProgramEnd::not_started(error_number_for_errno(errno));
    if (WIFEXITED(status)) return ProgramEnd::exited_with(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return ProgramEnd::signalled_by(WTERMSIG(status));
    if (WIFSTOPPED(status)) {
      raise(SIGSTOP);
      kill(child, SIGCONT);
    }
  }
}

}  // namespace con
