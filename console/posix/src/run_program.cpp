#include "console/posix/run_program.h"

#include "console/posix/platform.h"

namespace con {

int run_program(DisplayMode mode, int argc, char** argv, const std::function<void(Console&)>& episode) {
  PosixPlatform platform(mode, argc, argv);
  Console console(platform, mode);
  return run_episode(console, episode);
}

}  // namespace con
