#pragma once
// The one way a program starts on the real machine: answers --help and
// --version, or builds the POSIX platform for the program's display mode, runs
// the episode over a console and returns the process's exit status. Each
// program's main.cpp is this one call.

#include <functional>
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

int run_program(const ProgramInfo& info, DisplayMode mode, int argc, char** argv,
                const std::function<void(Console&)>& episode);

}  // namespace con
