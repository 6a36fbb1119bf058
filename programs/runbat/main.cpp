// runbat: runs a DOS batch file in the terminal, with the episodes as its
// programs. main only reads the command line; run_program builds the real
// machine.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/environment.h"
#include "console/run_program.h"
#include "runbat/built_ins.h"
#include "runbat/console_screen.h"
#include "runbat/demo_folder.h"
#include "runbat/interpreter.h"

namespace {

constexpr const char* help_text =
    "Usage: runbat [--cmd] BATCHFILE [ARGUMENTS...]\n"
    "       runbat [--cmd] /C COMMAND-LINE\n"
    "       runbat --demo\n"
    "Runs a DOS batch file in this terminal as the DOS 6 command interpreter did.\n"
    "The current folder is drive C:. The episodes shootout, commrepair and\n"
    "countdown run by name (also as SHOOTOUT.EXE, COMMREPA, COUNTDOW.COM, ...),\n"
    "found beside runbat or on the PATH. Other DOS programs cannot run here.\n"
    "A batch file is read as Windows' cmd.exe reads it when it is a .CMD file,\n"
    "when --cmd is given, or when it uses at a command's place (not in ECHO\n"
    "text or REM) any of these:\n"
    "%s.\n"
    "\n"
    "  /C LINE      run one command line and end (as COMSPEC /C)\n"
    "  --cmd        read the batch file (or the /C line) as cmd.exe's\n"
    "  --demo       play the demo adventure in your copy of it, made the first\n"
    "               time in ~/.local/share/episodes/demo (or $XDG_DATA_HOME/\n"
    "               episodes/demo) and kept; remove that folder to start over\n"
    "  --help, /?   show this help\n"
    "  --version    show the version\n"
    "\n"
    "Built in:\n";

constexpr const char* help_end =
    "\n"
    "Exit status: 0 at the end of the batch or EXIT, 1 when the input ended\n"
    "while a key was wanted, 2 for an unknown option or a batch file outside\n"
    "drive C:, 3 when the batch file is not found, 4 when the demo cannot be\n"
    "set up, 130 when the batch job was terminated.\n"
    "Settings (EPISODES_SOUND, EPISODES_BLINK, COLORTERM, ...) as for the episodes.\n"
    "See man 6 runbat.\n";

// The usage, the built-in commands from their table, and the rest.
std::string help() {
  std::string usage = help_text;
  std::string constructs(runbat::cmd_only_constructs);
  usage.replace(usage.find("%s"), 2, constructs);
  return usage + runbat::built_in_help() + help_end;
}

// A wrong command line: runbat's own words on standard error, and status 2.
constexpr int usage_error = 2;
constexpr int demo_error = 4;

// The episodes come from beside runbat first, then from the PATH as it was
// when runbat started.
std::vector<std::string> episode_folders(con::HostLookups& host, const std::string& runner,
                                         const runbat::Settings& settings) {
  std::vector<std::string> folders{std::filesystem::path(runner).parent_path().string()};
  for (const auto& [name, value] : settings.environment) {
    if (name != "PATH") continue;
    for (std::string& folder : host.search_folders(value)) folders.push_back(std::move(folder));
    break;
  }
  return folders;
}

// What the runner learns of its host: its own file (COMSPEC for the
// programs it starts) and where the episodes are.
void learn_host(con::HostLookups& host, runbat::Settings& settings) {
  settings.runner_path = host.own_location();
  const auto folders = episode_folders(host, settings.runner_path, settings);
  settings.find_episode = [&host, folders](const std::string& episode) -> std::optional<std::string> {
    for (const auto& folder : folders) {
      if (auto program = host.program_file(folder, episode)) return program;
    }
    return std::nullopt;
  };
}

// runbat --demo: into the player's copy of the demo, brought up to date from
// the installed one; the folder to play in, or nullopt after saying why not.
std::optional<std::filesystem::path> enter_demo_folder(const std::string& runner) {
  auto folder = runbat::player_demo_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (!folder) {
    std::fputs("runbat: --demo needs HOME, the folder its copy of the demo goes in\n", stderr);
    return std::nullopt;
  }
  std::string failure =
      runbat::bring_demo_up_to_date(runbat::installed_demo(runner, EPISODES_DEMO_FROM_PROGRAMS), *folder);
  std::error_code ec;
  if (failure.empty()) std::filesystem::current_path(*folder, ec);
  if (ec) failure = "cannot change to " + folder->string() + ": " + ec.message();
  if (!failure.empty()) {
    std::fprintf(stderr, "runbat: --demo: %s\n", failure.c_str());
    return std::nullopt;
  }
  return folder;
}

// The batch file with its arguments, or (without one) the /C line, over the
// real machine; runbat's exit status.
int run_batch_job(con::Console& console, con::RunnerPlatform& platform, const runbat::Settings& settings,
                  const std::optional<std::string>& batch, const std::vector<std::string>& arguments) {
  runbat::ConsoleScreen screen(console, platform);
  runbat::Machine machine{screen,           platform.files(), platform.folders(), platform.programs(),
                          platform.clock(), platform.host()};
  const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  if (batch) return runbat::run_batch(machine, settings, *batch, rest).status;
  std::string line;
  for (size_t i = 0; i < rest.size(); ++i) line += (i > 0 ? " " : "") + rest[i];
  return runbat::run_command_line(machine, settings, line).status;
}

// --cmd before the rest: every batch file (and the /C line) is cmd.exe's.
bool take_cmd_switch(std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments[0] != "--cmd") return false;
  arguments.erase(arguments.begin());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  const bool cmd_dialect = take_cmd_switch(arguments);
  if (arguments.empty()) {
    std::fputs(help().c_str(), stderr);
    return usage_error;
  }
  if (arguments[0] == "--help" || arguments[0] == "/?" || arguments[0] == "-h") {
    std::fputs(help().c_str(), stdout);
    return 0;
  }
  if (arguments[0] == "--version") {
    std::fputs(con::version_text({.name = "runbat", .summary = {}, .usage = {}}).c_str(), stdout);
    return 0;
  }
  // A word that starts with '-' is an option; a batch file of such a name runs
  // as ./-NAME.BAT.
  if (arguments[0].size() > 1 && arguments[0][0] == '-' && arguments[0] != "--demo") {
    std::fprintf(stderr, "runbat: unknown option %s (runbat --help lists the options)\n", arguments[0].c_str());
    return usage_error;
  }
  const bool demo = arguments[0] == "--demo";
  const bool one_line = arguments[0] == "/C" || arguments[0] == "/c";
  std::optional<std::string> batch;
  std::optional<std::filesystem::path> demo_folder;
  runbat::Settings settings;
  settings.environment = con::Environment::from_process().variables();
  settings.cmd_dialect = cmd_dialect;
  con::ProgramOptions options;
  // Ctrl-C asks whether to terminate the batch job instead of ending runbat.
  options.ctrl_c_recorded = true;
  options.before_start = [&](con::HostLookups& host) -> std::optional<int> {
    if (demo) {
      demo_folder = enter_demo_folder(host.own_location());
      if (!demo_folder) return demo_error;
      batch = "ADVENT.BAT";
      return std::nullopt;
    }
    if (one_line) return std::nullopt;
    batch = host.dos_path(arguments[0]);
    if (batch) return std::nullopt;
    std::fprintf(stderr,
                 "runbat: %s is outside the current folder, which is drive C:.\n"
                 "Change to the adventure's folder first.\n",
                 arguments[0].c_str());
    return usage_error;
  };

  // At the terminal's cursor until the first clear.
  const int status = con::run_program("runbat", runbat::ConsoleScreen::lines(), argc, argv, options,
                                      [&](con::Console& console, con::RunnerPlatform& platform) {
                                        learn_host(platform.host(), settings);
                                        return run_batch_job(console, platform, settings, batch, arguments);
                                      });
  // Said below the story's last screen; the folder alone fills most of a row.
  if (demo_folder) {
    std::fprintf(stderr, "The demo is played in\n  %s\nRemove that folder to start it over.\n", demo_folder->c_str());
  }
  return status;
}
