#pragma once
// The text rules of cmd.exe's batch language that need no machine: a
// variable's value edited (%NAME:~n,m% and %NAME:a=b%), an argument's %~
// modifiers, FOR /F's options and the tokens of a line, FOR /L's counts and
// IF's comparisons. Pure: text in, text out.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runbat {

// `edit` is what follows the ':' of %NAME:edit%: "~n[,m]" takes a part, "a=b"
// replaces every "a" (any case) by "b" and "*a=b" everything up to the first
// "a" too. nullopt when `edit` is neither.
std::optional<std::string> edit_value(std::string_view value, std::string_view edit);

// What a DOS file name stands for on the machine, for the modifiers.
struct PathFacts {
  std::string full;  // "C:\GAMES\ADVENT.BAT"
  bool exists = false;
  bool folder = false;
  std::uintmax_t size = 0;
  std::string stamp;  // "12/24/2026 09:30 PM"
};

// %~ modifiers after the '~': how many characters they take, ending in the
// digit or the FOR variable they apply to; 0 when they are none.
size_t modifiers_length(std::string_view after_tilde, char for_variable);

// `value` (quotes taken off) under `modifiers` ("dp", "nx", "f", "" ...);
// `facts` is asked only when a modifier needs the file itself.
std::string apply_modifiers(std::string_view modifiers, std::string_view value,
                            const std::function<PathFacts(std::string_view)>& facts);

// ---- FOR /F -----------------------------------------------------------------------------

struct ForFOptions {
  std::vector<int> tokens{1};  // in order, 1 the first
  bool rest = false;           // '*': one more variable takes the rest of the line
  std::string delims = " \t";
  std::optional<char> eol = ';';
  int skip = 0;
  bool usebackq = false;
  friend bool operator==(const ForFOptions&, const ForFOptions&) = default;
};

// nullopt when the options cannot be read (cmd.exe: a syntax error).
std::optional<ForFOptions> parse_for_f_options(std::string_view options_text);

// The values a line gives the variables (the first, then the ones after it
// in letter order); nullopt when the line gives none (empty, the eol
// character first, or only delimiters).
std::optional<std::vector<std::string>> for_f_tokens(std::string_view line, const ForFOptions& options);

// The lines of a file or a command's output that FOR /F reads: LF or CR LF
// ends each, skip taken off the front, blank lines left out by the caller.
std::vector<std::string> for_f_lines(std::string_view text, const ForFOptions& options);

// FOR /L's (start,step,end), each read as SET /A reads a value (missing: 0).
struct ForLCount {
  std::int64_t start = 0;
  std::int64_t step = 0;
  std::int64_t end = 0;
  // Whether the count goes on to `n`: up to end when stepping up, down to it
  // when stepping down.
  bool reaches(std::int64_t n) const { return step >= 0 ? n <= end : n >= end; }
};
ForLCount for_l_count(std::string_view set);

// ---- IF ---------------------------------------------------------------------------------

// `op` is "==" (text) or one of EQU NEQ LSS LEQ GTR GEQ (numbers as numbers
// when both sides are whole numbers, text otherwise).
bool if_compare(std::string_view left, std::string_view op, std::string_view right, bool ignore_case);

}  // namespace runbat
