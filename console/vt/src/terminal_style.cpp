#include "console/vt/terminal_style.h"

#include <string_view>

namespace con {

namespace {

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// ---- The known list, for terminals without an entry ----

// Families known to carry out REP; elsewhere (the Linux console, screen)
// every cell is written out.
bool family_repeats(std::string_view type) {
  for (std::string_view family : {"xterm", "tmux", "alacritty", "foot", "kitty", "wezterm", "vte", "gnome"}) {
    if (starts_with(type, family)) return true;
  }
  return false;
}

TerminalCapabilities from_known_list(std::string_view type) {
  TerminalCapabilities known;
  known.places_cursor = !type.empty() && type != "dumb";
  known.repeat = family_repeats(type);
  known.palette256 = type.find("256color") != std::string_view::npos;
  return known;  // background-colour erase is never guessed: every cell is sent anyway
}

}  // namespace

// ---- Capabilities ----

TerminalCapabilities terminal_capabilities(const std::string& terminal_type, const TerminfoSource& terminfo) {
  const std::optional<TerminfoEntry> entry = terminfo(terminal_type);
  if (!entry) return from_known_list(terminal_type);
  TerminalCapabilities capabilities;
  capabilities.places_cursor = entry->cup;
  capabilities.repeat = entry->rep;
  capabilities.background_colour_erase = entry->bce;
  // An entry for 8 colours under a name that says 256 is trusted by its name,
  // as the user chose that name for the terminal.
  capabilities.palette256 = entry->colors >= 256 || terminal_type.find("256color") != std::string::npos;
  return capabilities;
}

// ---- Style ----

RenderStyle render_style(const Settings& settings, const TerminalCapabilities& terminal, bool output_is_terminal) {
  RenderStyle style;
  style.utf8 = settings.utf8;
  style.blink = settings.blink;
  style.colours = settings.colours.value_or(terminal.palette256 ? ColourDepth::palette256 : ColourDepth::ansi16);
  style.repeat = settings.repeat.value_or(terminal.repeat);
  style.bce = terminal.background_colour_erase;
  style.plain_text = !output_is_terminal || !terminal.places_cursor;
  style.pc_screen = settings.pc_screen;
  return style;
}

}  // namespace con
