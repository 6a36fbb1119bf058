#pragma once
// Replacing the references in one part of a cmd.exe line, after the line's
// structure was read: `%NAME%` from the variables as they were when the line
// was read, `!NAME!` (with delayed expansion) as they are when the command
// runs, `%0`-`%9`, `%*`, the `%~` modifiers, `%NAME:~n,m%` and `%NAME:a=b%`,
// and the FOR variables in force. One pass: what a value holds is never
// read again. Pure: the values come through the references.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runbat/cmd_text.h"

namespace runbat {

struct CmdReferences {
  using Lookup = std::function<std::optional<std::string>(std::string_view name)>;
  Lookup variable;                                 // %NAME%
  Lookup delayed;                                  // !NAME!; empty while delayed expansion is off
  std::function<std::string(int index)> argument;  // %0 to %9, empty when missing
  std::function<std::string()> all_arguments;      // %*
  std::function<PathFacts(std::string_view)> facts;
  std::vector<std::pair<char, std::string>> for_values;  // %%V, innermost FOR last
  std::string batch;                                     // the batch file's own DOS name, which %~dp0 and its kin take
  bool in_batch = true;                                  // a batch file's "%%" is one '%'; a typed line keeps it
};

std::string expand_cmd(std::string_view written, const CmdReferences& references);

}  // namespace runbat
