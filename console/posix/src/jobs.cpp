#include "jobs.h"

#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "signals.h"

namespace con {

namespace {

std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> result;
  result.reserve(strings.size() + 1);
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// ---- Starting ----

// The terminal among the standard descriptors whose foreground the caller
// has, -1 if none: the job gets that foreground while it runs.
int foreground_terminal() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (isatty(fd) && tcgetpgrp(fd) == getpgrp()) return fd;
  }
  return -1;
}

class SpawnSettings {
 public:
  SpawnSettings(const std::filesystem::path& folder, int foreground_tty) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str());
    if (foreground_tty >= 0) posix_spawn_file_actions_addtcsetpgrp_np(&actions_, foreground_tty);
    posix_spawnattr_init(&attributes_);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setpgroup(&attributes_, 0);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  }
  ~SpawnSettings() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// ---- Waiting ----

// Hands the terminal's foreground to a process group. The caller does so
// from the background too (taking it back), which SIGTTOU would otherwise stop.
void give_foreground(int tty, pid_t group) {
  if (tty < 0) return;
  sigset_t ttou, previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &previous);
  tcsetpgrp(tty, group);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Waits for the job to end, without reaping it, so the group stays the job's
// as long as a signal may be passed on to it. Continued after a stop, the
// caller gives the job the terminal again if it has it, and the job goes on.
void wait_for_end(pid_t child, int tty) {
  const signals::ChildForwarding forwarding(child);
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WSTOPPED | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (info.si_code != CLD_STOPPED && info.si_code != CLD_TRAPPED) return;
    ::waitid(P_PID, static_cast<id_t>(child), &info, WSTOPPED);  // this stop is seen
    give_foreground(tty, getpgrp());
    raise(SIGSTOP);
    if (tty >= 0 && tcgetpgrp(tty) == getpgrp()) give_foreground(tty, child);
    kill(-child, SIGCONT);
  }
}

// A job whose status cannot be had (reaped by someone else) ran: it counts
// as ended well.
ProgramEnd reap(pid_t child) {
  int status = 0;
  pid_t r;
  while ((r = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  if (r < 0) return ProgramEnd::exited_with(0);
  if (WIFSIGNALED(status)) return ProgramEnd::signalled_by(WTERMSIG(status));
  return ProgramEnd::exited_with(WEXITSTATUS(status));
}

}  // namespace

ProgramEnd run_job(const JobStart& start) {
  std::vector<std::string> arguments = start.arguments;
  std::vector<std::string> environment = start.environment;
  const std::vector<char*> argv = c_strings(arguments);
  const std::vector<char*> envp = c_strings(environment);
  const int tty = foreground_terminal();
  const SpawnSettings settings(start.folder, tty);
  pid_t child = 0;
  const int err =
      posix_spawn(&child, start.program.c_str(), settings.actions(), settings.attributes(), argv.data(), envp.data());
  if (err != 0) return ProgramEnd::not_started(err);
  wait_for_end(child, tty);
  give_foreground(tty, getpgrp());
  return reap(child);
}

}  // namespace con
