#pragma once
// cmd.exe's own forms of the shared commands (SET /A and /P, CHOICE's
// switches), its built-ins that DOS 6 had not (SETLOCAL, ENDLOCAL, COLOR,
// TITLE, MODE, START, TIMEOUT, PING as a pause, CHCP), and the pure
// parsers behind them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runbat/built_ins.h"
#include "runbat/key_commands.h"

namespace runbat {

// SET in a cmd.exe batch: NAME=VALUE, "NAME=VALUE", /A, /P, a prefix to list.
void cmd_set_command(Interpreter& run, const CommandCall& call);

// CHOICE [/C[:]keys] [/N] [/CS] [/T[:]n /D[:]key] [/M text], its references replaced.
ChoiceSwitches parse_cmd_choice(std::string_view tail);

// The words of a tail, quotes grouping (and kept).
std::vector<std::string> quoted_words(std::string_view tail);

// PING's pause: the seconds a PING of this machine waits (-n N: N-1), or
// nullopt when it names another host.
std::optional<int> ping_pause_seconds(const std::vector<std::string>& words);

// COLOR's attribute from "fb" (hexadecimal digits: background, foreground);
// nullopt for a missing or same-coloured pair.
std::optional<int> colour_attribute(std::string_view text);

// MODE CON COLS=c LINES=l and MODE c,l: the size asked for.
struct WindowSize {
  int columns = 80;
  int rows = 25;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};
std::optional<WindowSize> parse_mode(const std::vector<std::string>& words);

}  // namespace runbat
