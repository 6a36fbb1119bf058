#include "console/vt/renderer.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "console/vt/cp437.h"

namespace con {

// ---- Escape sequences sent ----
//
// Every byte sequence this renderer writes, besides glyphs:
//   ESC [ r ; c H     CUP, cursor to row r, column c (full screen)
//   ESC [ c G         CHA, cursor to column c of the current row
//   ESC [ n A / B     CUU / CUD, cursor up / down n rows (inline)
//   ESC [ n b         REP, the last glyph n more times (terminals that have it)
//   CR                cursor to column 1 of the current row
//   LF                one line down; at the bottom of the scroll region (full
//                     screen) or of the terminal (inline) it scrolls
//   ESC [ ... m       SGR: 0 reset, 5 / 25 blink on / off, 30-37 and 90-97
//                     foreground, 40-47 background, 38;2;r;g;b and
//                     48;2;r;g;b true colour
//   ESC [ 1 ; n r     DECSTBM, scroll region rows 1-n (the window); ESC [ r resets
//   ESC [ ? 7 l / h   DECAWM, autowrap off while running / on when giving back
//   ESC [ ? 25 h      DECTCEM, cursor shown
//   ESC [ 2 J         ED, erase the display (before a full repaint or the size message)
//   ESC 7 / ESC 8     DECSC / DECRC, around the region reset in the emergency reset
//   CAN               aborts a half-sent sequence (emergency reset only)

namespace {

constexpr std::string_view csi = "\x1b[";
constexpr std::string_view sgr_reset = "\x1b[0m";
constexpr std::string_view autowrap_off = "\x1b[?7l";
constexpr std::string_view autowrap_on = "\x1b[?7h";
constexpr std::string_view cursor_shown = "\x1b[?25h";
constexpr std::string_view region_reset = "\x1b[r";
constexpr std::string_view erase_display = "\x1b[2J";
constexpr std::string_view cancel = "\x18";
constexpr std::string_view save_cursor = "\x1b" "7";
constexpr std::string_view restore_cursor = "\x1b" "8";

void append_number(int n, std::string& out) { out += std::to_string(n); }

// PC colour numbers have blue in bit 0 and red in bit 2; ANSI the other way.
int ansi_index(int pc_colour) {
  return (pc_colour & 0b1010) | ((pc_colour & 1) << 2) | ((pc_colour >> 2) & 1);
}

struct Rgb {
  int r, g, b;
};
constexpr Rgb vga_palette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

// Terminal families known to carry out REP; elsewhere (the Linux console,
// screen) every cell is written out.
bool repeats_glyphs(std::string_view term) {
  for (std::string_view family : {"xterm", "tmux", "alacritty", "foot", "kitty", "wezterm", "vte", "gnome"}) {
    if (term.substr(0, family.size()) == family) return true;
  }
  return false;
}

bool mentions_utf8(std::string_view locale) {
  std::string lower;
  for (char c : locale) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace

// ---- Style ----

RenderStyle RenderStyle::from_environment(const std::function<const char*(const char*)>& getenv_fn) {
  RenderStyle style;
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = getenv_fn(name);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  style.utf8 = mentions_utf8(locale);
  const char* colorterm = getenv_fn("COLORTERM");
  const std::string_view ct = colorterm ? colorterm : "";
  style.truecolor = ct == "truecolor" || ct == "24bit";
  const char* term = getenv_fn("TERM");
  style.repeat = repeats_glyphs(term ? term : "");
  const char* blink = getenv_fn("EPISODES_BLINK");
  const std::string_view b = blink ? blink : "";
  if (b == "drawn") style.blink = BlinkStyle::drawn;
  if (b == "off") style.blink = BlinkStyle::off;
  return style;
}

// ---- Set-up ----

Renderer::Renderer(DisplayMode mode, RenderStyle style) : mode_(mode), style_(style) {
  if (mode_.kind == DisplayMode::Kind::inline_lines) {
    // A line-oriented program knows nothing of what is already on the
    // terminal: it takes it as matching the fresh model and writes at the
    // terminal's cursor, which stands at the start of row 24.
    for (auto& row : front_)
      for (auto& cell : row) cell = FrontCell{Cell{}, true, true};
    repaint_pending_ = false;
    scrolls_synced_ = true;
    at_row_ = window_rows;
    at_column_ = 1;
  }
}

void Renderer::set_terminal_size(int rows, int columns) {
  if (rows == rows_ && columns == columns_) return;
  rows_ = rows;
  columns_ = columns;
  showing_message_ = false;  // a message for the old size is stale either way
  request_repaint();
}

void Renderer::request_repaint() {
  if (mode_.kind == DisplayMode::Kind::inline_lines) return;  // never repaint what it did not write
  repaint_pending_ = true;
}

void Renderer::forget_terminal_state() {
  taken_ = false;
  pen_ = -1;
  if (mode_.kind == DisplayMode::Kind::full_screen) at_row_ = at_column_ = 0;
}

int Renderer::drawn_rows() const {
  if (mode_.kind == DisplayMode::Kind::inline_lines) return window_rows;  // row 25 has no line below
  return std::min(screen_rows, rows_);
}

bool Renderer::fits() const {
  return mode_.kind == DisplayMode::Kind::inline_lines || (rows_ >= mode_.rows_needed && columns_ >= screen_columns);
}

// ---- Frames ----

void Renderer::render(const ScreenModel& model, Cursor cursor, std::string& out) {
  if (!fits()) {
    show_size_message(model, out);
    return;
  }
  if (mode_.kind == DisplayMode::Kind::inline_lines) {
    // Inline, the terminal is touched only when there is something to write.
    std::string body;
    apply_scrolls(model, body);
    draw_changes(model, body);
    place_cursor(cursor, body);
    if (!body.empty() && !taken_) {
      const int pen = pen_;  // the body was built from an unknown pen already
      take_terminal(out);
      pen_ = pen;
    }
    out += body;
    return;
  }
  if (!taken_ || showing_message_ || repaint_pending_) take_terminal(out);
  if (repaint_pending_ || showing_message_) {
    out += erase_display;
    for (auto& row : front_)
      for (auto& cell : row) cell.known = false;
    scrolls_shown_ = model.scroll_count();
    scrolls_synced_ = true;
    repaint_pending_ = false;
    showing_message_ = false;
  }
  apply_scrolls(model, out);
  draw_changes(model, out);
  place_cursor(cursor, out);
}

void Renderer::take_terminal(std::string& out) {
  out += sgr_reset;
  pen_ = -1;
  out += autowrap_off;
  out += cursor_shown;
  if (mode_.kind == DisplayMode::Kind::full_screen) {
    out += csi;
    out += "1;";
    append_number(std::min(window_rows, rows_), out);
    out += "r";  // also homes the cursor
    at_row_ = at_column_ = 1;
  }
  taken_ = true;
}

void Renderer::release(Cursor cursor, std::string& out) {
  if (mode_.kind == DisplayMode::Kind::inline_lines && !taken_) return;  // never touched
  if (mode_.kind == DisplayMode::Kind::full_screen && !showing_message_) {
    out += region_reset;  // homes the cursor, which is placed again below
    at_row_ = at_column_ = 1;
  }
  out += sgr_reset;
  pen_ = -1;
  out += autowrap_on;
  out += cursor_shown;
  if (!showing_message_) place_cursor(cursor, out);
  taken_ = false;
}

std::string Renderer::emergency_reset(DisplayMode mode) {
  std::string out(cancel);
  if (mode.kind == DisplayMode::Kind::full_screen) {
    out += save_cursor;
    out += region_reset;
    out += restore_cursor;
  }
  out += sgr_reset;
  out += autowrap_on;
  out += cursor_shown;
  return out;
}

// ---- Size message ----

std::string Renderer::size_message(int rows_needed, int rows, int columns) {
  return "This episode needs a terminal of at least " + std::to_string(screen_columns) + "x" +
         std::to_string(rows_needed) + "; this one is " + std::to_string(columns) + "x" + std::to_string(rows) + ".";
}

void Renderer::show_size_message(const ScreenModel& model, std::string& out) {
  draws_blinking_ = false;
  if (showing_message_) return;  // already up for this size (a resize clears it)
  out += sgr_reset;
  out += autowrap_off;
  out += cursor_shown;
  out += region_reset;
  out += erase_display;
  // Word-wrapped by hand: autowrap is off, and a cut message helps nobody.
  const std::string text = size_message(mode_.rows_needed, rows_, columns_);
  size_t line_length = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const size_t word = end - start;
    if (line_length > 0 && line_length + 1 + word > static_cast<size_t>(std::max(columns_, 1))) {
      out += "\r\n";
      line_length = 0;
    } else if (line_length > 0) {
      out += ' ';
      ++line_length;
    }
    out.append(text, start, word);
    line_length += word;
    start = end + 1;
  }
  showing_message_ = true;
  taken_ = false;
  pen_ = -1;
  at_row_ = at_column_ = 0;
  scrolls_shown_ = model.scroll_count();
}

// ---- Scrolling ----

void Renderer::apply_scrolls(const ScreenModel& model, std::string& out) {
  if (!scrolls_synced_) {
    scrolls_shown_ = model.scroll_count();
    scrolls_synced_ = true;
  }
  const std::uint64_t pending = model.scroll_count() - scrolls_shown_;
  scrolls_shown_ = model.scroll_count();
  if (pending == 0) return;
  const bool inline_mode = mode_.kind == DisplayMode::Kind::inline_lines;
  const bool region_matches_window = rows_ >= window_rows;
  if (!inline_mode && (pending >= static_cast<std::uint64_t>(window_rows) || !region_matches_window)) {
    shift_front(window_rows, false);  // nothing survives: draw the window again
    return;
  }
  // Inline, many line feeds are still right: they push the written lines up
  // the terminal as a line-oriented program would.
  const int lines = static_cast<int>(std::min<std::uint64_t>(pending, 1000));
  move_to(window_rows, at_row_ == window_rows && at_column_ > 0 ? at_column_ : 1, out);
  out.append(static_cast<size_t>(lines), '\n');
  at_row_ = window_rows;
  at_column_ = 0;  // the line feed may or may not have returned the carriage
  shift_front(std::min(lines, window_rows), inline_mode);
}

void Renderer::shift_front(int lines, bool keep_known) {
  for (int r = 0; r < window_rows; ++r) {
    const int from = r + lines;
    if (from < window_rows) {
      front_[static_cast<size_t>(r)] = front_[static_cast<size_t>(from)];
    } else {
      // Inline, the line fed in holds whatever the terminal had there, as
      // far as a line-oriented program cares; on a full screen its colours
      // are unknown and it is drawn again.
      for (auto& cell : front_[static_cast<size_t>(r)]) cell = FrontCell{Cell{}, keep_known, keep_known};
    }
  }
}

// ---- Cells ----

// The cell as this terminal is to show it: with drawn or no blinking the
// blink bit never reaches the terminal, and a drawn blinking cell in its
// "off" half shows only its background, as the PC's display does.
Cell Renderer::as_shown(Cell cell) const {
  if (style_.blink == BlinkStyle::native || !Attribute::blinking(cell.attr)) return cell;
  cell.attr = static_cast<std::uint8_t>(cell.attr & 0x7F);
  if (style_.blink == BlinkStyle::drawn && !blink_visible_) cell.ch = ' ';
  return cell;
}

bool Renderer::same_on_screen(const FrontCell& front, Cell cell) const {
  if (!front.known) return false;
  const auto glyph = [this](std::uint8_t ch) -> char32_t {
    return style_.utf8 ? cp437::code_point(ch) : static_cast<unsigned char>(cp437::ascii_glyph(ch));
  };
  const char32_t shown = glyph(front.cell.ch);
  const char32_t wanted = glyph(cell.ch);
  if (shown != wanted) return false;
  // A blank shows only its background.
  if (wanted == U' ') return Attribute::background(front.cell.attr) == Attribute::background(cell.attr);
  return front.cell.attr == cell.attr;
}

void Renderer::draw_changes(const ScreenModel& model, std::string& out) {
  const int rows = drawn_rows();
  draws_blinking_ = false;
  for (int r = 1; r <= rows; ++r) {
    auto& front_row = front_[static_cast<size_t>(r - 1)];
    const int extent = printed_extent(model, r);
    for (int c = 1; c <= screen_columns; ++c) {
      const Cell cell = as_shown(model.at(r, c));
      draws_blinking_ |= style_.blink == BlinkStyle::drawn && Attribute::blinking(model.at(r, c).attr);
      const FrontCell& front = front_row[static_cast<size_t>(c - 1)];
      if (front.assumed ? c > extent : same_on_screen(front, cell)) continue;
      // A short run of unchanged cells in the current colours is cheaper to
      // write again than to move over.
      if (at_row_ == r && at_column_ > 0 && at_column_ < c && c - at_column_ <= 3) {
        bool cheap = true;
        for (int g = at_column_; g < c && cheap; ++g) {
          const Cell gap = as_shown(model.at(r, g));
          cheap = gap.attr == pen_ && !(style_.utf8 && cp437::may_draw_wide(gap.ch));
        }
        if (cheap)
          for (int g = at_column_; g < c; ++g) put(r, g, as_shown(model.at(r, g)), out);
      }
      put(r, c, cell, out);
      c += repeat_run(model, r, c, out);
    }
  }
}

// After the cell at (row, column) was written: the cells after it that need
// the same glyph in the same colours are sent as one REP. Returns how many.
int Renderer::repeat_run(const ScreenModel& model, int row, int column, std::string& out) {
  constexpr int worth_it = 5;  // "ESC [ n b" is 4 or 5 bytes
  if (!style_.repeat || at_column_ != column + 1) return 0;  // a wide glyph leaves the cursor unknown
  const Cell first = as_shown(model.at(row, column));
  const auto& front_row = front_[static_cast<size_t>(row - 1)];
  int count = 0;
  for (int c = column + 1; c <= screen_columns; ++c) {
    // The model cells themselves must match too: drawn blinking hides the
    // blink bit from `as_shown`, yet a blinking cell is tracked as such.
    const Cell next = as_shown(model.at(row, c));
    if (model.at(row, c) != model.at(row, column) || same_on_screen(front_row[static_cast<size_t>(c - 1)], next)) {
      break;
    }
    ++count;
  }
  if (count < worth_it) return 0;
  out += csi;
  append_number(count, out);
  out += 'b';
  for (int c = column + 1; c <= column + count; ++c) {
    front_[static_cast<size_t>(row - 1)][static_cast<size_t>(c - 1)] = FrontCell{first, true};
  }
  at_column_ = column + count == screen_columns ? 0 : column + count + 1;
  return count;
}

// The last column of `row` that shows more than a default blank; 0 for none.
int Renderer::printed_extent(const ScreenModel& model, int row) const {
  for (int c = screen_columns; c >= 1; --c) {
    const Cell cell = as_shown(model.at(row, c));
    if (cp437::code_point(cell.ch) != U' ' || Attribute::background(cell.attr) != 0) return c;
  }
  return 0;
}

void Renderer::put(int row, int column, Cell cell, std::string& out) {
  move_to(row, column, out);
  set_pen(cell.attr, out);
  bool wide = false;
  if (style_.utf8) {
    out += cp437::utf8_glyph(cell.ch);
    wide = cp437::may_draw_wide(cell.ch);
  } else {
    out += cp437::ascii_glyph(cell.ch);
  }
  front_[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)] = FrontCell{cell, true};
  at_row_ = row;
  // Past the last column, or after a glyph that may have taken two cells,
  // where the terminal's cursor stands is not known.
  at_column_ = (wide || column == screen_columns) ? 0 : column + 1;
}

// ---- Cursor ----

void Renderer::move_to(int row, int column, std::string& out) {
  if (at_row_ == row && at_column_ == column) return;
  if (mode_.kind == DisplayMode::Kind::inline_lines) {
    // Only relative moves: the terminal row of the model's rows is not known.
    if (row != at_row_) {
      out += csi;
      append_number(std::abs(row - at_row_), out);
      out += row < at_row_ ? "A" : "B";
    }
  } else if (row != at_row_ || at_row_ == 0) {
    out += csi;
    append_number(row, out);
    out += ';';
    append_number(column, out);
    out += 'H';
    at_row_ = row;
    at_column_ = column;
    return;
  }
  if (column == 1) {
    out += '\r';
  } else {
    out += csi;
    append_number(column, out);
    out += 'G';
  }
  at_row_ = row;
  at_column_ = column;
}

void Renderer::place_cursor(Cursor cursor, std::string& out) {
  // A wrap_pending cursor stands on the cell just written, as a terminal's
  // own cursor does after filling the last column.
  int row = cursor.row;
  const int column = cursor.wrap_pending() ? screen_columns : cursor.column;
  if (mode_.kind == DisplayMode::Kind::inline_lines) row = std::min(row, window_rows);
  move_to(row, column, out);
}

// ---- Colours ----

void Renderer::set_pen(std::uint8_t attr, std::string& out) {
  if (pen_ == attr) return;
  const int fg = Attribute::foreground(attr);
  const int bg = Attribute::background(attr);
  const bool blink = Attribute::blinking(attr);
  out += csi;
  if (pen_ < 0) {
    out += "0;";
    if (blink) out += "5;";
    append_colour(fg, false, out);
    out += ';';
    append_colour(bg, true, out);
  } else {
    const auto old = static_cast<std::uint8_t>(pen_);
    bool first = true;
    auto separate = [&] {
      if (!first) out += ';';
      first = false;
    };
    if (Attribute::blinking(old) != blink) {
      separate();
      out += blink ? "5" : "25";
    }
    if (Attribute::foreground(old) != fg) {
      separate();
      append_colour(fg, false, out);
    }
    if (Attribute::background(old) != bg) {
      separate();
      append_colour(bg, true, out);
    }
  }
  out += 'm';
  pen_ = attr;
}

void Renderer::append_colour(int colour, bool background, std::string& out) const {
  if (style_.truecolor) {
    const Rgb& c = vga_palette[colour];
    out += background ? "48;2;" : "38;2;";
    append_number(c.r, out);
    out += ';';
    append_number(c.g, out);
    out += ';';
    append_number(c.b, out);
    return;
  }
  const int ansi = ansi_index(colour);
  if (background) {
    append_number(40 + ansi, out);
  } else {
    append_number(ansi < 8 ? 30 + ansi : 90 + (ansi - 8), out);
  }
}

}  // namespace con
