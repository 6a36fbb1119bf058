#pragma once
// The pure parsers of the batch language's flow: IF's condition and FOR's
// parts, read from the text as written, before any reference is replaced.

#include <optional>
#include <string_view>

#include "runbat/built_ins.h"

namespace runbat {

// IF [NOT] EXIST name | ERRORLEVEL n | text1==text2, and the command after it.
struct IfCondition {
  enum class Kind { exist, errorlevel, compare };
  bool negated = false;
  Kind kind = Kind::compare;
  std::string_view operand;  // EXIST's name, ERRORLEVEL's number, or text1
  std::string_view text2;    // after ==
  std::string_view rest;     // the command that runs when the condition holds
  friend bool operator==(const IfCondition&, const IfCondition&) = default;
};

// nullopt when it is none of the three (a comparison without "==").
std::optional<IfCondition> parse_if_condition(std::string_view written);

// FOR %%V IN (set) DO command.
struct ForParts {
  char name = 0;             // V
  std::string_view set;      // between the brackets
  std::string_view command;  // after DO, blanks trimmed
  friend bool operator==(const ForParts&, const ForParts&) = default;
};

// nullopt for a syntax error.
std::optional<ForParts> parse_for(std::string_view written, Dialect dialect = Dialect::dos6);

}  // namespace runbat
