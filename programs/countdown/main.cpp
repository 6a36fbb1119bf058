#include "countdown/countdown.h"
#include "console/posix/run_program.h"

int main(int argc, char** argv) {
  return con::run_program(con::DisplayMode::inline_lines(), argc, argv, countdown::run_countdown);
}
