#include "countdown/countdown.h"
#include "console/posix/platform.h"

int main(int argc, char** argv) {
  const auto mode = con::DisplayMode::inline_lines();
  con::PosixPlatform platform(mode, argc, argv);
  con::Console console(platform, mode);
  return con::run_episode(console, countdown::run_countdown);
}
