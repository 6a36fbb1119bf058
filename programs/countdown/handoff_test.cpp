// The hand-off from countdown to the demo adventure: the TEMP.BAT the episode
// writes, carried out by the adventure's batch reader (demo/batch.sh), sets
// DIEH and DIEM to exactly the values written, and nothing in such a file can
// run a command or set another variable.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "console/test_support/real_folder.h"
#include "console/testing/test_platform.h"
#include "countdown/countdown.h"

namespace countdown {
namespace {

const std::filesystem::path batch_reader =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "demo" / "batch.sh";

// Carries out TEMP.BAT in `folder` with the adventure's reader and returns
// what it said followed by the variables it left, one "NAME=[value]" a line.
std::string carry_out(const std::filesystem::path& folder) {
  const std::string script =
      "cd '" + folder.string() +
      "' && PATH=/usr/bin:/bin && say() { printf '%s\\n' \"$@\"; } && "
      "source '" +
      batch_reader.string() +
      "' && DIEH=old && DIEM=old && run_temp_bat && "
      "for v in DIEH DIEM ORUN COMMUNICATOR PATH; do printf '%s=[%s]\\n' \"$v\" \"${!v-unset}\"; done";
  const std::string command = "bash -c \"$SCRIPT\"";
  ::setenv("SCRIPT", script.c_str(), 1);
  FILE* out = ::popen(command.c_str(), "r");
  std::string text;
  char buffer[256];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  ::pclose(out);
  return text;
}

TEST(Handoff, TheAdventureTakesTheTimeExactlyAsWritten) {
  struct Case {
    int hours, minutes;
    const char* variables;
  };
  const Case cases[] = {
      {4, 55, "DIEH=[ 4]\nDIEM=[55]\n"},
      {0, 7, "DIEH=[ 0]\nDIEM=[ 7]\n"},
      {0, -5, "DIEH=[ 0]\nDIEM=[-5]\n"},
      {125, 0, "DIEH=[%125]\nDIEM=[ 0]\n"},
  };
  for (const Case& c : cases) {
    con::testing::TestPlatform platform;
    con::testing::RealFolder real(platform);
    con::Console console(platform, con::DisplayMode::inline_lines());
    CountdownState state;
    state.new_hours = static_cast<con::int16>(c.hours);
    state.new_minutes = static_cast<con::int16>(c.minutes);
    write_time_batch(console, state);
    const std::string left = carry_out(real.path());
    EXPECT_EQ(left, std::string(c.variables) + "ORUN=[unset]\nCOMMUNICATOR=[unset]\nPATH=[/usr/bin:/bin]\n");
    EXPECT_FALSE(platform.file_bytes("TEMP.BAT").has_value());  // carried out once
  }
}

TEST(Handoff, ABatchFileCannotRunCommandsOrSetOtherVariables) {
  con::testing::ScratchFolder scratch;
  std::ofstream(scratch.path() / "TEMP.BAT", std::ios::binary)
      << "@echo off\r\n"
      << "set orun=$(touch PWNED) `touch PWNED`\r\n"
      << "set PATH=/tmp/evil\r\n"
      << "touch PWNED\r\n"
      << "\r\n"
      << "set COMMUNICATOR=A \r\n"
      << "set DIEM=";  // an empty value unsets, and the last line has no line end
  const std::string left = carry_out(scratch.path());
  EXPECT_NE(left.find("DIEH=[old]\nDIEM=[unset]\nORUN=[$(touch PWNED) `touch PWNED`]\nCOMMUNICATOR=[A ]\n"
                      "PATH=[/usr/bin:/bin]\n"),
            std::string::npos)
      << left;
  EXPECT_NE(left.find("skipped a line the adventure does not know: set PATH=/tmp/evil"), std::string::npos) << left;
  EXPECT_NE(left.find("skipped a command the adventure does not run: touch PWNED"), std::string::npos) << left;
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "PWNED"));
}

}  // namespace
}  // namespace countdown
