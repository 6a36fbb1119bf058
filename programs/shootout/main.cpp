#include "console/run_program.h"
#include "shootout/shootout.h"

namespace {

constexpr con::ProgramInfo shootout_info{
    .name = "shootout",
    .summary = "a turn-based duel between Pelm and Orun, an episode of the adventure",
    .usage =
        "Usage: shootout\n"
        "       shootout --help | --version\n"
        "\n"
        "Plays one duel in a terminal of at least 80x24: type a letter of the menu\n"
        "and Enter; Ctrl-C leaves. The outcome is written to TEMP.BAT in the current\n"
        "folder, one DOS line for the adventure's script to run: \"set ORUN=WINS \"\n"
        "when Pelm is dead, \"set ORUN=F1 \" when Orun is stunned.\n"};

}  // namespace

int main(int argc, char** argv) {
  return con::run_program(shootout_info, con::DisplayMode::full_screen(24), argc, argv, shootout::run_shootout);
}
