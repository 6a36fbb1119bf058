#include "console/posix/command_interpreter.h"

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
// defaults and none blocked, as a freshly started command expects.
class SpawnSettings {
 public:
  explicit SpawnSettings(const std::filesystem::path& folder) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str());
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
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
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
  if (const auto* echo = std::get_if<EchoToFile>(&command)) return echo_to_file(echo->file_name, echo->bytes);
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

// What goes wrong inside the interpreter is its own affair: it says so and the
// program carries on; the outcome tells a read-back whether the file is its own.
// A hand-off the disk could not take leaves its file empty, never an earlier
// result.
CommandResult PosixCommandInterpreter::echo_to_file(const std::string& name, const std::string& bytes) {
  const CommandResult not_created{0, EchoOutcome::not_created, std::string(file_creation_error)};
  const CommandResult not_whole{0, EchoOutcome::not_written_whole, std::string(insufficient_disk_space)};
  int error = 0;
  std::unique_ptr<OutputFile> file = files_.open_output(name, error);
  if (!file) {
    if (error == error::disk_full) files_.empty_existing(name);
    return not_created;
  }
  if (file->write(bytes) != bytes.size()) {
    file.reset();
    files_.empty_existing(name);
    return not_whole;
  }
  const int committed = file->commit();
  if (committed == 0) return CommandResult{0, EchoOutcome::written, {}};
  file.reset();
  if (committed != error::disk_full) return not_created;
  files_.empty_existing(name);
  return not_whole;
}

int PosixCommandInterpreter::run_shell(const std::filesystem::path& program,
                                       const std::vector<std::string>& arguments) {
  std::vector<std::string> argument_copy = arguments;
  std::vector<std::string> entries = environment_.entries();
  const std::vector<char*> argv = c_strings(argument_copy);
  const std::vector<char*> envp = c_strings(entries);
  const SpawnSettings settings(working_folder_);
  pid_t child = 0;
  const int err =
      posix_spawn(&child, program.c_str(), settings.actions(), settings.attributes(), argv.data(), envp.data());
  if (err != 0) return refusal_number(err, program);
  // The command's own exit status is no concern of the program's. A command
  // stopped by Ctrl-Z stops the program with it, so the shell above sees the
  // whole job stop; continued, the command goes on.
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(child, &status, WUNTRACED);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || !WIFSTOPPED(status)) return 0;
    raise(SIGSTOP);
    kill(child, SIGCONT);
  }
}

}  // namespace con
