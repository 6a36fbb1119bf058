// A line parsed once into its record: the pipeline split and each command's
// redirections taken out as written, then every part's references replaced
// as data.

#include "runbat/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runbat {
namespace {

// V holds redirection and pipe characters and GAME a blank, so a split made after replacement
// would show up as extra commands, redirections or a shortened name. Other names are unset, and
// arguments other than %1 are empty.
References sample_references() {
  References refs;
  refs.variable = [](std::string_view name) -> std::optional<std::string> {
    if (name == "V") return std::string("a > b | c");
    if (name == "GAME") return std::string("shootout 2");
    if (name == "F") return std::string("out.txt");
    return std::nullopt;
  };
  refs.argument = [](int i) { return i == 1 ? std::string("first") : std::string(); };
  return refs;
}

using Kind = Redirection::Kind;

// The built-in fields and the parts pointer of the expected commands are not compared.
struct LineCase {
  std::string written;
  std::string shown;
  std::vector<Command> pipeline;  // tail left empty: it must be the written tail replaced
};

// The cases cover operators inside a value, a name with a blank, redirections in mid-command and
// after a pipe, a joined built-in, a blank line that still gives one empty command, and an unset
// name that leaves the command's name empty.
TEST(ParsedLine, SplitAsWrittenThenReplacedAsData) {
  const std::vector<LineCase> cases = {
      {"echo %V% > %F%",
       "echo a > b | c > out.txt",
       {{"echo", " %V% ", "", {"a", ">", "b", "|", "c"}, {{Kind::output, "out.txt"}}}}},
      {"%GAME% %1", "shootout 2 first", {{"shootout 2", " %1", "", {"first"}, {}}}},
      {"type <%F% x.txt | more >>log",
       "type <out.txt x.txt | more >>log",
       {{"type", "  x.txt ", "", {"x.txt"}, {{Kind::input, "out.txt"}}},
        {"more", " ", "", {}, {{Kind::append, "log"}}}}},
      {"ECHO.%1", "ECHO.first", {{"ECHO", ".%1", "", {".first"}, {}}}},
      {"  ", "  ", {{"", "", "", {}, {}}}},
      {"%UNSET% x", " x", {{"", " x", "", {"x"}, {}}}},
  };
  const References refs = sample_references();
  for (const LineCase& c : cases) {
    const Line line = parse_line(c.written, refs);
    EXPECT_EQ(line.shown, c.shown) << c.written;
    // Must stop the test on a mismatch, since the loop below indexes both pipelines by the
    // expected size.
    ASSERT_EQ(line.pipeline.size(), c.pipeline.size()) << c.written;
    for (size_t i = 0; i < c.pipeline.size(); ++i) {
      const Command& got = line.pipeline[i];
      // Checks the tail against the parsed written tail, which is itself held to the expected text
      // two lines on.
      EXPECT_EQ(got.tail, expand(got.written_tail, refs)) << c.written;
      EXPECT_EQ(got.name, c.pipeline[i].name) << c.written;
      EXPECT_EQ(got.written_tail, c.pipeline[i].written_tail) << c.written;
      EXPECT_EQ(got.words, c.pipeline[i].words) << c.written;
      EXPECT_EQ(got.redirections, c.pipeline[i].redirections) << c.written;
    }
  }
}

}  // namespace
}  // namespace runbat
