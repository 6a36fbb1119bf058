#include "console/posix/command_interpreter.h"

#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <variant>

#include "console/dos_command.h"
#include "console/fatal.h"
#include "console/files.h"
#include "error_numbers.h"
#include "signals.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX leaves it to the program

namespace con {

// ---- Environment ------------------------------------------------------------------

Environment::Environment(std::vector<std::pair<std::string, std::string>> variables)
    : variables_(std::move(variables)) {}

Environment Environment::from_process() {
  std::vector<std::pair<std::string, std::string>> variables;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    variables.emplace_back(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return Environment(std::move(variables));
}

std::optional<std::string> Environment::find(std::string_view name) const {
  for (const auto& [n, value] : variables_) {
    if (n == name) return value;
  }
  return std::nullopt;
}

std::vector<std::string> Environment::entries() const {
  std::vector<std::string> result;
  result.reserve(variables_.size());
  for (const auto& [name, value] : variables_) result.push_back(name + "=" + value);
  return result;
}

// ---- Interpreter ----------------------------------------------------------------------

namespace {

std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> result;
  result.reserve(strings.size() + 1);
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// A missing program is 53, a missing folder on its path 76.
int refusal_number(int err, const std::filesystem::path& program) {
  if (err == ENOENT) {
    std::error_code ec;
    if (!std::filesystem::is_directory(program.parent_path(), ec)) return error::path_not_found;
  }
  return error_number_for_errno(err);
}

// COMSPEC counts only when it names this project's batch runner by an
// absolute path: the runner sets it so that the commands of the programs it
// starts reach its own batch files, as COMMAND.COM /C did.
std::optional<std::filesystem::path> batch_runner_in(const Environment& environment) {
  const std::optional<std::string> comspec = environment.find("COMSPEC");
  if (!comspec) return std::nullopt;
  const std::filesystem::path path(comspec->substr(std::min(comspec->find_first_not_of(' '), comspec->size())));
  if (!path.is_absolute() || path.filename() != "runbat") return std::nullopt;
  return path;
}

// The child starts with the signals the program handles back at their
// defaults and none blocked, as a freshly started command expects. It runs
// as a job of its own, as under a shell: in a process group of its own that
// has the terminal's foreground (`foreground_tty`, when the program has it)
// while it runs.
class SpawnSettings {
 public:
  SpawnSettings(const std::filesystem::path& folder, int foreground_tty) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str());
    if (foreground_tty >= 0) posix_spawn_file_actions_addtcsetpgrp_np(&actions_, foreground_tty);
    posix_spawnattr_init(&attributes_);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGCHLD, SIGWINCH,
                  SIGCONT, SIGALRM, SIGUSR1, SIGUSR2}) {
      sigaddset(&defaults, s);
    }
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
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

// ---- Waiting for the command ----

// The terminal among the standard descriptors whose foreground the program
// has, -1 if none: the command gets that foreground while it runs.
int foreground_terminal() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (isatty(fd) && tcgetpgrp(fd) == getpgrp()) return fd;
  }
  return -1;
}

// Hands the terminal's foreground to a process group. The program does so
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

// Waits for the command's job to end. A stop of it (Ctrl-Z reaches the job
// alone) stops the program too, so the shell above sees the whole job stop;
// continued, the program gives the job the terminal again if it has it, and
// the job goes on. SIGTERM and SIGHUP are passed on to the whole job
// meanwhile (the program ends by them once the command has).
void wait_for_job(pid_t child, int tty) {
  const signals::ChildForwarding forwarding(child);
  for (;;) {
    // Waited for without reaping, so the group stays the job's as long as a
    // signal may be passed on to it.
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

}  // namespace

PosixCommandInterpreter::PosixCommandInterpreter(FileSystem& files, Environment environment,
                                                 std::filesystem::path working_folder, std::filesystem::path shell)
    : files_(files),
      environment_(std::move(environment)),
      working_folder_(std::move(working_folder)),
      shell_(std::move(shell)),
      batch_runner_(batch_runner_in(environment_)) {}

CommandResult PosixCommandInterpreter::run(std::string_view command_line) {
  const DosCommand command =
      translate_dos_command(command_line, [this](std::string_view name) { return environment_.find(name); });
  if (const auto* echo = std::get_if<EchoToFile>(&command)) return echo_to_file(files_, echo->file_name, echo->bytes);
  if (const auto* refused = std::get_if<RefusedCommand>(&command)) {
    return CommandResult{0, EchoOutcome::not_created, refused->message};
  }
  if (batch_runner_) {
    // The runner replaces %NAME% itself, as data; an empty command runs nothing.
    if (command_line.empty()) return CommandResult{};
    const int refusal = run_shell(*batch_runner_, {batch_runner_->string(), "/C", std::string(command_line)});
    return CommandResult{refusal, EchoOutcome::not_an_echo, {}};
  }
  std::vector<std::string> arguments{shell_.string()};
  if (const auto* script = std::get_if<ShellScript>(&command)) {
    arguments.insert(arguments.end(), {"-c", script->script, "sh"});
    arguments.insert(arguments.end(), script->arguments.begin(), script->arguments.end());
  }
  return CommandResult{run_shell(shell_, arguments), EchoOutcome::not_an_echo, {}};
}

int PosixCommandInterpreter::run_shell(const std::filesystem::path& program,
                                       const std::vector<std::string>& arguments) {
  std::vector<std::string> argument_copy = arguments;
  std::vector<std::string> entries = environment_.entries();
  const std::vector<char*> argv = c_strings(argument_copy);
  const std::vector<char*> envp = c_strings(entries);
  const int tty = foreground_terminal();
  const SpawnSettings settings(working_folder_, tty);
  pid_t child = 0;
  const int err =
      posix_spawn(&child, program.c_str(), settings.actions(), settings.attributes(), argv.data(), envp.data());
  if (err != 0) return refusal_number(err, program);
  // The command's own exit status is no concern of the program's.
  wait_for_job(child, tty);
  give_foreground(tty, getpgrp());
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return 0;
}

}  // namespace con
