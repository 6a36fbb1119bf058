#include "console/posix/terminal_capabilities.h"

#include <unistd.h>

#include "console/environment.h"

namespace con {

// ---- At start ----

StartFacts learn_at_start() {
  StartFacts facts;
  const Environment environment = Environment::from_process();
  facts.settings = read_settings([&](std::string_view name) { return environment.find(name); });
  facts.terminal = terminal_capabilities(facts.settings.terminal_type, system_terminfo_entry);
  facts.output_is_terminal = isatty(STDOUT_FILENO) == 1;
  return facts;
}

}  // namespace con
