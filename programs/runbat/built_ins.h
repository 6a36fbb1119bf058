#pragma once
// The one table of the runner's built-in commands: each entry's name, its
// aliases, the dialects that have it, its handler and its help line. The
// name check, the dispatch, `runbat --help` and the check of the manual
// page all read it. Each concern's file holds its own entries beside their
// handlers (flow_commands.cpp, file_commands.cpp, ...), so a new command is
// one entry and one handler in one file.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runbat/dialect.h"

namespace runbat {

class Interpreter;
struct CommandCall;

class Dialects {
 public:
  constexpr Dialects(std::initializer_list<Dialect> dialects) {
    for (Dialect d : dialects) bits_ = static_cast<std::uint8_t>(bits_ | bit(d));
  }
  constexpr bool has(Dialect d) const { return (bits_ & bit(d)) != 0; }

 private:
  static constexpr std::uint8_t bit(Dialect d) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(d)); }
  std::uint8_t bits_ = 0;
};

constexpr Dialects every_dialect{Dialect::dos6, Dialect::cmd};
constexpr Dialects cmd_only{Dialect::cmd};

using Handler = void (*)(Interpreter& run, const CommandCall& call);

struct BuiltIn {
  std::string_view name;
  std::vector<std::string_view> aliases;
  Dialects dialects;
  Handler handler;
  std::string_view help;  // one line for `runbat --help`
};

// Each concern's entries, in the order --help lists them.
std::span<const BuiltIn> setting_commands();
std::span<const BuiltIn> flow_commands();
std::span<const BuiltIn> key_commands();
std::span<const BuiltIn> file_commands();
std::span<const BuiltIn> cmd_commands();

// The whole table.
const std::vector<BuiltIn>& built_ins();

// The entry `name` (any case, or one of its aliases) names in `dialect`;
// nullptr when it is no built-in there.
const BuiltIn* find_built_in(std::string_view name, Dialect dialect = Dialect::dos6);

// The help lines of every entry, its aliases beside its name.
std::string built_in_help();

}  // namespace runbat
