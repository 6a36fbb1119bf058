#include "shootout/shootout.h"
#include "console/posix/platform.h"

int main(int argc, char** argv) {
  const auto mode = con::DisplayMode::full_screen(24);
  con::PosixPlatform platform(mode, argc, argv);
  con::Console console(platform, mode);
  return con::run_episode(console, shootout::run_shootout);
}
