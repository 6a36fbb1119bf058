#include "shootout/shootout.h"
#include "console/posix/run_program.h"

int main(int argc, char** argv) {
  return con::run_program(con::DisplayMode::full_screen(24), argc, argv, shootout::run_shootout);
}
