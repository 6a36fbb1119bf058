/*
 * Turns parsed trees into compact strings, so that a batch line and its expected structure can be
 * compared as two pieces of text. The table feeds whole texts to parse_cmd_text and compares
 * either the described tree or the error marked with "!". The later tests call read_logical_line
 * with a start index and check which line comes next, then cover unclosed blocks, the nesting
 * limit and a stray close. They look at structure alone and run no command.
 */
#include "runbat/cmd_parse.h"

#include <gtest/gtest.h>

namespace runbat {
namespace {

// A tree as one line of text, so a case is one string to compare.
std::string described(const CmdNode& node);

// Calls described for each child, which calls back here for nested nodes, hence the declaration
// ahead of both. An empty result marks the first child, since a described child has at least its
// brackets.
std::string described_children(const CmdNode& node) {
  std::string result;
  for (const CmdNode& child : node.children) result += (result.empty() ? "" : " ") + described(child);
  return result;
}

// Every entry brings its own leading blank, so the result can be appended straight to a node.
// Stream 1 is left unsaid: `>out.txt 2>&1` comes out as " >out.txt 2>&1".
std::string described_redirections(const std::vector<CmdRedirection>& redirections) {
  std::string result;
  for (const CmdRedirection& r : redirections) {
    result += " ";
    if (r.stream != 1 && r.kind != CmdRedirection::Kind::input) result += std::to_string(r.stream);
    result += r.kind == CmdRedirection::Kind::input ? "<" : r.kind == CmdRedirection::Kind::append ? ">>" : ">";
    result += r.to_stream ? "&" + std::to_string(r.to_stream) : r.target;
  }
  return result;
}

// The braces round a command make trailing blanks count in the comparison: `a & b` must give `&[{a
// } {b}]`, with the blank before '&' kept in the first text.
std::string described(const CmdNode& node) {
  std::string result = node.hidden ? "@" : "";
  switch (node.kind) {
    case CmdNode::Kind::command: result += "{" + node.text + "}"; break;
    case CmdNode::Kind::block: result += "(" + described_children(node) + ")"; break;
    case CmdNode::Kind::sequence: result += "&[" + described_children(node) + "]"; break;
    case CmdNode::Kind::and_then: result += "&&[" + described_children(node) + "]"; break;
    case CmdNode::Kind::or_else: result += "||[" + described_children(node) + "]"; break;
    case CmdNode::Kind::pipe: result += "|[" + described_children(node) + "]"; break;
    case CmdNode::Kind::if_: {
      const CmdCondition& c = node.condition;
      result += "IF<";
      if (c.ignore_case) result += "/I ";
      if (c.negate) result += "NOT ";
      if (c.kind == CmdCondition::Kind::compare) {
        result += c.left + " " + c.op + " " + c.right;
      } else {
        // Indexed by the enum's value, so the order must follow CmdCondition::Kind. `compare`
        // comes last there and is handled above, or it would index past the end.
        const char* kinds[] = {"EXIST", "DEFINED", "ERRORLEVEL", "CMDEXTVERSION"};
        result += std::string(kinds[static_cast<int>(c.kind)]) + " " + c.left;
      }
      result += ">[" + described_children(node) + "]";
      break;
    }
    case CmdNode::Kind::for_:
      result += "FOR<";
      if (node.loop.option) result += std::string("/") + node.loop.option + " ";
      if (!node.loop.options.empty()) result += "'" + node.loop.options + "' ";
      result += std::string(1, node.loop.variable) + " in " + node.loop.set + ">[" + described_children(node) + "]";
      break;
  }
  return result + described_redirections(node.redirections);
}

struct ParseCase {
  std::string text;
  std::string tree;  // empty: no command; "!" followed by the error
};

// GoogleTest finds this by the argument's type and prints the batch text for a case, not the raw
// bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.text; }

class Lines : public ::testing::TestWithParam<ParseCase> {};

// An error is looked at before the tree, and both share one expected column. A missing node counts
// as the empty string, which is how blank lines and labels are told from commands.
TEST_P(Lines, ReadIntoTheirStructureAsWritten) {
  const ParseCase& c = GetParam();
  const CmdParse parse = parse_cmd_text(c.text);
  EXPECT_FALSE(parse.needs_more);
  if (!parse.error.empty()) {
    EXPECT_EQ("!" + parse.error, c.tree);
  } else {
    EXPECT_EQ(parse.node ? described(*parse.node) : std::string(), c.tree);
  }
}

// Several rows fix how tightly things bind. `a | b & c` keeps the pipe inside the sequence. After
// `(echo a) & echo b` the '&' ends the IF, yet with `if %A%==1 echo one & echo too` both commands
// belong to it. ELSE counts only after a block: in `if 1==1 echo a else echo b` it is plain text.
// In `echo 12>x` the 2 belongs to the text, while the one in `del x 2>nul` names a stream.
INSTANTIATE_TEST_SUITE_P(
    Table, Lines,
    ::testing::Values(
        ParseCase{"echo hi", "{echo hi}"}, ParseCase{"@echo off", "@{echo off}"}, ParseCase{"@ @ echo x", "@{echo x}"},
        ParseCase{"   ", ""}, ParseCase{":label", ""}, ParseCase{":: a note & (", ""},
        ParseCase{"rem x & del *.* (", "{rem x & del *.* (}"}, ParseCase{"a & b", "&[{a } {b}]"},
        ParseCase{"a&&b||c", "||[&&[{a} {b}] {c}]"}, ParseCase{"a | b & c", "&[|[{a } {b }] {c}]"},
        ParseCase{"echo a^&b", "{echo a&b}"}, ParseCase{"echo \"a & b\" ^| c", "{echo \"a & b\" | c}"},
        ParseCase{"echo x>>LOG.TXT", "{echo x} >>LOG.TXT"}, ParseCase{"del x 2>nul", "{del x } 2>nul"},
        ParseCase{"dir >out.txt 2>&1", "{dir  } >out.txt 2>&1"},
        ParseCase{"set /p V=<Data/name.txt", "{set /p V=} <Data/name.txt"}, ParseCase{"echo 12>x", "{echo 12} >x"},
        ParseCase{"echo \"a>b\"", "{echo \"a>b\"}"},
        ParseCase{"if %A%==1 echo one & echo too", "IF<%A% == 1>[&[{echo one } {echo too}]]"},
        ParseCase{"if /i not \"%A%\" == \"x y\" goto :eof", "IF</I NOT \"%A%\" == \"x y\">[{goto :eof}]"},
        ParseCase{"IF %N% GEQ 10 (echo big) else (echo small)", "IF<%N% GEQ 10>[({echo big}) ({echo small})]"},
        ParseCase{"if defined X (set Y=1) else set Y=2 & echo", "IF<DEFINED X>[({set Y=1}) &[{set Y=2 } {echo}]]"},
        ParseCase{"if exist A.TXT (echo a) & echo b", "&[IF<EXIST A.TXT>[({echo a})] {echo b}]"},
        ParseCase{"if errorlevel 2 echo two", "IF<ERRORLEVEL 2>[{echo two}]"},
        ParseCase{"if 1==1 echo a else echo b", "IF<1 == 1>[{echo a else echo b}]"},
        ParseCase{"for %%V in (a b) do echo [%%V]>>LOG.TXT", "FOR<V in a b>[{echo [%%V]} >>LOG.TXT]"},
        ParseCase{"for /L %%i in (1,1,5) do (echo %%i)", "FOR</L i in 1,1,5>[({echo %%i})]"},
        ParseCase{"for /f \"tokens=1,2 delims=,\" %%a in ('type x') do set %%a=%%b",
                  "FOR</F 'tokens=1,2 delims=,' a in 'type x'>[{set %%a=%%b}]"},
        ParseCase{"(echo a) > out.txt", "({echo a}) >out.txt"}, ParseCase{"(echo a\necho b\n)", "({echo a} {echo b})"},
        ParseCase{"(\n  @echo a)\n", "(@{echo a})"},
        // What cmd.exe cannot read, in its words.
        ParseCase{"if x", "!The syntax of the command is incorrect."},
        ParseCase{"if a LIKE b echo", "!The syntax of the command is incorrect."},
        ParseCase{"for %%V in (a) echo", "!The syntax of the command is incorrect."},
        ParseCase{"a && ", "!&& was unexpected at this time."},
        ParseCase{"echo >", "!newline was unexpected at this time."}));

// The '(' in `echo (inner` is text and opens nothing, and `) else (` keeps the IF going. So the
// lines at 1 to 6 form one tree and next is 7.
TEST(LogicalLines, JoinTheLinesOfAnOpenBlock) {
  const std::vector<std::string> lines{"@echo off", "if 1==1 (", "  echo (inner", "  set X=1", ") else (",
                                       "  echo no", ")",         "echo after"};
  LogicalLine first = read_logical_line(lines, 0);
  EXPECT_EQ(first.next, 1u);
  LogicalLine block = read_logical_line(lines, 1);
  EXPECT_EQ(block.next, 7u);
  ASSERT_TRUE(block.parse.node);
  EXPECT_EQ(described(*block.parse.node), "IF<1 == 1>[({echo (inner} {set X=1}) ({echo no})]");
  EXPECT_EQ(read_logical_line(lines, 7).next, 8u);
}

// The index still moves past the last line, so a caller stepping through the lines comes to an
// end.
TEST(LogicalLines, AnUnclosedBlockRunsNothing) {
  const std::vector<std::string> lines{"(", "echo never"};
  const LogicalLine line = read_logical_line(lines, 0);
  EXPECT_EQ(line.next, 2u);
  EXPECT_TRUE(line.parse.needs_more);
  EXPECT_FALSE(line.parse.node);
}

// Trees are walked by recursion, here and when they run, so their depth has to be bounded. Blocks
// and chained IFs are tried apart, as each nests in its own way.
TEST(LogicalLines, ALineNestedTooDeeplyIsRefused) {
  EXPECT_EQ(parse_cmd_text(std::string(100000, '(')).error, "The line is nested too deeply.");
  std::string ifs;
  for (int i = 0; i < 5000; ++i) ifs += "if 1==1 ";
  EXPECT_EQ(parse_cmd_text(ifs + "echo").error, "The line is nested too deeply.");
  EXPECT_TRUE(parse_cmd_text("((((echo deep))))").node);
}

// The '(' before b is text, so the ')' after b closes the outer block and ` c)` is left over.
TEST(LogicalLines, ACloseInsideACommandEndsTheBlockAsInCmd) {
  const CmdParse parse = parse_cmd_text("(echo a (b) c)");
  EXPECT_EQ(parse.error, "c was unexpected at this time.");
}

}  // namespace
}  // namespace runbat
