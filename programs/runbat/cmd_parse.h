#pragma once
// cmd.exe's batch lines read into their structure before any reference is
// replaced: commands joined by '&', '&&', '||' and '|', parenthesised
// blocks over several lines, IF with its condition and ELSE, FOR with its
// head and body, and each command's redirections. The leaves keep their
// text as written; replacing `%NAME%` and `!NAME!` in them later only ever
// makes data, never structure. Pure: text in, a tree out.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runbat {

struct CmdRedirection {
  enum class Kind { output, append, input };
  Kind kind = Kind::output;
  int stream = 1;      // 1 standard output (and 0 input), 2 the error messages
  int to_stream = 0;   // `2>&1`: the stream it joins, 0 for a file
  std::string target;  // as written, quotes kept
  friend bool operator==(const CmdRedirection&, const CmdRedirection&) = default;
};

struct CmdCondition {
  enum class Kind { exist, defined, errorlevel, cmdextversion, compare };
  Kind kind = Kind::compare;
  bool ignore_case = false;
  bool negate = false;
  std::string left;   // the operand of EXIST, DEFINED, ERRORLEVEL; the left side of a comparison
  std::string op;     // "==", "EQU", "NEQ", "LSS", "LEQ", "GTR", "GEQ" (upper case)
  std::string right;  // as written, quotes kept
  friend bool operator==(const CmdCondition&, const CmdCondition&) = default;
};

struct CmdFor {
  char option = 0;      // 0, 'L', 'F', 'D' or 'R'
  std::string options;  // FOR /F's quoted options, quotes taken off; FOR /R's folder
  char variable = 0;    // the V of %%V
  std::string set;      // between the parentheses, as written
  friend bool operator==(const CmdFor&, const CmdFor&) = default;
};

struct CmdNode {
  enum class Kind { command, block, if_, for_, sequence, and_then, or_else, pipe };
  Kind kind = Kind::command;
  std::string text;                          // command: its text as written, carets taken
  std::vector<CmdRedirection> redirections;  // command and block
  std::vector<CmdNode> children;  // block: its statements; if_: then [, else]; for_: body; the joins: their parts
  CmdCondition condition;         // if_
  CmdFor loop;                    // for_
  bool hidden = false;            // '@' before it
  friend bool operator==(const CmdNode&, const CmdNode&) = default;
};

struct CmdParse {
  std::optional<CmdNode> node;  // nullopt for an empty line, a comment or a label
  bool needs_more = false;      // a block is still open at the end of the text
  std::string error;            // cmd.exe's words for a line it cannot read
};

// Reads `text` (lines joined by '\n').
CmdParse parse_cmd_text(std::string_view text);

// The line at `from` and, while a block is open, the lines after it: the
// next logical line's tree, and the index of the line after it.
struct LogicalLine {
  CmdParse parse;
  std::string text;  // the physical lines it is made of, '\n' between
  size_t next = 0;
};
LogicalLine read_logical_line(const std::vector<std::string>& lines, size_t from);

}  // namespace runbat
