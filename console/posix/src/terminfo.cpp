// The system's terminfo library, kept to this file: its header defines macros
// (lines, columns, bell, ...) that must reach no other header, so it comes last.
#include "console/posix/terminal_capabilities.h"

#include <pthread.h>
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

std::optional<TerminfoEntry> read_entry(const std::string& terminal_type) {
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

struct EntryRead {
  const std::string* terminal_type;
  std::optional<TerminfoEntry> entry;
};

void* read_entry_on_thread(void* argument) {
  auto* read = static_cast<EntryRead*>(argument);
  read->entry = read_entry(*read->terminal_type);
  return nullptr;
}

// The library reads the entry's file into a buffer of some 32 kB on the
// stack, more than a small stack limit (ulimit -s) leaves after start-up:
// it reads on a thread of its own with a stack of a known size.
constexpr size_t reading_stack = size_t{1} << 20;

}  // namespace

std::optional<TerminfoEntry> system_terminfo_entry(const std::string& terminal_type) {
  // An empty name would make setupterm read TERM itself.
  if (terminal_type.empty()) return std::nullopt;
  EntryRead read{&terminal_type, std::nullopt};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return read_entry(terminal_type);
  pthread_t thread;
  const bool started = pthread_attr_setstacksize(&attributes, reading_stack) == 0 &&
                       pthread_create(&thread, &attributes, read_entry_on_thread, &read) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return read_entry(terminal_type);
  pthread_join(thread, nullptr);
  return read.entry;
}

}  // namespace con
