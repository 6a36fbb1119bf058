#pragma once
// DOS's console output: how the PC's teletype output carried out each byte
// written to the console. CR, LF and BS move the cursor, TAB writes blanks
// to the next 8-column stop, BEL is the caller's to sound, every other byte
// is a code page 437 glyph. The cursor wraps at once after column 80, and a
// line end on the bottom row scrolls. Pure: it writes into a screen model.

#include <cstdint>

#include "console/screen.h"

namespace con {

// The screen state DOS's output writes into: the model, its cursor, the
// attribute new glyphs take, and the last row (a line end there scrolls rows
// 1 to it).
struct TextScreen {
  ScreenModel& model;
  Cursor& cursor;
  std::uint8_t& attribute;
  int bottom_row = screen_rows;
};

inline constexpr int tab_stop_width = 8;
inline constexpr std::uint8_t bell_byte = 7;

// Writes one byte by the teletype's rules; BEL changes nothing here (the
// caller sounds it).
void write_teletype(TextScreen screen, std::uint8_t byte);

}  // namespace con
