#pragma once
// The benchmarks measure what a user's xterm-256color terminal is sent.
#include <string_view>

#include "console/vt/renderer.h"

namespace bench {

// The style an xterm-256color terminal in a UTF-8 locale has: UTF-8 glyphs,
// REP and background-colour erase (its terminfo entry has bce), in 16
// colours or the 256-colour palette.
inline con::RenderStyle xterm_256color_style(con::ColourDepth colours = con::ColourDepth::ansi16) {
  con::RenderStyle style = con::RenderStyle::from_environment([](const char* name) -> const char* {
    const std::string_view n(name);
    if (n == "TERM") return "xterm-256color";
    if (n == "LANG") return "C.UTF-8";
    return nullptr;
  });
  style.bce = true;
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
