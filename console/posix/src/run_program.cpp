#include "console/posix/run_program.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "console/posix/platform.h"
#include "console/posix/terminal.h"
#include "console/posix/terminal_capabilities.h"
#include "write_all.h"

namespace con {

namespace {

// What sysexits calls an internal software error: nothing the episode did.
constexpr int internal_failure_status = 70;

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

// One plain line on standard error, the terminal already given back.
void report_failure(const std::string& program, const std::string& what) {
  write_all(STDERR_FILENO, program + ": " + what + "\n");
}

}  // namespace

// The program's own ends (its status, a fatal error it reports, the end of
// input) come back from run_episode. Anything else that fails, in setting up
// the machine or outside the program's steps, unwinds through the platform,
// which gives the terminal back, and ends here.
int run_program(DisplayMode mode, int argc, char** argv, ProgramOptions options,
                const std::function<int(Console&, Platform&)>& program) {
  try {
    // First of all, so that nothing opened from here on (a terminfo entry,
    // the signal pipe) is taken for standard input or output.
    open_missing_standard_descriptors();
    const StartFacts facts = learn_at_start();
    if (mode.kind == DisplayMode::Kind::full_screen && facts.output_is_terminal && !facts.terminal.places_cursor) {
      return refuse_terminal(program_name(argc, argv), facts.settings.terminal_type);
    }
    PosixPlatform platform(mode, argc, argv, facts.settings, facts.style(), options.ctrl_c_recorded);
    Console console(platform, mode);
    int status = 0;
    const int end = run_episode(console, [&](Console& c) { status = program(c, platform); });
    return end != 0 ? end : status;
  } catch (const std::exception& e) {
    report_failure(program_name(argc, argv), e.what());
  } catch (...) {
    report_failure(program_name(argc, argv), "unexpected failure");
  }
  return internal_failure_status;
}

int run_program(DisplayMode mode, int argc, char** argv, const std::function<void(Console&)>& episode) {
  return run_program(mode, argc, argv, ProgramOptions{}, [&](Console& console, Platform&) {
    episode(console);
    return 0;
  });
}

}  // namespace con
