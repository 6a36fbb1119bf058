#include "console/vt/plain_lines.h"

#include <algorithm>

#include "console/vt/cp437.h"

namespace con {

namespace {

// The last column of `row` with a glyph other than a blank; 0 for none.
int text_extent(const ScreenModel& model, int row) {
  for (int c = screen_columns; c >= 1; --c) {
    if (cp437::code_point(model.at(row, c).ch) != U' ') return c;
  }
  return 0;
}

}  // namespace

void PlainLines::render(const ScreenModel& model, Cursor cursor, std::string& out) {
  const std::uint64_t pending = model.scroll_count() - scrolls_shown_;
  scrolls_shown_ = model.scroll_count();
  if (pending > 0) {
    // The bottom row as last sent now stands `pending` rows higher, unless
    // it has left the window; the rows below it were filled meanwhile.
    const auto lines = static_cast<int>(std::min<std::uint64_t>(pending, window_rows));
    if (lines < window_rows) {
      finish_line(model, window_rows - lines, out);
    } else {
      out += "\r\n";
    }
    written_.clear();
    for (int row = window_rows - lines + 1; row < window_rows; ++row) finish_line(model, row, out);
  }

  // The bottom row up to its last glyph, or to the cursor when it stands
  // further right (the blank after "Ostrel ").
  int extent = text_extent(model, window_rows);
  if (cursor.row >= window_rows) extent = std::max(extent, cursor.wrap_pending() ? screen_columns : cursor.column - 1);
  const auto sent = static_cast<int>(written_.size());
  bool unchanged = true;
  for (int c = 1; c <= std::min(sent, extent) && unchanged; ++c) {
    unchanged = static_cast<std::uint8_t>(written_[static_cast<size_t>(c - 1)]) == model.at(window_rows, c).ch;
  }
  if (unchanged && sent <= extent) {
    write_cells(model, window_rows, sent + 1, extent, out);
    return;
  }
  // Blanks over whatever of the old text is longer than the new.
  out += '\r';
  written_.clear();
  write_cells(model, window_rows, 1, std::max(extent, sent), out);
}

void PlainLines::finish_line(const ScreenModel& model, int row, std::string& out) {
  const auto sent = static_cast<int>(written_.size());
  write_cells(model, row, sent + 1, text_extent(model, row), out);
  out += "\r\n";
  written_.clear();
}

void PlainLines::write_cells(const ScreenModel& model, int row, int from, int to, std::string& out) {
  for (int c = from; c <= to; ++c) {
    const std::uint8_t code = model.at(row, c).ch;
    if (utf8_) {
      out += cp437::utf8_glyph(code);
    } else {
      out += cp437::ascii_glyph(code);
    }
    written_ += static_cast<char>(code);
  }
}

}  // namespace con
