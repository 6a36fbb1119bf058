// Which command lines are --help and --version, and what they print.
#include "console/run_program.h"

#include <vector>

#include <gtest/gtest.h>

namespace con {
namespace {

ProgramRequest request_for(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "countdown");
  return program_request(static_cast<int>(arguments.size()), arguments.data());
}

TEST(ProgramRequest, OnlyALoneOptionIsAnOptionEveryOtherLineIsTheEpisodes) {
  EXPECT_EQ(request_for({"--help"}), ProgramRequest::help);
  EXPECT_EQ(request_for({"-h"}), ProgramRequest::help);
  EXPECT_EQ(request_for({"--version"}), ProgramRequest::version);
  // countdown's minutes, and lines that merely look like options, play as before.
  for (const auto& arguments : std::vector<std::vector<const char*>>{
           {}, {"15"}, {"--help", "15"}, {"15", "--help"}, {"-H"}, {"--HELP"}, {"--helpme"}, {"-v"}, {"-"}}) {
    EXPECT_EQ(request_for(arguments), ProgramRequest::play) << arguments.size();
  }
}

TEST(ProgramHelp, NamesTheProgramItsUsageAndEverySetting) {
  const ProgramInfo info{"countdown", "the clock", "Usage: countdown [MINUTES]\n"};
  const std::string help = help_text(info);
  EXPECT_EQ(help.rfind("countdown - the clock\n\nUsage: countdown [MINUTES]\n", 0), 0u) << help;
  for (const char* setting :
       {"EPISODES_SOUND", "SSH_CONNECTION", "EPISODES_COLOURS", "EPISODES_BLINK", "EPISODES_REPEAT",
        "EPISODES_SCREEN_COLOURS", "COLORTERM", "TERM", "LC_ALL", "LC_CTYPE", "LANG"}) {
    EXPECT_NE(help.find(setting), std::string::npos) << setting;
  }
  EXPECT_NE(help.find("man 6 countdown"), std::string::npos);
  for (const std::string& line : {help, version_text(info)}) {
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\x1b'), std::string::npos);
  }
  EXPECT_EQ(version_text(info).rfind("countdown (episodes) ", 0), 0u);
}

}  // namespace
}  // namespace con
