#include "console/posix/run_program.h"

#include <cstdio>
#include <string>

#include "console/posix/platform.h"
#include "console/posix/terminal_capabilities.h"

namespace con {

namespace {

std::string program_name(int argc, char** argv) {
  if (argc < 1 || !argv[0] || !*argv[0]) return "episode";
  const std::string path = argv[0];
  return path.substr(path.find_last_of('/') + 1);
}

// A full screen needs the cursor placed; on a terminal that cannot (TERM=dumb
// or none) the program says so instead of filling it with escape sequences.
int refuse_terminal(const std::string& program, const std::string& terminal_type) {
  const std::string which = terminal_type.empty() ? "TERM is not set" : "TERM=" + terminal_type;
  std::fprintf(stderr, "%s: this terminal (%s) cannot place the cursor; run it in one that can, such as xterm.\n",
               program.c_str(), which.c_str());
  return 1;
}

}  // namespace

int run_program(DisplayMode mode, int argc, char** argv, const std::function<void(Console&)>& episode) {
  const StartFacts facts = learn_at_start();
  if (mode.kind == DisplayMode::Kind::full_screen && facts.output_is_terminal && !facts.terminal.places_cursor) {
    return refuse_terminal(program_name(argc, argv), facts.settings.terminal_type);
  }
  PosixPlatform platform(mode, argc, argv, facts.settings, facts.style());
  Console console(platform, mode);
  return run_episode(console, episode);
}

}  // namespace con
