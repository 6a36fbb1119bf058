/*
 * Runs expand_cmd on short command lines and compares the whole resulting text. Fixture supplies
 * the callbacks from two small maps, one for `%NAME%` and one for `!NAME!`, which hold different
 * values for NAME so that a result shows which of them was read. The table covers batch rules with
 * delayed expansion on or off; a separate test covers a typed line.
 */
#include "runbat/cmd_expand.h"

#include <gtest/gtest.h>

#include <map>

namespace runbat {
namespace {

struct Fixture {
  std::map<std::string, std::string> read_time{
      {"NAME", "Pelm"}, {"WORD", "Hello World"}, {"EVIL", "x & del *.*"}, {"BANG", "!NAME!"}};
  std::map<std::string, std::string> live{{"NAME", "Orun"}, {"N", "5"}};
  // The callbacks capture `this`, so the Fixture must outlive the references it hands out.
  CmdReferences references(bool delayed) const {
    CmdReferences r;
    r.variable = [this](std::string_view n) -> std::optional<std::string> {
      const auto f = read_time.find(std::string(n));
      return f == read_time.end() ? std::nullopt : std::optional<std::string>(f->second);
    };
    if (delayed) {
      r.delayed = [this](std::string_view n) -> std::optional<std::string> {
        const auto f = live.find(std::string(n));
        return f == live.end() ? std::nullopt : std::optional<std::string>(f->second);
      };
    }
    r.argument = [](int i) { return i == 0 ? std::string("GAME.CMD") : i == 1 ? std::string("\"one arg\"") : ""; };
    r.all_arguments = [] { return std::string("\"one arg\" two"); };
    r.facts = [](std::string_view n) {
      PathFacts f;
      f.full = "C:\\GAMES\\" + std::string(n);
      return f;
    };
    // The innermost FOR comes last; reading 'a' as well as 'F' proves that the search goes on to
    // outer loops.
    r.for_values = {{'a', "outer"}, {'F', "SAVE.DAT"}};
    return r;
  }
};

struct ExpandCase {
  std::string written;
  std::string result;
  bool delayed = false;
};

void PrintTo(const ExpandCase& c, std::ostream* os) { *os << c.written; }

class CmdExpansion : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(CmdExpansion, ReplacesEachReferenceOnce) {
  const Fixture fixture;
  EXPECT_EQ(expand_cmd(GetParam().written, fixture.references(GetParam().delayed)), GetParam().result);
}

// In "50% off" no second '%' closes the reference, so one character is taken and nothing written.
// In "!N:~0,1!!UNSET!." the first reference gives "5", the second nothing, and the dot is copied.
INSTANTIATE_TEST_SUITE_P(
    Table, CmdExpansion,
    ::testing::Values(ExpandCase{"hi %NAME%!", "hi Pelm!"}, ExpandCase{"[%UNSET%]", "[]"},
                      ExpandCase{"100%% sure", "100% sure"}, ExpandCase{"50% off", "50 off"},
                      ExpandCase{"%WORD:~0,5%", "Hello"}, ExpandCase{"%WORD:o=0%", "Hell0 W0rld"},
                      ExpandCase{"%WORD:~-5%", "World"}, ExpandCase{"%UNSET:~0,1%", ""},
                      ExpandCase{"%0 %1 %2.", "GAME.CMD \"one arg\" ."}, ExpandCase{"%~1", "one arg"},
                      ExpandCase{"%~dp0", "C:\\GAMES\\"}, ExpandCase{"%~nx0", "GAME.CMD"},
                      ExpandCase{"all: %*", "all: \"one arg\" two"}, ExpandCase{"%%a and %%F", "outer and SAVE.DAT"},
                      ExpandCase{"%%~nF%%~xF", "SAVE.DAT"}, ExpandCase{"%%b stays", "%b stays"},
                      // Delayed expansion: the live values, and a value is never read again.
                      ExpandCase{"!NAME! %NAME%", "Orun Pelm", true}, ExpandCase{"!NAME! off", "!NAME! off", false},
                      ExpandCase{"%BANG%", "!NAME!", true}, ExpandCase{"!N:~0,1!!UNSET!.", "5.", true},
                      ExpandCase{"wow!", "wow", true}, ExpandCase{"%EVIL%", "x & del *.*"}));

// With in_batch false one '%' marks a FOR variable, an unset name is written back with its marks,
// and the '%' at the end stays.
TEST(CmdExpansion, ATypedLineKeepsWhatIsNotAVariable) {
  Fixture fixture;
  CmdReferences r = fixture.references(false);
  r.in_batch = false;
  r.for_values = {{'v', "item"}};
  EXPECT_EQ(expand_cmd("%v %NAME% %UNSET% 100%", r), "item Pelm %UNSET% 100%");
}

}  // namespace
}  // namespace runbat
