#pragma once
// What the terminal can do, learnt once at start from the system's terminfo
// library, with the settings from the process's environment.

#include <functional>
#include <optional>
#include <string>

#include "console/settings.h"
#include "console/vt/renderer.h"
#include "console/vt/terminal_style.h"

namespace con {

// The system's terminfo library (setupterm and tigetflag, tigetnum, tigetstr).
std::optional<TerminfoEntry> system_terminfo_entry(const std::string& terminal_type);

// What the machine learns once at start, before it takes the terminal: the
// settings from the process's environment, and the terminal from its entry.
struct StartFacts {
  Settings settings;
  TerminalCapabilities terminal;
  bool output_is_terminal = false;  // standard output
  RenderStyle style() const { return render_style(settings, terminal, output_is_terminal); }
};

StartFacts learn_at_start();

}  // namespace con
