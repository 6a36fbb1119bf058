#include "commrepair/commrepair.h"
#include "console/posix/run_program.h"

int main(int argc, char** argv) {
  return con::run_program(con::DisplayMode::full_screen(25), argc, argv, commrepair::run_commrepair);
}
