// The system's terminfo library, kept to this file: its header defines macros
// (lines, columns, bell, ...) that must reach no other header, so it comes last.
#include "console/posix/terminal_capabilities.h"

#include <unistd.h>

#include <algorithm>

#include <curses.h>
#include <term.h>

namespace con {

namespace {

// tigetstr answers nullptr for an absent capability and (char*)-1 for a name
// that is no string capability.
bool has_string(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

}  // namespace

std::optional<TerminfoEntry> system_terminfo_entry(const std::string& terminal_type) {
  // An empty name would make setupterm read TERM itself.
  if (terminal_type.empty()) return std::nullopt;
  int error = 0;
  if (setupterm(terminal_type.c_str(), STDOUT_FILENO, &error) != OK) return std::nullopt;
  TerminfoEntry entry;
  entry.cup = has_string("cup");
  entry.rep = has_string("rep");
  entry.bce = tigetflag("bce") > 0;
  entry.colors = std::max(tigetnum("colors"), 0);
  del_curterm(cur_term);
  return entry;
}

}  // namespace con
