/*
 * Builds, without sending, the escape sequences that set a terminal's window title and size.
 */
#include "console/vt/window_requests.h"

#include <cstdint>
#include <string>

#include "console/vt/cp437.h"

namespace con::vt {

std::string title_sequence(std::string_view cp437_text, bool utf8) {
  std::string out = "\x1b]2;";
  // The cut counts CP437 bytes, before UTF-8 lengthens them.
  for (const char c : cp437_text.substr(0, longest_title)) {
    const auto code = static_cast<std::uint8_t>(c);
    // A BEL or ESC kept here would end the title early.
    if (code < 32 || code == 127) {
      out += ' ';
    } else if (utf8) {
      out += cp437::utf8_glyph(code);
    } else {
      out += cp437::ascii_glyph(code);
    }
  }
  return out += '\a';
}

std::string window_size_request(int rows, int columns) {
  // Rows go first: 25 by 80 gives "8;25;80t".
  return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
}

}  // namespace con::vt
