#pragma once
// Splitting a command line as written, then replacing its references as
// data. The split comes first: the commands of a pipeline, each one's
// redirections and its first word are found in the text as the script wrote
// it, so a variable's value can never redirect, pipe or add a command.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runbat/built_ins.h"
#include "runbat/cmd_expand.h"

namespace runbat {

struct Redirection {
  enum class Kind { output, append, input };
  Kind kind = Kind::output;
  std::string target;  // as written
  friend bool operator==(const Redirection&, const Redirection&) = default;
};

// One command of a pipeline, as written, its redirections taken out.
struct WrittenCommand {
  std::string text;
  std::vector<Redirection> redirections;
  friend bool operator==(const WrittenCommand&, const WrittenCommand&) = default;
};

// The commands of a line, in pipeline order (one when there is no '|').
std::vector<WrittenCommand> split_pipeline(std::string_view line);

// What `%...%` references stand for.
struct References {
  std::function<std::optional<std::string>(std::string_view name)> variable;
  std::function<std::string(int index)> argument;  // %0 to %9, empty when missing
  char for_name = 0;                               // FOR's %%V, 0 outside a FOR
  std::string for_value;
  // A cmd.exe line's references, which replace all of the above.
  const CmdReferences* cmd = nullptr;
};

// `%NAME%`, `%0`-`%9`, `%%` (and FOR's `%%V`) replaced; a lone `%` is dropped.
std::string expand(std::string_view written, const References& references);

// A command's first word and what follows it, as written. The word ends at a
// delimiter or '/'; a built-in's name followed by '.', '\' or another of
// DOS's joining characters ends there too ("ECHO.", "CD..").
struct CommandWords {
  std::string_view word;
  std::string_view tail;
};
CommandWords command_words(std::string_view written, Dialect dialect = Dialect::dos6);

// The words of a text, split at DOS's delimiters.
std::vector<std::string_view> words_of(std::string_view text);

// One command, parsed once: its first word with references replaced (the
// command's name), its tail as written (where IF, FOR and CALL find their
// structure) and with references replaced, the words of that, and its
// redirections, their targets replaced.
struct WrittenParts;
struct Command {
  std::string name;
  std::string written_tail;
  std::string tail;
  std::vector<std::string> words;
  std::vector<Redirection> redirections;
  // The built-in the name names, when the line's structure already knew it
  // (its word held no reference); looked up by name otherwise.
  const BuiltIn* built_in = nullptr;
  bool built_in_known = false;
  // The written parts it came from, while the kept line that holds them runs.
  const WrittenParts* parts = nullptr;
};

// The built-in a command names in `dialect`, nullptr for none.
inline const BuiltIn* built_in_of(const Command& command, Dialect dialect) {
  return command.built_in_known ? command.built_in : find_built_in(command.name, dialect);
}

// A line, parsed once before any of it runs: the text ECHO ON shows and the
// commands of its pipeline.
struct Line {
  std::string shown;
  std::vector<Command> pipeline;
};

// One command of a line's structure, as written: its first word, its tail
// and its redirections. A word without '%' is its own name, so its built-in
// is found once.
struct WrittenParts {
  std::string word;
  std::string tail;
  std::vector<Redirection> redirections;
  bool fixed_name = false;
  const BuiltIn* built_in = nullptr;
  // The tail's own command (CALL's), parsed when first wanted and kept with
  // the line.
  mutable std::shared_ptr<const WrittenParts> tail_command;
};

// The command CALL finds in the tail of `parts`, as written, parsed once.
const WrittenParts& tail_command_of(const WrittenParts& parts, Dialect dialect);
// A command of a kept line with its references replaced.
Command expand_command(const WrittenParts& parts, const References& references);

// A line's structure, found in its text as written and kept while the text
// stays the same (a GOTO loop runs the same lines again): the values of its
// references are put in at each run, never into the structure.
struct LineStructure {
  std::string text;  // as written
  Dialect dialect = Dialect::dos6;
  bool blank = false;  // only blanks and NULs: no command at all
  std::vector<WrittenParts> pipeline;
};

LineStructure structure_of(std::string_view written, Dialect dialect = Dialect::dos6);
// The line with its references replaced; `shown` (what ECHO ON shows) only
// when `with_shown`.
Line expand_line(const LineStructure& structure, const References& references, bool with_shown = true);

// A command as written, its redirections already taken out (IF's and
// CALL's command, each a line's command).
Command parse_command(std::string_view written, const References& references, Dialect dialect = Dialect::dos6);
Line parse_line(std::string_view written, const References& references, Dialect dialect = Dialect::dos6);

}  // namespace runbat
