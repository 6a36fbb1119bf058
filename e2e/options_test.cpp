// --help, -h and --version on every program: the text on standard output and
// exit 0, with the terminal and the current folder left untouched.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness/pty_session.h"

namespace e2e {
namespace {

// The programs as the build read them from programs/programs.txt.
std::vector<std::string> listed_programs() {
  std::vector<std::string> programs;
  std::string names = EPISODE_PROGRAMS;
  for (size_t start = 0, end; start < names.size(); start = end + 1) {
    end = std::min(names.find(',', start), names.size());
    programs.push_back(names.substr(start, end - start));
  }
  return programs;
}

TEST(Options, HelpAndVersionPrintAndEndBeforeTheTerminalOrAFileIsTouched) {
  const auto programs = listed_programs();
  ASSERT_FALSE(programs.empty());
  for (const auto& program : programs) {
    for (const std::string option : {"--help", "-h", "--version"}) {
      ScratchFolder folder;
      SessionOptions options;
      options.folder = folder.path();
      options.arguments = {option};
      PtySession s(episode_binary(program), options);
      const std::string label = program + " " + option;
      ASSERT_EQ(s.wait_for_exit(10s), 0) << label;
      const std::string& out = s.output();
      EXPECT_NE(out.find(program), std::string::npos) << label << ": " << out;
      if (option == "--version") {
        EXPECT_EQ(out, program + " (episodes) " EPISODES_VERSION "\r\n") << label;
      } else {
        EXPECT_NE(out.find("Usage: " + program), std::string::npos) << label << ": " << out;
      }
      EXPECT_EQ(out.find('\x1b'), std::string::npos) << label;  // not a byte to the terminal
      for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_LE(end - start, 80u) << label << ": " << out.substr(start, end - start);  // CR included
      }
      EXPECT_TRUE(same_modes(s.modes(), s.initial_modes())) << label;
      EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << label;  // no TEMP.SET, no TEMP.BAT
    }
  }
}

}  // namespace
}  // namespace e2e
