// runbat: runs a DOS batch file in the terminal, with the episodes as its
// programs. main only reads the command line; run_program builds the real
// machine.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/posix/command_interpreter.h"
#include "console/posix/run_program.h"
#include "runbat/built_ins.h"
#include "runbat/console_screen.h"
#include "runbat/interpreter.h"

namespace {

constexpr const char* version_text = "runbat 1.0\n";

constexpr const char* help_text =
    "Usage: runbat BATCHFILE [ARGUMENTS...]\n"
    "       runbat /C COMMAND-LINE\n"
    "Runs a DOS batch file in this terminal as the DOS 6 command interpreter did.\n"
    "The current folder is drive C:. The episodes shootout, commrepair and\n"
    "countdown run by name (also as SHOOTOUT.EXE, COMMREPA, COUNTDOW.COM, ...),\n"
    "found beside runbat or on the PATH. Other DOS programs cannot run here.\n"
    "\n"
    "  /C LINE      run one command line and end (as COMSPEC /C)\n"
    "  --help, /?   show this help\n"
    "  --version    show the version\n"
    "\n"
    "Built in:\n";

constexpr const char* help_end =
    "\n"
    "Exit status: 0 at the end of the batch or EXIT, 1 when the input ended\n"
    "while a key was wanted, 2 for an unknown option or a batch file outside\n"
    "drive C:, 3 when the batch file is not found, 130 when the batch job was\n"
    "terminated.\n"
    "Settings (EPISODES_SOUND, EPISODES_BLINK, COLORTERM, ...) as for the episodes.\n"
    "See man 6 runbat.\n";

// The usage, the built-in commands from their table, and the rest.
std::string help() { return help_text + runbat::built_in_help() + help_end; }

// A wrong command line: runbat's own words on standard error, and status 2.
constexpr int usage_error = 2;

std::string own_path(const char* argv0) {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) path = std::filesystem::absolute(argv0, ec);
  return path.string();
}

// The episodes come from beside runbat first, then from the PATH as it was
// when runbat started.
std::vector<std::filesystem::path> episode_folders(const std::string& runner) {
  std::vector<std::filesystem::path> folders{std::filesystem::path(runner).parent_path()};
  if (const char* path = std::getenv("PATH")) {
    std::string text(path);
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find(':', start);
      if (end == std::string::npos) end = text.size();
      if (end > start) folders.emplace_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
  return folders;
}

// A batch file named by its path on this machine becomes its DOS name on
// drive C:, the current folder.
std::optional<std::string> dos_name_of(const std::string& argument) {
  if (argument.find('/') == std::string::npos) return argument;
  std::error_code ec;
  const auto relative = std::filesystem::relative(argument, std::filesystem::current_path(), ec);
  const std::string text = relative.string();
  if (ec || text.empty() || text.rfind("..", 0) == 0) return std::nullopt;
  std::string dos;
  for (char c : text) dos += c == '/' ? '\\' : c;
  return dos;
}

// The batch file with its arguments, or (without one) the /C line, over the
// real machine; runbat's exit status.
int run_batch_job(con::Console& console, con::Platform& platform, const runbat::Settings& settings,
                  const std::optional<std::string>& batch, const std::vector<std::string>& arguments) {
  runbat::ConsoleScreen screen(console, platform);
  runbat::Machine machine{screen, platform.files(), platform.folders(), platform.programs(), platform.clock()};
  const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  if (batch) return runbat::run_batch(machine, settings, *batch, rest).status;
  std::string line;
  for (size_t i = 0; i < rest.size(); ++i) line += (i > 0 ? " " : "") + rest[i];
  return runbat::run_command_line(machine, settings, line).status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.empty()) {
    std::fputs(help().c_str(), stderr);
    return usage_error;
  }
  if (arguments[0] == "--help" || arguments[0] == "/?" || arguments[0] == "-h") {
    std::fputs(help().c_str(), stdout);
    return 0;
  }
  if (arguments[0] == "--version") {
    std::fputs(version_text, stdout);
    return 0;
  }
  // A word that starts with '-' is an option; a batch file of such a name runs
  // as ./-NAME.BAT.
  if (arguments[0].size() > 1 && arguments[0][0] == '-') {
    std::fprintf(stderr, "runbat: unknown option %s (runbat --help lists the options)\n", arguments[0].c_str());
    return usage_error;
  }
  const bool one_line = arguments[0] == "/C" || arguments[0] == "/c";
  std::optional<std::string> batch;
  if (!one_line) {
    batch = dos_name_of(arguments[0]);
    if (!batch) {
      std::fprintf(stderr,
                   "runbat: %s is outside the current folder, which is drive C:.\n"
                   "Change to the adventure's folder first.\n",
                   arguments[0].c_str());
      return usage_error;
    }
  }
  runbat::Settings settings;
  settings.environment = con::Environment::from_process().variables();
  settings.runner_path = own_path(argv[0]);
  const auto folders = episode_folders(settings.runner_path);
  settings.find_episode = [folders](const std::string& episode) -> std::optional<std::string> {
    for (const auto& folder : folders) {
      const auto candidate = folder / episode;
      if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) {
        return std::filesystem::absolute(candidate).string();
      }
    }
    return std::nullopt;
  };

  // At the terminal's cursor until the first clear; Ctrl-C asks whether to
  // terminate the batch job instead of ending runbat.
  return con::run_program("runbat", runbat::ConsoleScreen::lines(), argc, argv, con::ProgramOptions{true},
                          [&](con::Console& console, con::Platform& platform) {
                            return run_batch_job(console, platform, settings, batch, arguments);
                          });
}
