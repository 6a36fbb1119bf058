#pragma once
// The benchmarks measure what a user's xterm-256color terminal is sent.
#include <string_view>

#include "console/vt/renderer.h"

namespace bench {

// The style the real terminal picks for TERM=xterm-256color in a UTF-8 locale.
inline con::RenderStyle xterm_256color_style() {
  return con::RenderStyle::from_environment([](const char* name) -> const char* {
    const std::string_view n(name);
    if (n == "TERM") return "xterm-256color";
    if (n == "LANG") return "C.UTF-8";
    return nullptr;
  });
}

}  // namespace bench
