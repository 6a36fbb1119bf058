#pragma once
// The benchmarks measure what a user's xterm-256color terminal is sent.
#include <string_view>

#include "console/posix/terminal_capabilities.h"
#include "console/settings.h"

namespace bench {

// The style the real machine picks for TERM=xterm-256color in a UTF-8 locale,
// from the system's terminfo entry as a program reads it at start (UTF-8
// glyphs, REP, background-colour erase), in the colours given.
inline con::RenderStyle xterm_256color_style(con::ColourDepth colours = con::ColourDepth::ansi16) {
  const con::Settings settings = con::read_settings([](std::string_view name) -> std::optional<std::string> {
    if (name == "TERM") return "xterm-256color";
    if (name == "LANG") return "C.UTF-8";
    return std::nullopt;
  });
  const auto terminal = con::terminal_capabilities(settings.terminal_type, con::system_terminfo_entry);
  con::RenderStyle style = con::render_style(settings, terminal, true);
  style.colours = colours;
  return style;
}

// "16" or "256" as a benchmark's argument.
inline bool colour_depth_from(std::string_view arg, con::ColourDepth& depth) {
  if (arg == "16") depth = con::ColourDepth::ansi16;
  else if (arg == "256") depth = con::ColourDepth::palette256;
  else return false;
  return true;
}

}  // namespace bench
