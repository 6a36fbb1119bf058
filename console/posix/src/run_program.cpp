#include "console/run_program.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "console/posix/host.h"
#include "console/posix/platform.h"
#include "console/posix/terminal.h"
#include "console/posix/terminal_capabilities.h"
#include "write_all.h"

namespace con {

namespace {

// What sysexits calls an internal software error: nothing the episode did.
constexpr int internal_failure_status = 70;

// Standard output may be a pipe or a full disk: a text not written is a failure.
bool write_to_standard_output(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return std::fflush(stdout) == 0 && written;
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
int run_program(std::string_view program_name, DisplayMode mode, int argc, char** argv, const ProgramOptions& options,
                const std::function<int(Console&, RunnerPlatform&)>& program) {
  const std::string name(program_name);
  try {
    // First of all, so that nothing opened from here on (a terminfo entry,
    // the signal pipe) is taken for standard input or output.
    open_missing_standard_descriptors();
    if (options.before_start) {
      PosixHost host(argc > 0 ? argv[0] : "");
      if (const std::optional<int> status = options.before_start(host)) return *status;
    }
    const StartFacts facts = learn_at_start();
    if (mode.kind == DisplayMode::Kind::full_screen && facts.output_is_terminal && !facts.terminal.places_cursor) {
      return refuse_terminal(name, facts.settings.terminal_type);
    }
    PosixPlatform platform(mode, argc, argv, facts.settings, facts.style(), options.ctrl_c_recorded);
    Console console(platform, mode);
    int status = 0;
    const int end = run_episode(console, [&](Console& c) { status = program(c, platform); });
    return end != 0 ? end : status;
  } catch (const std::exception& e) {
    report_failure(name, e.what());
  } catch (...) {
    report_failure(name, "unexpected failure");
  }
  return internal_failure_status;
}

int run_program(const ProgramInfo& info, DisplayMode mode, int argc, char** argv,
                const std::function<void(Console&)>& episode) {
  // Answered before the terminal or any file is touched.
  switch (program_request(argc, argv)) {
    case ProgramRequest::help: return write_to_standard_output(help_text(info)) ? 0 : 1;
    case ProgramRequest::version: return write_to_standard_output(version_text(info)) ? 0 : 1;
    case ProgramRequest::play: break;
  }
  return run_program(info.name, mode, argc, argv, ProgramOptions{}, [&](Console& console, RunnerPlatform&) {
    episode(console);
    return 0;
  });
}

}  // namespace con
