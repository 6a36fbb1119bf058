#include "jobs.h"

#include <fcntl.h>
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

// `group`: the process group the job joins, 0 for one of its own, which then
// takes `foreground_tty`'s foreground (when it is a terminal's).
class SpawnSettings {
 public:
  SpawnSettings(const std::filesystem::path& folder, int foreground_tty, pid_t group) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str());
    if (foreground_tty >= 0 && group == 0) posix_spawn_file_actions_addtcsetpgrp_np(&actions_, foreground_tty);
    posix_spawnattr_init(&attributes_);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setpgroup(&attributes_, group);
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

// ---- The group's leader, for a caller that keeps the interrupt key ----
//
// A forked process of the caller's that only waits: it leads the job's
// group, so the group lives (and a Ctrl-C reaches someone in it) from
// before the program starts until the caller has its own modes back, even
// after the program has ended. It ends when the caller closes its pipe (or
// ends itself), with status 1 when SIGINT reached it.

volatile sig_atomic_t leader_interrupted = 0;

void note_interrupt(int) { leader_interrupted = 1; }

// In the forked child: async-signal-safe calls only.
[[noreturn]] void lead_group(int control_fd) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &action, nullptr);
  action.sa_handler = note_interrupt;
  sigaction(SIGINT, &action, nullptr);
  // Ctrl-\ is the program's to end by; a stop is the program's too: a
  // leader stopped after the program has ended would never end.
  action.sa_handler = SIG_IGN;
  for (int sig : {SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) sigaction(sig, &action, nullptr);
  setpgid(0, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  char byte;
  while (read(control_fd, &byte, 1) != 0 && errno == EINTR) {
  }
  _exit(leader_interrupted ? 1 : 0);
}

class GroupLeader {
 public:
  // pid() is 0 when no leader could be made; the job then leads its own group.
  GroupLeader() {
    int control[2];
    if (pipe2(control, O_CLOEXEC) != 0) return;
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);  // no handler of the caller's runs in the child
    pid_ = fork();
    if (pid_ == 0) {
      close(control[1]);
      lead_group(control[0]);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(control[0]);
    if (pid_ < 0) {
      pid_ = 0;
      close(control[1]);
      return;
    }
    control_ = control[1];
    setpgid(pid_, pid_);  // as the child does: whichever comes first
  }
  ~GroupLeader() { end(); }
  GroupLeader(const GroupLeader&) = delete;
  GroupLeader& operator=(const GroupLeader&) = delete;

  pid_t pid() const { return pid_; }

  // Whether SIGINT reached the group while the leader led it.
  bool end() {
    if (pid_ == 0) return false;
    close(control_);
    kill(pid_, SIGCONT);  // stopped from outside, it could not see its pipe close
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    pid_ = 0;
    return r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 1;
  }

 private:
  pid_t pid_ = 0;
  int control_ = -1;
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
void wait_for_end(pid_t child, pid_t group, int tty) {
  const signals::ChildForwarding forwarding(group);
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
    if (tty >= 0 && tcgetpgrp(tty) == getpgrp()) give_foreground(tty, group);
    kill(-group, SIGCONT);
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

// The job's own group takes the foreground as it starts (posix_spawn sees to
// it), and gives it back when it has ended.
ProgramEnd run_plain_job(const JobStart& start, const std::vector<char*>& argv, const std::vector<char*>& envp) {
  const int tty = foreground_terminal();
  const SpawnSettings settings(start.folder, tty, 0);
  pid_t child = 0;
  const int err =
      posix_spawn(&child, start.program.c_str(), settings.actions(), settings.attributes(), argv.data(), envp.data());
  // A refused start may have handed the foreground to the dead child already.
  if (err != 0) {
    give_foreground(tty, getpgrp());
    return ProgramEnd::not_started(err);
  }
  wait_for_end(child, child, tty);
  give_foreground(tty, getpgrp());
  return reap(child);
}

// The hand-over of JobTerminal: the leader's group has the foreground before
// the job's modes are set, and the caller's modes are back before it takes
// the foreground again, so the interrupt key makes a signal only for the
// job's group. A start that was refused goes through the same steps.
ProgramEnd run_watched_job(const JobStart& start, const std::vector<char*>& argv, const std::vector<char*>& envp) {
  const JobTerminal& terminal = *start.terminal;
  const int tty = foreground_terminal();
  GroupLeader leader;
  if (leader.pid() == 0) {
    terminal.job_has_foreground();
    const ProgramEnd end = run_plain_job(start, argv, envp);
    terminal.job_ended();
    return end;
  }
  give_foreground(tty, leader.pid());
  terminal.job_has_foreground();
  const SpawnSettings settings(start.folder, tty, leader.pid());
  pid_t child = 0;
  const int err =
      posix_spawn(&child, start.program.c_str(), settings.actions(), settings.attributes(), argv.data(), envp.data());
  if (err == 0) wait_for_end(child, leader.pid(), tty);
  terminal.job_ended();
  give_foreground(tty, getpgrp());
  if (leader.end()) terminal.interrupted();
  return err != 0 ? ProgramEnd::not_started(err) : reap(child);
}

}  // namespace

ProgramEnd run_job(const JobStart& start) {
  std::vector<std::string> arguments = start.arguments;
  std::vector<std::string> environment = start.environment;
  const std::vector<char*> argv = c_strings(arguments);
  const std::vector<char*> envp = c_strings(environment);
  return start.terminal ? run_watched_job(start, argv, envp) : run_plain_job(start, argv, envp);
}

}  // namespace con
