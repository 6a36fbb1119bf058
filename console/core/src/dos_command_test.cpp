#include "console/dos_command.h"

#include <map>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace con {
namespace {

const std::string hostile_redirect = "x > evil & touch PWNED";
const std::string hostile_substitution = "$(touch PWNED)";

std::optional<std::string> test_environment(std::string_view name) {
  static const std::map<std::string, std::string, std::less<>> variables{{"SND", "1"},
                                                                         {"DIEH", " 5"},
                                                                         {"EMPTY", ""},
                                                                         {"V", hostile_redirect},
                                                                         {"S", hostile_substitution},
                                                                         {"A", "a"},
                                                                         {"B", "b"},
                                                                         {"C", "c"},
                                                                         {"D", "d"},
                                                                         {"E", "e"},
                                                                         {"F", "f"},
                                                                         {"G", "g"},
                                                                         {"H", "h"},
                                                                         {"I", "i"},
                                                                         {"J", "j"}};
  const auto found = variables.find(name);
  if (found == variables.end()) return std::nullopt;
  return found->second;
}

struct CommandCase {
  std::string command;
  DosCommand expected;
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << "'" << c.command << "'"; }

class TranslateDosCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(TranslateDosCommand, GivesWhatToDo) {
  EXPECT_EQ(translate_dos_command(GetParam().command, test_environment), GetParam().expected);
}

// ---- echo into a file ------------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    EchoToFile, TranslateDosCommand,
    ::testing::Values(
        // The hand-off lines keep the blank before ">".
        CommandCase{"echo set ORUN=F1 > TEMP.BAT", EchoToFile{"TEMP.BAT", "set ORUN=F1 \r\n"}},
        CommandCase{"echo set COMMUNICATOR=A > TEMP.BAT", EchoToFile{"TEMP.BAT", "set COMMUNICATOR=A \r\n"}},
        CommandCase{"echo. > TEMP.BAT", EchoToFile{"TEMP.BAT", "\r\n"}},
        CommandCase{"echo.>temp.bat", EchoToFile{"TEMP.BAT", "\r\n"}},
        CommandCase{"echo.text > F", EchoToFile{"F", "text \r\n"}},
        // Environment read-back.
        CommandCase{"echo %SND% > temp.set", EchoToFile{"TEMP.SET", "1 \r\n"}},
        CommandCase{"echo %dieh% > temp.set", EchoToFile{"TEMP.SET", " 5 \r\n"}},
        CommandCase{"echo %UNSET% > temp.set", EchoToFile{"TEMP.SET", "ECHO is on\r\n"}},
        CommandCase{"echo %EMPTY% > temp.set", EchoToFile{"TEMP.SET", "ECHO is on\r\n"}},
        CommandCase{"echo > F", EchoToFile{"F", "ECHO is on\r\n"}},
        CommandCase{"echo>F", EchoToFile{"F", "ECHO is on\r\n"}},
        // Values are data: they neither move the target nor add a command.
        CommandCase{"echo %V% > TEMP.SET", EchoToFile{"TEMP.SET", hostile_redirect + " \r\n"}},
        CommandCase{"echo %S%%V%> TEMP.SET", EchoToFile{"TEMP.SET", hostile_substitution + hostile_redirect + "\r\n"}},
        // Only the blank after "echo" is dropped; "%%" and a lone "%" are kept.
        CommandCase{"echo  two > F", EchoToFile{"F", " two \r\n"}},
        CommandCase{"  EcHo a>out.txt  ", EchoToFile{"OUT.TXT", "a\r\n"}},
        CommandCase{"echo 50%% > F", EchoToFile{"F", "50% \r\n"}},
        CommandCase{"echo 100% > F", EchoToFile{"F", "100% \r\n"}},
        CommandCase{"echo\ta\t> F", EchoToFile{"F", "a\t\r\n"}}));

// An echo whose target is not a plain name in the current directory runs nothing.
INSTANTIATE_TEST_SUITE_P(Refused, TranslateDosCommand,
                         ::testing::Values(CommandCase{"echo a > ../X", RefusedCommand{"File creation error"}},
                                           CommandCase{"echo a > /tmp/X", RefusedCommand{"File creation error"}},
                                           CommandCase{"echo a > sub\\X", RefusedCommand{"File creation error"}},
                                           CommandCase{"echo a > C:X", RefusedCommand{"File creation error"}},
                                           CommandCase{"echo a > %V%", RefusedCommand{"File creation error"}},
                                           CommandCase{"echo a > b > c", RefusedCommand{"File creation error"}},
                                           CommandCase{"echo a >> F", RefusedCommand{"File creation error"}},
                                           CommandCase{"echo a > ", RefusedCommand{"File creation error"}},
                                           CommandCase{"echo a > ..", RefusedCommand{"File creation error"}},
                                           CommandCase{"echo a > A B", RefusedCommand{"File creation error"}},
                                           CommandCase{"echo a > F*", RefusedCommand{"File creation error"}}));

// ---- Everything else through /bin/sh --------------------------------------------------------

using Args = std::vector<std::string>;
INSTANTIATE_TEST_SUITE_P(
    Shell, TranslateDosCommand,
    ::testing::Values(CommandCase{"", InteractiveShell{}},
                      CommandCase{"quit timeover", ShellScript{"quit timeover", {}}},
                      CommandCase{"quit %V%", ShellScript{"quit \"$1\"", Args{hostile_redirect}}},
                      CommandCase{"run %SND% %S% %snd% %UNSET%",
                                  ShellScript{"run \"$1\" \"$2\" \"$1\" \"$3\"", Args{"1", hostile_substitution, ""}}},
                      CommandCase{"echo hello", ShellScript{"echo hello", {}}},
                      CommandCase{"echoes > X", ShellScript{"echoes > X", {}}},
                      CommandCase{"echo %V% | tr a-z A-Z > OUT",
                                  ShellScript{"echo \"$1\" | tr a-z A-Z > OUT", Args{hostile_redirect}}},
                      CommandCase{"cat < %S%", ShellScript{"cat < \"$1\"", Args{hostile_substitution}}},
                      // References keep their quoting wherever they stand.
                      CommandCase{"say \"a %SND% b\"", ShellScript{"say \"a ${1} b\"", Args{"1"}}},
                      CommandCase{"say 'a %SND% b'", ShellScript{"say 'a '\"${1}\"' b'", Args{"1"}}},
                      CommandCase{"say \\%SND%", ShellScript{"say \\\\\"$1\"", Args{"1"}}},
                      CommandCase{"say \"\\%SND%\"", ShellScript{"say \"\\\\${1}\"", Args{"1"}}},
                      CommandCase{"say \\\"%SND%", ShellScript{"say \\\"\"$1\"", Args{"1"}}},
                      CommandCase{"x %A%%B%%C%%D%%E%%F%%G%%H%%I%%J%",
                                  ShellScript{"x \"$1\"\"$2\"\"$3\"\"$4\"\"$5\"\"$6\"\"$7\"\"$8\"\"$9\"\"${10}\"",
                                              Args{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}}},
                      CommandCase{"100% sure", ShellScript{"100% sure", {}}},
                      CommandCase{"a %% b", ShellScript{"a % b", {}}}));

}  // namespace
}  // namespace con
