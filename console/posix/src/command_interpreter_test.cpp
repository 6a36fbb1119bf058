#include "console/posix/command_interpreter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/test_support/child_process.h"
#include "console/test_support/real_folder.h"

namespace con {
namespace {

namespace fs = std::filesystem;

const std::string hostile_redirect = "x > evil & touch PWNED";
const std::string hostile_substitution = "$(touch PWNED)";

Environment test_environment(std::vector<std::pair<std::string, std::string>> more = {}) {
  const char* path = std::getenv("PATH");
  std::vector<std::pair<std::string, std::string>> variables{
      {"PATH", path ? path : "/usr/bin:/bin"}, {"SND", "1"}, {"V", hostile_redirect}, {"S", hostile_substitution}};
  variables.insert(variables.end(), more.begin(), more.end());
  return Environment(std::move(variables));
}

// Commands run for real in the test platform's scratch folder, through the console.
class RealInterpreter : public ::testing::Test {
 protected:
  testing::TestPlatform platform;
  testing::RealFolder real{platform};
  PosixCommandInterpreter interpreter{platform.files(), test_environment(), real.path()};
  Console console{platform, DisplayMode::full_screen(25)};

  void SetUp() override { platform.commands().delegate = &interpreter; }
};

using Names = std::set<std::string>;

TEST_F(RealInterpreter, EchoWritesTheHandOffLineWithItsBlankAndCrLf) {
  console.run_shell_command("echo set ORUN=F1 > TEMP.BAT");
  EXPECT_EQ(platform.file_bytes("TEMP.BAT"), "set ORUN=F1 \r\n");
  EXPECT_EQ(real.scratch().names(), Names{"TEMP.BAT"});
}

TEST_F(RealInterpreter, EchoDotReplacesTheFileWithAnEmptyLine) {
  real.scratch().put_file("TEMP.BAT", "set COMMUNICATOR=A \r\nmore that must go\r\n");
  console.run_shell_command("echo. > TEMP.BAT");
  EXPECT_EQ(platform.file_bytes("TEMP.BAT"), "\r\n");
  EXPECT_EQ(real.scratch().names(), Names{"TEMP.BAT"});
}

TEST_F(RealInterpreter, ReadBackNamesTheFileInUpperCase) {
  console.run_shell_command("echo %SND% > temp.set");
  console.run_shell_command("echo %DIEM% > temp.set");
  EXPECT_EQ(platform.file_bytes("TEMP.SET"), "ECHO is on\r\n");
  EXPECT_EQ(real.scratch().names(), Names{"TEMP.SET"});
}

TEST_F(RealInterpreter, HostileValuesAreWrittenAsText) {
  console.run_shell_command("echo %V% %S% > TEMP.SET");
  EXPECT_EQ(platform.file_bytes("TEMP.SET"), hostile_redirect + " " + hostile_substitution + " \r\n");
  EXPECT_EQ(real.scratch().names(), Names{"TEMP.SET"});
}

TEST_F(RealInterpreter, ReadBackGoesThroughTheRealInterpreter) {
  EXPECT_EQ(console.read_back_variable("SND"), 1);
  EXPECT_EQ(console.read_back_variable("DIEM"), 0);  // unset: "ECHO is on"
  EXPECT_EQ(console.read_back_variable("S"), 0);
  EXPECT_EQ(platform.file_bytes("TEMP.SET"), hostile_substitution + " \r\n");
  EXPECT_EQ(real.scratch().names(), Names{"TEMP.SET"});
}

TEST_F(RealInterpreter, HostileValuesReachTheShellAsArgumentsOnly) {
  console.run_shell_command("echo %V% %S% | cat > OUT.TXT");
  EXPECT_EQ(platform.file_bytes("OUT.TXT"), hostile_redirect + " " + hostile_substitution + "\n");
  EXPECT_EQ(real.scratch().names(), Names{"OUT.TXT"});
}

TEST_F(RealInterpreter, EchoToAPathRunsNothing) {
  const fs::path outside = real.path() / "sub";
  fs::create_directory(outside);
  console.run_shell_command("echo a > sub/X");
  console.run_shell_command("echo a > %V%");
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_EQ(real.scratch().names(), Names{"sub"});
}

TEST_F(RealInterpreter, ShellRunsInTheFolderWithOnlyTheGivenEnvironment) {
  // $SND and $HOME here are the shell's own expansions of its environment.
  console.run_shell_command("echo \"[$SND][$HOME]\" `pwd` | cat > ENV.TXT");
  EXPECT_EQ(platform.file_bytes("ENV.TXT"), "[1][] " + fs::canonical(real.path()).string() + "\n");
}

TEST_F(RealInterpreter, ComplaintsAreWrittenThroughTheConsoleAndNothingElse) {
  console.set_colour(14);
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  console.run_shell_command("echo a > sub/X");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::trimmed_row(console.screen(), 1), "File creation error");
  EXPECT_EQ(console.screen().at(1, 1).attr, 14);
  EXPECT_EQ(console.cursor(), (Cursor{2, 1}));
}

TEST_F(RealInterpreter, ExitStatusOfTheCommandIsIgnored) {
  EXPECT_NO_THROW(console.run_shell_command("exit 3"));
  EXPECT_NO_THROW(console.run_shell_command("no-such-command-anywhere 2>/dev/null"));
  EXPECT_EQ(console.cursor(), (Cursor{1, 1}));
}

// A stand-in shell that records how it was started.
class FakeShell : public RealInterpreter {
 protected:
  fs::path shell = real.path() / "fake-sh";
  PosixCommandInterpreter recording{platform.files(), test_environment(), real.path(), shell};

  void SetUp() override {
    real.scratch().put_file("fake-sh", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > ARGS.TXT\n");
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

// ---- The batch runner as COMSPEC ------------------------------------------------------------

// A stand-in runner named runbat in the scratch folder that records how it was started.
class BatchRunner : public RealInterpreter {
 protected:
  fs::path runbat = real.path() / "runbat";

  void SetUp() override {
    real.scratch().put_file("runbat", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > ARGS.TXT\n");
    fs::permissions(runbat, fs::perms::owner_all);
  }
  // An interpreter whose environment has COMSPEC set to `comspec`, with
  // the fake shell at `shell`.
  std::unique_ptr<PosixCommandInterpreter> with_comspec(const std::string& comspec) {
    return std::make_unique<PosixCommandInterpreter>(platform.files(), test_environment({{"COMSPEC", comspec}}),
                                                     real.path(), real.path() / "fake-sh");
  }
};

TEST_F(BatchRunner, TakesTheCommandUnexpandedAfterSlashC) {
  const auto interpreter_with_runner = with_comspec(runbat.string());
  platform.commands().delegate = interpreter_with_runner.get();
  const std::string long_tail(130, 'x');
  console.run_shell_command("quit %V% " + long_tail);
  EXPECT_EQ(platform.file_bytes("ARGS.TXT"), "2|/C|" + ("quit %V% " + long_tail).substr(0, 124) + "|");
}

TEST_F(BatchRunner, LeavesTheEchoInProcessAndRunsNothingForAnEmptyCommand) {
  const auto interpreter_with_runner = with_comspec("  " + runbat.string());  // blanks after "=" are skipped
  platform.commands().delegate = interpreter_with_runner.get();
  console.run_shell_command("echo set ORUN=%V% > TEMP.BAT");
  console.run_shell_command("");
  EXPECT_EQ(platform.file_bytes("TEMP.BAT"), "set ORUN=" + hostile_redirect + " \r\n");
  EXPECT_EQ(real.scratch().names(), (Names{"TEMP.BAT", "runbat"}));
}

TEST_F(BatchRunner, CountsOnlyAsAnAbsolutePathEndingInRunbat) {
  real.scratch().put_file("fake-sh", "#!/bin/sh\nprintf 'sh|' > ARGS.TXT\n");
  fs::permissions(real.path() / "fake-sh", fs::perms::owner_all);
  real.scratch().put_file("runbat.exe", "");
  for (const std::string& comspec :
       {std::string("runbat"), runbat.string() + ".exe", runbat.string() + "/", std::string("C:\\DOS\\COMMAND.COM")}) {
    const auto interpreter_with_comspec = with_comspec(comspec);
    EXPECT_EQ(interpreter_with_comspec->run("quit timeover").start_error, 0) << comspec;
    EXPECT_EQ(platform.file_bytes("ARGS.TXT"), "sh|") << comspec;
    fs::remove(real.path() / "ARGS.TXT");
  }
}

TEST_F(BatchRunner, ThatCannotBeStartedIsTheErrorOfTheRefusal) {
  const std::pair<std::string, int> cases[] = {
      {(real.path() / "gone" / "runbat").string(), error::path_not_found},
      {(real.path() / "sub" / "runbat").string(), error::file_not_found},
  };
  fs::create_directory(real.path() / "sub");
  for (const auto& [comspec, number] : cases) {
    EXPECT_EQ(with_comspec(comspec)->run("quit timeover").start_error, number) << comspec;
    EXPECT_EQ(with_comspec(comspec)->run("echo. > TEMP.BAT").echo, EchoOutcome::written);
  }
}

// ---- Folders that refuse, and full disks -------------------------------------------------------

using testing::ChildLimits;
using testing::result_in_child;

constexpr fs::perms read_only_folder = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
constexpr fs::perms sticky_folder = fs::perms::all | fs::perms::sticky_bit;
constexpr fs::perms open_folder = fs::perms::all;
constexpr fs::perms everyone_writes = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                      fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
constexpr fs::perms only_owner_writes =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms nobody_writes = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// A scratch folder in a given mode holding a file owned by root, and a step
// run there as the user nobody.
struct FolderSetUp {
  fs::perms folder_mode;
  std::optional<fs::perms> file_mode;  // of the old file; none when it is missing
  std::optional<unsigned long> file_size_limit;
};

int in_folder_as_nobody(testing::TestPlatform& platform, const testing::RealFolder& real, const std::string& name,
                        const std::string& old, const FolderSetUp& set_up, const std::function<int(Console&)>& step) {
  if (set_up.file_mode) {
    std::ofstream(real.path() / name, std::ios::binary) << old;
    fs::permissions(real.path() / name, *set_up.file_mode);
  }
  fs::permissions(real.path(), set_up.folder_mode);
  const int result = result_in_child(
      [&] {
        PosixCommandInterpreter interpreter{platform.files(), test_environment(), real.path()};
        platform.commands().delegate = &interpreter;
        Console console(platform, DisplayMode::inline_lines());
        return step(console);
      },
      ChildLimits{true, set_up.file_size_limit});
  fs::permissions(real.path(), fs::perms::owner_all);
  return result;
}

TEST(EchoAsAnotherUser, AnEarlierResultNeverSurvivesAHandOffThatRan) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up another user's file";
  struct Case {
    const char* what;
    FolderSetUp set_up;
    const char* command;
    std::optional<std::string> left;
    EchoOutcome outcome;
  };
  const std::string success = "set COMMUNICATOR=A \r\n";
  const Case cases[] = {
      {"read-only folder, writable file",
       {read_only_folder, everyone_writes, {}},
       "echo. > TEMP.BAT",
       "\r\n",
       EchoOutcome::written},
      {"sticky folder, root's writable file",
       {sticky_folder, everyone_writes, {}},
       "echo. > TEMP.BAT",
       "\r\n",
       EchoOutcome::written},
      {"read-only folder, read-only file",
       {read_only_folder, nobody_writes, {}},
       "echo. > TEMP.BAT",
       success,
       EchoOutcome::not_created},
      {"full disk",
       {open_folder, everyone_writes, 4},
       "echo set ORUN=F1 > TEMP.BAT",
       "",
       EchoOutcome::not_written_whole},
      {"full disk in a read-only folder",
       {read_only_folder, everyone_writes, 4},
       "echo set ORUN=F1 > TEMP.BAT",
       "",
       EchoOutcome::not_written_whole},
  };
  for (const Case& c : cases) {
    testing::TestPlatform platform;
    testing::RealFolder real{platform};
    const int outcome = in_folder_as_nobody(platform, real, "TEMP.BAT", success, c.set_up, [&](Console&) {
      return static_cast<int>(platform.commands().delegate->run(c.command).echo);
    });
    EXPECT_EQ(outcome, static_cast<int>(c.outcome)) << c.what;
    EXPECT_EQ(platform.file_bytes("TEMP.BAT"), c.left) << c.what;
  }
}

TEST(ReadBackAsAnotherUser, ReadsOnlyATempSetItsEchoWrote) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up another user's file";
  struct Case {
    const char* what;
    FolderSetUp set_up;
    int result;  // 100 + the value read, or the error number
  };
  const Case cases[] = {
      {"read-only folder, no TEMP.SET", {read_only_folder, std::nullopt, {}}, error::file_not_found},
      {"read-only folder, read-only TEMP.SET", {read_only_folder, nobody_writes, {}}, error::file_not_found},
      {"sticky folder, root's TEMP.SET", {sticky_folder, only_owner_writes, {}}, error::file_not_found},
      {"full disk", {open_folder, everyone_writes, 1}, error::input_past_end},
      {"read-only folder, writable TEMP.SET", {read_only_folder, everyone_writes, {}}, 100 + 1},
  };
  for (const Case& c : cases) {
    testing::TestPlatform platform;
    testing::RealFolder real{platform};
    const int result = in_folder_as_nobody(platform, real, "TEMP.SET", "7 \r\n", c.set_up, [](Console& console) {
      int value = 0;
      const int number = testing::fatal_number([&] { value = console.read_back_variable("SND"); });
      return number != 0 ? number : 100 + value;
    });
    EXPECT_EQ(result, c.result) << c.what;
  }
}

// ---- An interpreter that cannot be started ----------------------------------------------

struct MissingShellCase {
  const char* shell;  // relative to the scratch folder
  int error;
};

void PrintTo(const MissingShellCase& c, std::ostream* os) { *os << c.shell; }

class MissingShell : public ::testing::TestWithParam<MissingShellCase> {};

TEST_P(MissingShell, IsTheErrorOfTheRefusal) {
  testing::TestPlatform platform;
  testing::RealFolder real{platform};
  PosixCommandInterpreter interpreter{platform.files(), test_environment(), real.path(),
                                      real.path() / GetParam().shell};
  std::ofstream(real.path() / "not-executable") << "#!/bin/sh\n";
  EXPECT_EQ(interpreter.run("quit timeover").start_error, GetParam().error);
  // echo needs no shell at all.
  EXPECT_EQ(interpreter.run("echo. > TEMP.BAT").echo, EchoOutcome::written);
  EXPECT_EQ(platform.file_bytes("TEMP.BAT"), "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Refusals, MissingShell,
                         ::testing::Values(MissingShellCase{"no-sh", error::file_not_found},
                                           MissingShellCase{"no-folder/sh", error::path_not_found},
                                           MissingShellCase{"not-executable/sh", error::path_not_found}));

TEST(MissingShellThroughConsole, IsAFatalError) {
  testing::TestPlatform platform;
  testing::RealFolder real{platform};
  PosixCommandInterpreter interpreter{platform.files(), test_environment(), real.path(), real.path() / "no-sh"};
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
