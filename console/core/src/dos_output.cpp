#include "console/dos_output.h"

#include <algorithm>

namespace con {

namespace {

// The teletype never leaves a pending wrap; a cursor left so by the
// episodes' rules stands past column 80.
int current_column(const Cursor& cursor) { return cursor.wrap_pending() ? screen_columns + 1 : cursor.column; }

void line_feed(TextScreen& s) {
  if (s.cursor.row >= s.bottom_row) {
    s.model.scroll_up(s.bottom_row, s.attribute);
    s.cursor.row = s.bottom_row;
  } else {
    ++s.cursor.row;
  }
}

void put_glyph(TextScreen& s, std::uint8_t byte) {
  if (current_column(s.cursor) > screen_columns) {
    s.cursor.column = 1;
    line_feed(s);
  }
  s.model.at(s.cursor.row, s.cursor.column) = Cell{byte, s.attribute};
  if (++s.cursor.column > screen_columns) {
    s.cursor.column = 1;
    line_feed(s);
  }
}

}  // namespace

void write_teletype(TextScreen screen, std::uint8_t byte) {
  Cursor& cursor = screen.cursor;
  switch (byte) {
    case bell_byte: return;
    case '\r': cursor.column = 1; return;
    case '\n':
      if (cursor.wrap_pending()) cursor.column = 1;
      line_feed(screen);
      return;
    case '\b': cursor.column = std::max(1, std::min(current_column(cursor), screen_columns + 1) - 1); return;
    case '\t': do { put_glyph(screen, ' ');
      } while ((cursor.column - 1) % tab_stop_width != 0);
      return;
    default: put_glyph(screen, byte);
  }
}

}  // namespace con
