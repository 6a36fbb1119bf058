#pragma once
// The batch interpreter: runs a DOS batch file (or one command line) at DOS
// 6 level over the machine's folders, files and programs, writing through a
// DosScreen. One state record, one flat loop over its lines.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/platform.h"
#include "runbat/dialect.h"
#include "runbat/dos_screen.h"

namespace runbat {

struct Machine {
  DosScreen& screen;
  con::FileSystem& files;
  con::FolderCalls& folders;
  con::ProcessRunner& programs;
  con::TickClock& clock;
  con::HostLookups& host;
};

struct Settings {
  // The variables at the start, in their order (the process's environment).
  std::vector<std::pair<std::string, std::string>> environment;
  // The runner's own absolute path: COMSPEC for every program it starts.
  std::string runner_path;
  // The machine's path of an episode program ("shootout", "commrepair",
  // "countdown"), nullopt when it is not installed.
  std::function<std::optional<std::string>(const std::string& episode)> find_episode;
  // Lines (and FOR items) carried out before the runner gives up, for the
  // fuzzer, whose batches may loop for ever; none by default, as in DOS.
  std::optional<std::uint64_t> most_steps;
  // Every batch file (and the /C line) read as cmd.exe's, whatever the rule
  // of dialects says: runbat's --cmd switch.
  bool cmd_dialect = false;
};

// How the runner ends: 0 at the end of the batch or EXIT, 1 when the input
// ended while a key was wanted, 130 when the user terminated the batch job,
// batch_not_found when the batch the runner was started with is not there.
inline constexpr int batch_not_found = 3;
struct RunEnd {
  int status = 0;
  int errorlevel = 0;
};

// Runs the batch file `dos_name` (a DOS name, found in the current folder or
// on PATH like a command) with its arguments.
RunEnd run_batch(Machine& machine, const Settings& settings, const std::string& dos_name,
                 const std::vector<std::string>& arguments);

// Runs one command line, as the interpreter's /C did.
RunEnd run_command_line(Machine& machine, const Settings& settings, const std::string& line);

}  // namespace runbat
