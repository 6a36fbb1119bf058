// IF's condition and FOR's parts, read from the text as written.

#include "runbat/flow_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runbat {
namespace {

using Kind = IfCondition::Kind;

struct IfCase {
  std::string written;
  std::optional<IfCondition> parsed;
};

TEST(IfCondition, ReadsEachFormAndLeavesTheCommandAfterIt) {
  const std::vector<IfCase> cases = {
      {" EXIST TEMP.BAT CALL TEMP", IfCondition{false, Kind::exist, "TEMP.BAT", "", " CALL TEMP"}},
      {" not exist C:\\SAVES\\NUL goto make", IfCondition{true, Kind::exist, "C:\\SAVES\\NUL", "", " goto make"}},
      {" ERRORLEVEL 2 GOTO two", IfCondition{false, Kind::errorlevel, "2", "", " GOTO two"}},
      {" NOT ERRORLEVEL %N% ECHO low", IfCondition{true, Kind::errorlevel, "%N%", "", " ECHO low"}},
      {" %ORUN%==WINS GOTO dead", IfCondition{false, Kind::compare, "%ORUN%", "WINS", " GOTO dead"}},
      // Blanks around == are skipped, and '=' after it; the left side is trimmed.
      {"  a  ==  b ECHO x", IfCondition{false, Kind::compare, "a", "b", " ECHO x"}},
      {" a===b ECHO x", IfCondition{false, Kind::compare, "a", "b", " ECHO x"}},
      {" NOT \"%1\"==\"\" SHIFT", IfCondition{true, Kind::compare, "\"%1\"", "\"\"", " SHIFT"}},
      // An empty side compares as empty.
      {" ==x ECHO empty", IfCondition{false, Kind::compare, "", "x", " ECHO empty"}},
      {" %A%== ECHO empty", IfCondition{false, Kind::compare, "%A%", "ECHO", " empty"}},
      {" EXIST", IfCondition{false, Kind::exist, "", "", ""}},
      // No ==: neither EXIST, ERRORLEVEL nor a comparison.
      {" a=b ECHO x", std::nullopt},
      {" NOT GOTO x", std::nullopt},
      {"", std::nullopt},
  };
  for (const IfCase& c : cases) EXPECT_EQ(parse_if_condition(c.written), c.parsed) << c.written;
}

struct ForCase {
  std::string written;
  std::optional<ForParts> parsed;
};

TEST(ForParts, ReadsTheVariableTheSetAndTheCommand) {
  const std::vector<ForCase> cases = {
      {" %%F IN (*.TXT) DO TYPE %%F", ForParts{'F', "*.TXT", "TYPE %%F"}},
      {" %%a in (1 2 %LIST%) do  echo %%a ", ForParts{'a', "1 2 %LIST%", "echo %%a"}},
      {" %F IN (a,b) DO ECHO %F", ForParts{'F', "a,b", "ECHO %F"}},
      {" %%F IN () DO ECHO", ForParts{'F', "", "ECHO"}},
      {" %%F IN (a DO ECHO", std::nullopt},     // no closing bracket
      {" %%F IN a) DO ECHO", std::nullopt},     // no opening bracket
      {" %%FF IN (a) DO ECHO", std::nullopt},   // a variable is one letter
      {" F IN (a) DO ECHO", std::nullopt},      // and starts with %
      {" %%F OF (a) DO ECHO", std::nullopt},    // IN
      {" %%F IN (a) ECHO", std::nullopt},       // DO
      {" %%F X IN (a) DO ECHO", std::nullopt},  // two words before the set
  };
  for (const ForCase& c : cases) EXPECT_EQ(parse_for(c.written), c.parsed) << c.written;
}

}  // namespace
}  // namespace runbat
