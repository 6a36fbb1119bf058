#include "console/posix/command_interpreter.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <variant>

#include "console/dos_command.h"
#include "console/fatal.h"
#include "console/files.h"
#include "error_numbers.h"
#include "jobs.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX leaves it to the program

namespace con {

// ---- Environment ------------------------------------------------------------------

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

// ---- Interpreter ----------------------------------------------------------------------

namespace {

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

// The command runs as a job of its own (jobs.h); its own exit status is no
// concern of the program's.
int PosixCommandInterpreter::run_shell(const std::filesystem::path& program,
                                       const std::vector<std::string>& arguments) {
  const ProgramEnd end = run_job(JobStart{program, arguments, environment_.entries(), working_folder_});
  return end.kind == ProgramEnd::Kind::not_started ? refusal_number(end.code, program) : 0;
}

}  // namespace con
