#pragma once
// What the programs ask of the terminal's window. Its title, as the batch
// runner's TITLE sets it: the terminal's own title is pushed on xterm's
// title stack before the first one is set, and popped when the runner gives
// the terminal back for good. Its size, as a full screen with too few rows
// and the runner's MODE ask for it.

#include <string>
#include <string_view>

namespace con::vt {

inline constexpr std::string_view title_push = "\x1b[22;0t";  // XTWINOPS 22: save icon and window title
inline constexpr std::string_view title_pop = "\x1b[23;0t";   // XTWINOPS 23: restore them

// Longest title sent, in code page 437 characters; the rest is dropped.
inline constexpr size_t longest_title = 256;

// OSC 2 setting the window's title to `cp437_text`, shown as UTF-8 or as
// ASCII stand-ins. Control codes become blanks, so no text can end the
// sequence early or start another.
std::string title_sequence(std::string_view cp437_text, bool utf8);

// XTWINOPS 8: the window resized to `rows` by `columns` cells, where the
// terminal allows it.
std::string window_size_request(int rows, int columns);

}  // namespace con::vt
