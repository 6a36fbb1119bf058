#pragma once
// What a terminal can do, from its terminfo entry (the known list below
// stands in for terminals that have none), and the render style the settings
// and those capabilities make together. Pure: the machine layer reads the
// entry and the settings.

#include <functional>
#include <optional>
#include <string>

#include "console/settings.h"
#include "console/vt/renderer.h"

namespace con {

// The few capabilities of a terminfo entry the renderer cares about, by
// their terminfo names.
struct TerminfoEntry {
  bool cup = false;  // the cursor can be placed
  bool rep = false;  // the last glyph repeated
  bool bce = false;  // erasing fills with the current background
  int colors = 0;    // 0 when absent
};

// The entry of a terminal type, nullopt when the database has none. The
// system's terminfo library is behind this one call, so tests answer for it.
using TerminfoSource = std::function<std::optional<TerminfoEntry>(const std::string& terminal_type)>;

struct TerminalCapabilities {
  bool places_cursor = true;
  bool repeat = false;
  bool background_colour_erase = false;
  bool palette256 = false;
};

TerminalCapabilities terminal_capabilities(const std::string& terminal_type, const TerminfoSource& terminfo);

// Plain text (RenderStyle::plain_text) on a terminal that cannot place the
// cursor, and into a file or a pipe, whatever TERM says: a line-oriented
// program's output there is read as text. A full screen takes no notice:
// scripted runs of the full-screen episodes keep their bytes.
RenderStyle render_style(const Settings& settings, const TerminalCapabilities& terminal, bool output_is_terminal);

}  // namespace con
