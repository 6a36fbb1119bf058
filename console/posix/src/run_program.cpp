#include "console/posix/run_program.h"

#include <unistd.h>

#include <exception>
#include <string>

#include "console/posix/platform.h"
#include "console/posix/terminal.h"

namespace con {

namespace {

// What sysexits calls an internal software error: nothing the episode did.
constexpr int internal_failure_status = 70;

std::string program_name(int argc, char** argv) {
  if (argc < 1 || !argv[0]) return "episode";
  const std::string path = argv[0];
  return path.substr(path.find_last_of('/') + 1);
}

// One plain line on standard error, the terminal already given back.
void report_failure(const std::string& program, const std::string& what) {
  const std::string line = program + ": " + what + "\n";
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

// The episode's own ends (its hand-off, a fatal error it reports, the end of
// input) come back from run_episode. Anything else that fails, in setting up
// the machine or outside the episode's steps, unwinds through the platform,
// which gives the terminal back, and ends here.
int run_program(DisplayMode mode, int argc, char** argv, const std::function<void(Console&)>& episode) {
  try {
    open_missing_standard_descriptors();
    PosixPlatform platform(mode, argc, argv);
    Console console(platform, mode);
    return run_episode(console, episode);
  } catch (const std::exception& e) {
    report_failure(program_name(argc, argv), e.what());
  } catch (...) {
    report_failure(program_name(argc, argv), "unexpected failure");
  }
  return internal_failure_status;
}

}  // namespace con
