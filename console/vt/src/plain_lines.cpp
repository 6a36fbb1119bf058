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

// Plain text shows no colour: only the characters count.
bool same_text(const ScreenModel& a, const ScreenModel& b, int row) {
  for (int c = 1; c <= screen_columns; ++c) {
    if (a.at(row, c).ch != b.at(row, c).ch) return false;
  }
  return true;
}

}  // namespace

void PlainLines::render(const ScreenModel& model, Cursor cursor, std::string& out) {
  follow_scrolls(model, out);
  follow_changes_above(model, out);
  follow_cursor(model, cursor.row, out);
  // The cursor's row up to its last glyph, or to the cursor when it stands
  // further right (the blank after "Ostrel ").
  send_line(model, std::max(text_extent(model, row_), cursor.wrap_pending() ? screen_columns : cursor.column - 1), out);
  seen_ = model;
}

// The line as last sent now stands as many rows higher as the console has
// scrolled since, unless it has left the screen: then it ends as it was.
void PlainLines::follow_scrolls(const ScreenModel& model, std::string& out) {
  const std::uint64_t pending = model.scroll_count() - scrolls_shown_;
  scrolls_shown_ = model.scroll_count();
  if (pending == 0) return;
  const auto lines = static_cast<int>(std::min<std::uint64_t>(pending, static_cast<std::uint64_t>(bottom_)));
  for (int i = 0; i < lines; ++i) seen_.scroll_up(bottom_, default_attribute);
  if (lines < row_) {
    row_ -= lines;
    return;
  }
  end_line(out);
  row_ = 0;
}

// Rows above the line shown that changed since the last frame were written
// anew (after a clear of the screen): the text goes on from the first of
// them, on a fresh line.
void PlainLines::follow_changes_above(const ScreenModel& model, std::string& out) {
  for (int row = 1; row < row_; ++row) {
    if (same_text(model, seen_, row)) continue;
    end_line(out);
    row_ = row;
    return;
  }
}

// The cursor's row is the line being written. Below the line shown, the
// rows between are done and sent whole; above it (a cursor moved up), the
// text goes on on a fresh line.
void PlainLines::follow_cursor(const ScreenModel& model, int cursor_row, std::string& out) {
  const int target = std::clamp(cursor_row, 1, bottom_);
  if (target > row_) {
    if (row_ >= 1) finish_line(model, row_, out);
    for (int row = row_ + 1; row < target; ++row) finish_line(model, row, out);
  } else if (target < row_) {
    end_line(out);
  }
  row_ = target;
}

// Row `row_` up to `extent`: only what was not sent yet, or, when what was
// sent has changed, all of it again after a CR, blanks over whatever of the
// old text is longer than the new.
void PlainLines::send_line(const ScreenModel& model, int extent, std::string& out) {
  const auto sent = static_cast<int>(written_.size());
  bool unchanged = true;
  for (int c = 1; c <= std::min(sent, extent) && unchanged; ++c) {
    unchanged = static_cast<std::uint8_t>(written_[static_cast<size_t>(c - 1)]) == model.at(row_, c).ch;
  }
  if (unchanged && sent <= extent) {
    write_cells(model, row_, sent + 1, extent, out);
    return;
  }
  out += '\r';
  written_.clear();
  write_cells(model, row_, 1, std::max(extent, sent), out);
}

void PlainLines::finish_line(const ScreenModel& model, int row, std::string& out) {
  row_ = row;
  send_line(model, text_extent(model, row), out);
  out += "\r\n";
  written_.clear();
}

// Ends a line that holds text, so what comes next starts on a fresh one.
void PlainLines::end_line(std::string& out) {
  if (written_.empty()) return;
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
