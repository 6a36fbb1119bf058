#pragma once
// A small terminal model for the renderer's tests, with the rules on which
// terminals disagree as switches: fed the same bytes under two rule sets, it
// shows whether a frame relies on one terminal's handling. The VT100 family
// (xterm, tmux) stops a relative cursor move at the scroll region's margins,
// repeats (REP) only right after a glyph, and may erase in the terminal's
// own background; libvterm moves past the margins and repeats any last glyph.
// Only what the renderer sends is modelled, plus what those rules touch.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace con::vt {

struct TerminalRules {
  bool moves_stop_at_margins = true;         // CUU, CUD, CNL, CPL stop at the region's margins
  bool repeat_only_after_glyph = true;       // REP after anything but a glyph does nothing
  bool erase_in_default_background = false;  // no background-colour erase: erases and scrolls fill with the default

  static TerminalRules vt100_family(bool bce) { return TerminalRules{true, true, !bce}; }
  static TerminalRules libvterm() { return TerminalRules{false, false, false}; }
};

class RuleTerminal {
 public:
  // A colour as the terminal keeps it: the default, a palette index (the
  // 16 ANSI colours are 0-15 however they were sent) or RGB.
  struct Colour {
    enum class Kind { default_colour, indexed, rgb } kind = Kind::default_colour;
    int value = 0;  // index, or 0xRRGGBB
    friend bool operator==(const Colour&, const Colour&) = default;
  };
  struct Pen {
    Colour foreground, background;
    bool blink = false;
    friend bool operator==(const Pen&, const Pen&) = default;
  };
  struct Cell {
    char32_t glyph = U' ';
    Pen pen;
    friend bool operator==(const Cell&, const Cell&) = default;
  };

  RuleTerminal(int rows, int columns, TerminalRules rules)
      : rows_(rows), columns_(columns), rules_(rules), bottom_(rows - 1), cells_(static_cast<size_t>(rows * columns)) {}

  // Cells kept from the top left; the margins, as xterm resets them, the
  // whole screen.
  void resize(int rows, int columns) {
    std::vector<Cell> cells(static_cast<size_t>(rows * columns));
    for (int r = 0; r < std::min(rows, rows_); ++r)
      for (int c = 0; c < std::min(columns, columns_); ++c)
        cells[static_cast<size_t>(r * columns + c)] = cells_[index(r, c)];
    cells_ = std::move(cells);
    rows_ = rows;
    columns_ = columns;
    top_ = 0;
    bottom_ = rows - 1;
    set_cursor(row_ + 1, column_ + 1);
  }

  void set_cursor(int row, int column) {
    row_ = std::clamp(row - 1, 0, rows_ - 1);
    column_ = std::clamp(column - 1, 0, columns_ - 1);
  }

  void feed(std::string_view bytes) {
    for (const char c : bytes) feed_byte(static_cast<unsigned char>(c));
  }

  // Rows and columns from 1.
  const Cell& at(int row, int column) const { return cells_[index(row - 1, column - 1)]; }
  int cursor_row() const { return row_ + 1; }
  int cursor_column() const { return column_ + 1; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // The first cell of the top-left `rows` x `columns` (or the cursor) in
  // which two terminals differ, as text; empty when they show the same.
  static std::string difference(const RuleTerminal& a, const RuleTerminal& b, int rows, int columns) {
    for (int r = 1; r <= std::min({a.rows_, b.rows_, rows}); ++r)
      for (int c = 1; c <= std::min({a.columns_, b.columns_, columns}); ++c)
        if (!(a.at(r, c) == b.at(r, c)))
          return "cell " + std::to_string(r) + "," + std::to_string(c) + ": " + describe(a.at(r, c)) + " against " +
                 describe(b.at(r, c));
    if (a.row_ != b.row_ || a.column_ != b.column_)
      return "cursor " + std::to_string(a.cursor_row()) + "," + std::to_string(a.cursor_column()) + " against " +
             std::to_string(b.cursor_row()) + "," + std::to_string(b.cursor_column());
    return "";
  }

  static std::string describe(const Cell& cell) {
    const auto colour = [](const Colour& c) {
      if (c.kind == Colour::Kind::default_colour) return std::string("default");
      return (c.kind == Colour::Kind::rgb ? "#" : "") + std::to_string(c.value);
    };
    return "U+" + std::to_string(static_cast<unsigned>(cell.glyph)) + " " + colour(cell.pen.foreground) + " on " +
           colour(cell.pen.background) + (cell.pen.blink ? " blinking" : "");
  }

 private:
  enum class State { ground, escape, csi };

  size_t index(int row, int column) const { return static_cast<size_t>(row * columns_ + column); }

  // ---- Bytes ----

  void feed_byte(unsigned char b) {
    if (b == 0x18 || b == 0x1A) {  // CAN, SUB: the sequence is abandoned
      state_ = State::ground;
      return;
    }
    if (b == 0x1B) {
      state_ = State::escape;
      return;
    }
    switch (state_) {
      case State::escape: escape(b); return;
      case State::csi: csi_byte(b); return;
      case State::ground: break;
    }
    if (b < 0x20 || b == 0x7F) {
      control(b);
    } else {
      utf8_byte(b);
    }
  }

  void utf8_byte(unsigned char b) {
    if (b < 0x80) {
      print(b);
    } else if ((b & 0xC0) == 0x80) {
      if (utf8_left_ == 0) return;
      utf8_ = (utf8_ << 6) | (b & 0x3F);
      if (--utf8_left_ == 0) print(utf8_);
    } else {
      utf8_left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
      utf8_ = b & (0x3F >> utf8_left_);
    }
  }

  void control(unsigned char b) {
    last_was_glyph_ = false;
    switch (b) {
      case '\r': column_ = 0, wrap_pending_ = false; break;
      case '\n':
      case 0x0B:
      case 0x0C: line_feed(); break;
      case '\b':
        if (column_ > 0) --column_;
        wrap_pending_ = false;
        break;
      default: break;
    }
  }

  void escape(unsigned char b) {
    state_ = State::ground;
    if (b == '[') {  // whether it ends a glyph's run is up to its final byte
      state_ = State::csi;
      params_.clear();
      private_ = false;
      return;
    }
    last_was_glyph_ = false;
    switch (b) {
      case '7': saved_ = Saved{row_, column_, pen_, true}; return;
      case '8':
        if (saved_.set) row_ = saved_.row, column_ = saved_.column, pen_ = saved_.pen;
        wrap_pending_ = false;
        return;
      case 'D': line_feed(); return;
      case 'E':
        column_ = 0;
        line_feed();
        return;
      case 'M': reverse_line_feed(); return;
      default: return;
    }
  }

  void csi_byte(unsigned char b) {
    if (b >= '0' && b <= '9') {
      if (params_.empty()) params_.push_back(0);
      params_.back() = std::min(params_.back() * 10 + (b - '0'), 100000);
    } else if (b == ';') {
      if (params_.empty()) params_.push_back(0);
      params_.push_back(0);
    } else if (b == '?') {
      private_ = true;
    } else if (b >= 0x40 && b <= 0x7E) {
      state_ = State::ground;
      const bool repeat = b == 'b' && !private_;
      if (repeat) {
        repeat_glyph(count(0));
      } else {
        last_was_glyph_ = false;
        private_ ? private_mode(b) : csi(b);
      }
    }
  }

  int param(size_t i, int fallback) const { return i < params_.size() && params_[i] > 0 ? params_[i] : fallback; }
  int count(size_t i) const { return param(i, 1); }

  void csi(unsigned char final_byte) {
    wrap_pending_ = false;
    switch (final_byte) {
      case 'A': move_up(count(0)); break;
      case 'B': move_down(count(0)); break;
      case 'C': column_ = std::min(columns_ - 1, column_ + count(0)); break;
      case 'D': column_ = std::max(0, column_ - count(0)); break;
      case 'E':
        move_down(count(0));
        column_ = 0;
        break;
      case 'F':
        move_up(count(0));
        column_ = 0;
        break;
      case 'G':
      case '`': column_ = std::clamp(count(0) - 1, 0, columns_ - 1); break;
      case 'd': row_ = absolute_row(count(0)); break;
      case 'H':
      case 'f':
        row_ = absolute_row(count(0));
        column_ = std::clamp(count(1) - 1, 0, columns_ - 1);
        break;
      case 'J': erase_display(param(0, 0)); break;
      case 'K': erase_line(param(0, 0)); break;
      case 'X': erase_cells(row_, column_, std::min(columns_, column_ + count(0))); break;
      case 'm': select_graphic_rendition(); break;
      case 'r': set_region(param(0, 1), param(1, rows_)); break;
      default: break;  // window requests and the like change no cell
    }
  }

  void private_mode(unsigned char final_byte) {
    if (final_byte != 'h' && final_byte != 'l') return;
    const bool on = final_byte == 'h';
    for (const int mode : params_) {
      if (mode == 7) autowrap_ = on;
      if (mode == 6) {
        origin_ = on;
        row_ = origin_ ? top_ : 0;
        column_ = 0;
      }
    }
    wrap_pending_ = false;
  }

  // ---- Glyphs ----

  void print(char32_t glyph) {
    if (wrap_pending_ && autowrap_) {
      column_ = 0;
      line_feed();
    }
    wrap_pending_ = false;
    cells_[index(row_, column_)] = Cell{glyph, pen_};
    last_glyph_ = glyph;
    last_was_glyph_ = true;
    if (column_ < columns_ - 1) {
      ++column_;
    } else if (autowrap_) {
      wrap_pending_ = true;
    }
  }

  void repeat_glyph(int n) {
    if (rules_.repeat_only_after_glyph && !last_was_glyph_) return;
    if (last_glyph_ == 0) return;
    for (int i = 0; i < std::min(n, columns_ * rows_); ++i) print(last_glyph_);
  }

  // ---- Cursor ----

  // The margins the rule keeps a relative move inside: where the cursor
  // starts inside the region, its margins; outside, the screen's edges.
  void move_up(int n) {
    const int limit = rules_.moves_stop_at_margins && row_ >= top_ ? top_ : 0;
    row_ = std::max(limit, row_ - n);
  }
  void move_down(int n) {
    const int limit = rules_.moves_stop_at_margins && row_ <= bottom_ ? bottom_ : rows_ - 1;
    row_ = std::min(limit, row_ + n);
  }

  int absolute_row(int n) const {
    return origin_ ? std::clamp(top_ + n - 1, top_, bottom_) : std::clamp(n - 1, 0, rows_ - 1);
  }

  void line_feed() {
    wrap_pending_ = false;
    if (row_ == bottom_) {
      scroll_up();
    } else if (row_ < rows_ - 1) {
      ++row_;
    }
  }

  void reverse_line_feed() {
    wrap_pending_ = false;
    if (row_ == top_) {
      scroll_down();
    } else if (row_ > 0) {
      --row_;
    }
  }

  void set_region(int top, int bottom) {
    bottom = std::min(bottom, rows_);
    if (top >= bottom) return;  // refused, as xterm refuses it
    top_ = top - 1;
    bottom_ = bottom - 1;
    row_ = origin_ ? top_ : 0;
    column_ = 0;
  }

  // ---- Erasing and scrolling ----

  Cell erased() const {
    Cell cell;
    if (!rules_.erase_in_default_background) cell.pen.background = pen_.background;
    return cell;
  }

  void erase_cells(int row, int from, int to) {
    for (int c = from; c < to; ++c) cells_[index(row, c)] = erased();
  }

  void erase_line(int how) {
    if (how == 0) erase_cells(row_, column_, columns_);
    if (how == 1) erase_cells(row_, 0, column_ + 1);
    if (how == 2) erase_cells(row_, 0, columns_);
  }

  void erase_display(int how) {
    if (how == 0) {
      erase_line(0);
      for (int r = row_ + 1; r < rows_; ++r) erase_cells(r, 0, columns_);
    } else if (how == 1) {
      for (int r = 0; r < row_; ++r) erase_cells(r, 0, columns_);
      erase_line(1);
    } else if (how == 2 || how == 3) {
      for (int r = 0; r < rows_; ++r) erase_cells(r, 0, columns_);
    }
  }

  void scroll_up() {
    for (int r = top_; r < bottom_; ++r)
      std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(index(r + 1, 0)), columns_,
                  cells_.begin() + static_cast<std::ptrdiff_t>(index(r, 0)));
    erase_cells(bottom_, 0, columns_);
  }

  void scroll_down() {
    for (int r = bottom_; r > top_; --r)
      std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(index(r - 1, 0)), columns_,
                  cells_.begin() + static_cast<std::ptrdiff_t>(index(r, 0)));
    erase_cells(top_, 0, columns_);
  }

  // ---- Colours ----

  void select_graphic_rendition() {
    if (params_.empty()) params_.push_back(0);
    for (size_t i = 0; i < params_.size(); ++i) {
      const int p = params_[i];
      if (p == 0) pen_ = Pen{};
      if (p == 5) pen_.blink = true;
      if (p == 25) pen_.blink = false;
      if (p >= 30 && p <= 37) pen_.foreground = indexed(p - 30);
      if (p >= 90 && p <= 97) pen_.foreground = indexed(p - 90 + 8);
      if (p >= 40 && p <= 47) pen_.background = indexed(p - 40);
      if (p >= 100 && p <= 107) pen_.background = indexed(p - 100 + 8);
      if (p == 39) pen_.foreground = Colour{};
      if (p == 49) pen_.background = Colour{};
      if (p == 38 || p == 48) i = extended_colour(i, p == 38 ? pen_.foreground : pen_.background);
    }
  }

  static Colour indexed(int n) { return Colour{Colour::Kind::indexed, n}; }

  // 38;5;n or 38;2;r;g;b (48 the same): returns the last parameter used.
  size_t extended_colour(size_t i, Colour& colour) const {
    const auto at = [&](size_t k) { return k < params_.size() ? params_[k] : 0; };
    if (at(i + 1) == 5) {
      colour = indexed(at(i + 2));
      return i + 2;
    }
    if (at(i + 1) == 2) {
      colour = Colour{Colour::Kind::rgb, (at(i + 2) << 16) | (at(i + 3) << 8) | at(i + 4)};
      return i + 4;
    }
    return i + 1;
  }

  struct Saved {
    int row = 0, column = 0;
    Pen pen;
    bool set = false;
  };

  int rows_, columns_;
  TerminalRules rules_;
  int top_ = 0, bottom_;  // the scroll region, rows from 0
  std::vector<Cell> cells_;
  int row_ = 0, column_ = 0;
  bool wrap_pending_ = false;
  bool autowrap_ = true;
  bool origin_ = false;
  Pen pen_;
  Saved saved_;
  char32_t last_glyph_ = 0;
  bool last_was_glyph_ = false;
  State state_ = State::ground;
  std::vector<int> params_;
  bool private_ = false;
  char32_t utf8_ = 0;
  int utf8_left_ = 0;
};

// The same bytes through the VT100 family's rules and libvterm's: a frame
// that shows differently under the two relies on a rule terminals break.
class RuleCheck {
 public:
  // A line-oriented display starts at the start of the bottom row, as a
  // shell leaves the cursor. Only the program's top-left `shown_rows` x
  // `shown_columns` cells are compared, and the cursor.
  RuleCheck(int rows, int columns, bool bce, bool line_oriented, int shown_rows, int shown_columns)
      : strict_(rows, columns, TerminalRules::vt100_family(bce)),
        forgiving_(rows, columns, TerminalRules::libvterm()),
        shown_rows_(shown_rows),
        shown_columns_(shown_columns) {
    if (line_oriented) {
      strict_.set_cursor(rows, 1);
      forgiving_.set_cursor(rows, 1);
    }
  }
  void feed(std::string_view bytes) {
    strict_.feed(bytes);
    forgiving_.feed(bytes);
  }
  void resize(int rows, int columns) {
    strict_.resize(rows, columns);
    forgiving_.resize(rows, columns);
  }
  // Empty when both show the same cells and cursor.
  std::string difference() const { return RuleTerminal::difference(strict_, forgiving_, shown_rows_, shown_columns_); }
  const RuleTerminal& strict() const { return strict_; }

 private:
  RuleTerminal strict_, forgiving_;
  int shown_rows_, shown_columns_;
};

}  // namespace con::vt
