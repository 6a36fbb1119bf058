#include "commrepair/commrepair.h"
#include "console/posix/platform.h"

int main(int argc, char** argv) {
  const auto mode = con::DisplayMode::full_screen(25);
  con::PosixPlatform platform(mode, argc, argv);
  con::Console console(platform, mode);
  return con::run_episode(console, commrepair::run_commrepair);
}
