#include "commrepair/commrepair.h"
#include "console/run_program.h"

namespace {

constexpr con::ProgramInfo commrepair_info{
    .name = "commrepair",
    .summary = "the repair of the communicator, an episode of the adventure",
    .usage =
        "Usage: commrepair\n"
        "       commrepair --help | --version\n"
        "\n"
        "Fit, remove and invert chips through numbered menus in a terminal of at\n"
        "least 80x25 (type a number and Enter; Ctrl-C leaves), then power the\n"
        "communicator up. The result is written to TEMP.BAT in the current folder,\n"
        "one DOS line for the adventure's script to run: \"set COMMUNICATOR=A \" when\n"
        "it works, an empty line when the boards explode.\n"};

}  // namespace

int main(int argc, char** argv) {
  return con::run_program(commrepair_info, con::DisplayMode::full_screen(25), argc, argv, commrepair::run_commrepair);
}
