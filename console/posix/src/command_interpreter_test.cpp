#include "console/posix/command_interpreter.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/testing/test_platform.h"

namespace con {
namespace {

namespace fs = std::filesystem;

const std::string hostile_redirect = "x > evil & touch PWNED";
const std::string hostile_substitution = "$(touch PWNED)";

Environment test_environment() {
  const char* path = std::getenv("PATH");
  return Environment({{"PATH", path ? path : "/usr/bin:/bin"},
                      {"SND", "1"},
                      {"V", hostile_redirect},
                      {"S", hostile_substitution}});
}

// Commands run for real in the test platform's scratch folder, through the console.
class RealInterpreter : public ::testing::Test {
 protected:
  testing::TestPlatform platform;
  PosixCommandInterpreter interpreter{platform.files(), test_environment(), platform.scratch()};
  Console console{platform, DisplayMode::full_screen(25)};

  void SetUp() override { platform.commands().delegate = &interpreter; }

  std::set<std::string> files_in_scratch() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(platform.scratch())) names.insert(entry.path().filename());
    return names;
  }
  void put_file(const std::string& name, const std::string& bytes) const {
    std::ofstream(platform.scratch() / name, std::ios::binary) << bytes;
  }
};

using Names = std::set<std::string>;

TEST_F(RealInterpreter, EchoWritesTheHandOffLineWithItsBlankAndCrLf) {
  console.run_shell_command("echo set ORUN=F1 > TEMP.BAT");
  EXPECT_EQ(platform.file_bytes("TEMP.BAT"), "set ORUN=F1 \r\n");
  EXPECT_EQ(files_in_scratch(), Names{"TEMP.BAT"});
}

TEST_F(RealInterpreter, EchoDotReplacesTheFileWithAnEmptyLine) {
  put_file("TEMP.BAT", "set COMMUNICATOR=A \r\nmore that must go\r\n");
  console.run_shell_command("echo. > TEMP.BAT");
  EXPECT_EQ(platform.file_bytes("TEMP.BAT"), "\r\n");
  EXPECT_EQ(files_in_scratch(), Names{"TEMP.BAT"});
}

TEST_F(RealInterpreter, ReadBackNamesTheFileInUpperCase) {
  console.run_shell_command("echo %SND% > temp.set");
  console.run_shell_command("echo %DIEM% > temp.set");
  EXPECT_EQ(platform.file_bytes("TEMP.SET"), "ECHO is on\r\n");
  EXPECT_EQ(files_in_scratch(), Names{"TEMP.SET"});
}

TEST_F(RealInterpreter, HostileValuesAreWrittenAsText) {
  console.run_shell_command("echo %V% %S% > TEMP.SET");
  EXPECT_EQ(platform.file_bytes("TEMP.SET"), hostile_redirect + " " + hostile_substitution + " \r\n");
  EXPECT_EQ(files_in_scratch(), Names{"TEMP.SET"});
}

TEST_F(RealInterpreter, ReadBackGoesThroughTheRealInterpreter) {
  EXPECT_EQ(console.read_back_variable("SND"), 1);
  EXPECT_EQ(console.read_back_variable("DIEM"), 0);  // unset: "ECHO is on"
  EXPECT_EQ(console.read_back_variable("S"), 0);
  EXPECT_EQ(platform.file_bytes("TEMP.SET"), hostile_substitution + " \r\n");
  EXPECT_EQ(files_in_scratch(), Names{"TEMP.SET"});
}

TEST_F(RealInterpreter, HostileValuesReachTheShellAsArgumentsOnly) {
  console.run_shell_command("echo %V% %S% | cat > OUT.TXT");
  EXPECT_EQ(platform.file_bytes("OUT.TXT"), hostile_redirect + " " + hostile_substitution + "\n");
  EXPECT_EQ(files_in_scratch(), Names{"OUT.TXT"});
}

TEST_F(RealInterpreter, EchoToAPathRunsNothing) {
  const fs::path outside = platform.scratch() / "sub";
  fs::create_directory(outside);
  console.run_shell_command("echo a > sub/X");
  console.run_shell_command("echo a > %V%");
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_EQ(files_in_scratch(), Names{"sub"});
}

TEST_F(RealInterpreter, ShellRunsInTheFolderWithOnlyTheGivenEnvironment) {
  // $SND and $HOME here are the shell's own expansions of its environment.
  console.run_shell_command("echo \"[$SND][$HOME]\" `pwd` | cat > ENV.TXT");
  EXPECT_EQ(platform.file_bytes("ENV.TXT"), "[1][] " + fs::canonical(platform.scratch()).string() + "\n");
}

TEST_F(RealInterpreter, ExitStatusOfTheCommandIsIgnored) {
  EXPECT_NO_THROW(console.run_shell_command("exit 3"));
  EXPECT_NO_THROW(console.run_shell_command("no-such-command-anywhere 2>/dev/null"));
  EXPECT_EQ(console.cursor(), (Cursor{1, 1}));
}

// A stand-in shell that records how it was started.
class FakeShell : public RealInterpreter {
 protected:
  fs::path shell = platform.scratch() / "fake-sh";
  PosixCommandInterpreter recording{platform.files(), test_environment(), platform.scratch(), shell};

  void SetUp() override {
    put_file("fake-sh", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > ARGS.TXT\n");
    fs::permissions(shell, fs::perms::owner_all);
    platform.commands().delegate = &recording;
  }
};

TEST_F(FakeShell, CommandsGoAsScriptAndArguments) {
  console.run_shell_command("quit %V%");
  EXPECT_EQ(platform.file_bytes("ARGS.TXT"), "4|-c|quit \"$1\"|sh|" + hostile_redirect + "|");
}

TEST_F(FakeShell, EmptyCommandStartsTheShellWithNoArguments) {
  console.run_shell_command("");
  EXPECT_EQ(platform.file_bytes("ARGS.TXT"), "0|");
}

// ---- An interpreter that cannot be started ----------------------------------------------

struct MissingShellCase {
  const char* shell;  // relative to the scratch folder
  int error;
};

class MissingShell : public ::testing::TestWithParam<MissingShellCase> {};

TEST_P(MissingShell, IsTheErrorOfTheRefusal) {
  testing::TestPlatform platform;
  PosixCommandInterpreter interpreter{platform.files(), test_environment(), platform.scratch(),
                                      platform.scratch() / GetParam().shell};
  std::ofstream(platform.scratch() / "not-executable") << "#!/bin/sh\n";
  EXPECT_EQ(interpreter.run("quit timeover"), GetParam().error);
  // echo needs no shell at all.
  EXPECT_EQ(interpreter.run("echo. > TEMP.BAT"), 0);
  EXPECT_EQ(platform.file_bytes("TEMP.BAT"), "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Refusals, MissingShell,
                         ::testing::Values(MissingShellCase{"no-sh", error::file_not_found},
                                           MissingShellCase{"no-folder/sh", error::path_not_found},
                                           MissingShellCase{"not-executable/sh", error::path_not_found}));

TEST(MissingShellThroughConsole, IsAFatalError) {
  testing::TestPlatform platform;
  PosixCommandInterpreter interpreter{platform.files(), test_environment(), platform.scratch(),
                                      platform.scratch() / "no-sh"};
  platform.commands().delegate = &interpreter;
  Console console(platform, DisplayMode::full_screen(25));
  try {
    console.run_shell_command("quit timeover");
    FAIL() << "no error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.number, error::file_not_found);
  }
  EXPECT_EQ(platform.keys().suspends, 1);
  EXPECT_EQ(platform.keys().resumes, 1);
}

// ---- Environment --------------------------------------------------------------------------

TEST(Environment, FromProcessReadsTheProcessEnvironment) {
  ::setenv("EPISODE_TEST_VARIABLE", "a=b c", 1);
  const Environment environment = Environment::from_process();
  EXPECT_EQ(environment.find("EPISODE_TEST_VARIABLE"), "a=b c");
  EXPECT_EQ(environment.find("episode_test_variable"), std::nullopt);
  const auto entries = environment.entries();
  EXPECT_NE(std::find(entries.begin(), entries.end(), "EPISODE_TEST_VARIABLE=a=b c"), entries.end());
  ::unsetenv("EPISODE_TEST_VARIABLE");
}

}  // namespace
}  // namespace con
