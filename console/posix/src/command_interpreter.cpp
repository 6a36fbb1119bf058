#include "console/posix/command_interpreter.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The interpreter's own complaints go where its output would: the terminal.
void show_message(std::string_view message) {
  const std::string line = std::string(message) + "\n";
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> result;
  result.reserve(strings.size() + 1);
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// A missing shell is 53, a missing folder on its path 76.
int refusal_number(int err, const std::filesystem::path& shell) {
  if (err == ENOENT) {
    std::error_code ec;
    if (!std::filesystem::is_directory(shell.parent_path(), ec)) return error::path_not_found;
  }
  return error_number_for_errno(err);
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
      shell_(std::move(shell)) {}

int PosixCommandInterpreter::run(std::string_view command_line) {
  const DosCommand command =
      translate_dos_command(command_line, [this](std::string_view name) { return environment_.find(name); });
  if (const auto* echo = std::get_if<EchoToFile>(&command)) {
    echo_to_file(echo->file_name, echo->bytes);
    return 0;
  }
  if (const auto* refused = std::get_if<RefusedCommand>(&command)) {
    show_message(refused->message);
    return 0;
  }
  std::vector<std::string> arguments{shell_.string()};
  if (const auto* script = std::get_if<ShellScript>(&command)) {
    arguments.insert(arguments.end(), {"-c", script->script, "sh"});
    arguments.insert(arguments.end(), script->arguments.begin(), script->arguments.end());
  }
  return run_shell(arguments);
}

// What goes wrong inside the interpreter is its own affair: it says so and the
// program carries on (a missing file shows up when the program reads it).
void PosixCommandInterpreter::echo_to_file(const std::string& name, const std::string& bytes) {
  int error = 0;
  const std::unique_ptr<OutputFile> file = files_.open_output(name, error);
  if (!file) {
    show_message("File creation error");
    return;
  }
  if (file->write(bytes) != bytes.size()) {
    show_message("Insufficient disk space");
    return;
  }
  if (file->commit() != 0) show_message("File creation error");
}

int PosixCommandInterpreter::run_shell(const std::vector<std::string>& arguments) {
  std::vector<std::string> argument_copy = arguments;
  std::vector<std::string> entries = environment_.entries();
  const std::vector<char*> argv = c_strings(argument_copy);
  const std::vector<char*> envp = c_strings(entries);
  const SpawnSettings settings(working_folder_);
  pid_t child = 0;
  const int err =
      posix_spawn(&child, shell_.c_str(), settings.actions(), settings.attributes(), argv.data(), envp.data());
  if (err != 0) return refusal_number(err, shell_);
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
