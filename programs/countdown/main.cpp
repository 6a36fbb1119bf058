#include "console/run_program.h"
#include "countdown/countdown.h"

namespace {

constexpr con::ProgramInfo countdown_info{
    .name = "countdown",
    .summary = "the adventure's clock, which counts down the time left",
    .usage =
        "Usage: countdown [MINUTES]\n"
        "       countdown --help | --version\n"
        "\n"
        "Reads the time left from DIEH (hours) and DIEM (minutes) and the sound\n"
        "switch from SND (chimes when 1), through the scratch file TEMP.SET, and\n"
        "takes MINUTES off (none when missing). When the hour changes it announces\n"
        "the hours left below the cursor. It writes the new time to TEMP.BAT in the\n"
        "current folder (\"@echo off\", \"set DIEH=..\", \"set DIEM=..\", DOS line ends,\n"
        "none after the last line), or, when time has run out, runs the adventure's\n"
        "command \"quit timeover\": through runbat /C when COMSPEC names runbat,\n"
        "else through /bin/sh, found on the PATH.\n"};

}  // namespace

int main(int argc, char** argv) {
  return con::run_program(countdown_info, con::DisplayMode::inline_lines(), argc, argv, countdown::run_countdown);
}
