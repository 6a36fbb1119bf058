#pragma once
// The one way a program starts, whatever the machine: run_program answers
// --help and --version, or builds the machine's platform for the program's
// display mode, runs the program over a console and returns the process's
// exit status; a failure outside the program's own steps is one plain line
// and status 70. Each program's main.cpp is one of these calls. The texts
// are the core's; each machine layer (console/posix, console/web) implements
// run_program itself.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/platform.h"

namespace con {

// What --help and --version print for a program.
struct ProgramInfo {
  std::string_view name;     // "shootout"
  std::string_view summary;  // one line: what the program is
  std::string_view usage;    // its command line, what it does and where its hand-off goes
};

// What a command line asks for. Only a lone --help, -h or --version is an
// option; every other command line is the episode's own, as it always was.
enum class ProgramRequest { play, help, version };
ProgramRequest program_request(int argc, const char* const* argv);

// The texts for standard output: the program's own usage followed by the
// settings every program reads, and one version line.
std::string help_text(const ProgramInfo& info);
std::string version_text(const ProgramInfo& info);

// What a program asks of the machine beyond its display mode.
struct ProgramOptions {
  // Ctrl-C is recorded and read as an interrupt instead of ending the
  // program (the batch runner's choice: it asks whether to end the batch).
  bool ctrl_c_recorded = false;
  // Run before the terminal is taken, with the machine's host lookups (the
  // runner checks its command line there); a status it returns ends the
  // program at once with that status.
  std::function<std::optional<int>(HostLookups&)> before_start;
};

// An episode: --help and --version answered, else the status is the
// console's (0, or 1 at the end of input).
int run_program(const ProgramInfo& info, DisplayMode mode, int argc, char** argv,
                const std::function<void(Console&)>& episode);

// A program that reads its own command line and reaches the rest of the
// machine (the batch runner): the status is the one it returns, or 1 when
// the input ended first. `name` starts its messages.
int run_program(std::string_view name, DisplayMode mode, int argc, char** argv, const ProgramOptions& options,
                const std::function<int(Console&, RunnerPlatform&)>& program);

}  // namespace con
