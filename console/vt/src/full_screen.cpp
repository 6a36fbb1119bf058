// The full-screen display: the top-left 80 x rows cells of the terminal are
// the program's, repainted from the model after a resize or a resume.
#include <algorithm>
#include <memory>
#include <string>

#include "console/vt/window_requests.h"
#include "display.h"

namespace con {
namespace vt {
namespace {

// ---- Full screen: the top-left 80 x rows cells are ours ----

class FullScreen final : public Display {
 public:
  FullScreen(DisplayMode mode, const RenderStyle& style) : Display(encoders_for(style)), mode_(mode) {}

  void set_terminal_size(int rows, int columns) override {
    if (rows == rows_ && columns == columns_) return;
    rows_ = rows;
    columns_ = columns;
    showing_message_ = false;               // a message for the old size is stale either way
    if (rows_ >= screen_rows) hidden_ = 0;  // a tall enough window hides no row
    request_repaint();
  }
  void request_repaint() override {
    repaint_pending_ = true;
    forget_last_frame();
  }
  bool shows_size_message() const override { return !fits(); }
  void forget_terminal_state() override {
    forget_last_frame();
    taken_ = false;
    pen_.reset();
    at_row_ = at_column_ = 0;
  }
  void set_pc_defaults_as_terminal_defaults(bool) override {}
  void adopt_program_screen(const ScreenModel& model, Cursor cursor) override {
    for (int r = 1; r <= screen_rows; ++r)
      for (int c = 1; c <= screen_columns; ++c)
        front_[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)] = FrontCell{model.at(r, c), true, true};
    // Left of the cursor its row holds the program's last text.
    const int column = cursor.wrap_pending() ? screen_columns + 1 : cursor.column;
    for (int c = 1; c < column; ++c)
      front_[static_cast<size_t>(cursor.row - 1)][static_cast<size_t>(c - 1)].assumed = false;
    scrolls_shown_ = model.scroll_count();
    scrolls_synced_ = true;
    // The program drew the window at its present size (a resize while it
    // ran included): a repaint from the model would wipe its last words.
    repaint_pending_ = false;
  }

  void render(const ScreenModel& model, Cursor cursor, std::string& out) override {
    if (same_as_last_frame(model, cursor)) return;
    if (!fits()) {
      show_size_message(model, out);
      return;
    }
    const int hidden = rows_to_hide(model, cursor);
    // Showing the top rows again moves every row: drawn whole, unless a
    // program's screen stands there, which the model does not hold.
    if (hidden < hidden_ && !holds_program_screen()) repaint_pending_ = true;
    const bool repaint = repaint_pending_ || showing_message_;
    if (repaint) hidden_ = hidden;
    if (!taken_ || repaint) take_terminal(out);
    if (repaint) erase_for_repaint(model, out);
    if (hidden > hidden_) scroll_rows_out_of_view(hidden, model, out);
    apply_scrolls(model, out);
    draw_changes(model, first_row(), last_row(), out);
    place_cursor(cursor, out);
    remember(model, cursor);
  }

  void release(Cursor cursor, std::string& out) override {
    forget_last_frame();
    if (!showing_message_) {
      draw_blinking_lit(first_row(), last_row(), out);
      out += region_reset;  // homes the cursor, which is placed again below
      margin_bottom_ = 0;
      // By CUP alone: the modes given back may turn a line feed into more.
      at_row_ = at_column_ = 0;
    }
    append_modes_given_back(out);
    pen_ = Pen{};
    if (!showing_message_) place_cursor(cursor, out);
    taken_ = false;
  }

  // What release sends, for a handler that cannot know the screen: the
  // region reset keeps the cursor where it is.
  static std::string emergency_reset() {
    std::string out(cancel);
    out += save_cursor;
    out += region_reset;
    out += restore_cursor;
    append_modes_given_back(out);
    return out;
  }

  int hidden_rows() const override { return hidden_; }

 private:
  // ---- The rows shown ----
  //
  // A screen whose whole 25 rows scroll (the batch runner's) fits a window
  // of fewer rows as a line-oriented terminal would: while text stays above
  // the window's last row the top rows show; once it goes lower, the top
  // rows scroll out of view. Model rows are drawn on terminal rows
  // `hidden_` fewer.

  int first_row() const { return hidden_ + 1; }
  int last_row() const { return std::min(screen_rows, rows_ + hidden_); }
  int terminal_row(int model_row) const { return model_row - hidden_; }

  // The top rows to leave out so that the cursor and the lowest row with
  // anything on it show.
  int rows_to_hide(const ScreenModel& model, Cursor cursor) const {
    if (mode_.scroll != ScrollRule::whole_screen || rows_ >= screen_rows) return 0;
    int lowest = cursor.row;
    for (int r = screen_rows; r > lowest; --r) {
      if (printed_extent(model, r) > 0) {
        lowest = r;
        break;
      }
    }
    return std::max(0, lowest - rows_);
  }

  bool holds_program_screen() const {
    for (const Row& row : front_)
      for (const FrontCell& cell : row)
        if (cell.known && cell.assumed) return true;
    return false;
  }

  // Line feeds at the window's bottom push the top rows out of view; each
  // row keeps what it shows. The rows brought in are blank, in the pen's
  // background where the terminal erases in it.
  void scroll_rows_out_of_view(int hidden, const ScreenModel& model, std::string& out) {
    const int lines = hidden - hidden_;
    const bool erased = encoders_.erase_in_background;
    const std::uint8_t fill = as_shown(model.at(screen_rows, screen_columns)).attr;
    if (lines >= rows_) {  // nothing in view stays: all drawn again
      hidden_ = hidden;
      for (int r = first_row(); r <= last_row(); ++r)
        for (auto& cell : front_[static_cast<size_t>(r - 1)]) cell = FrontCell{};
      return;
    }
    move_to(last_row(), at_row_ == last_row() && at_column_ > 0 ? at_column_ : 1, out);
    if (erased) set_pen(pen_to_draw(Cell{' ', fill}), out);
    out.append(static_cast<size_t>(lines), '\n');
    const int first_new = last_row() + 1;
    hidden_ = hidden;
    at_row_ = last_row();
    at_column_ = 0;  // the line feed may or may not have returned the carriage
    for (int r = first_new; r <= last_row(); ++r) {
      if (erased) {
        mark_erased(r, 1, screen_columns, fill);
      } else {
        for (auto& cell : front_[static_cast<size_t>(r - 1)]) cell = FrontCell{};
      }
    }
  }

  // The last terminal row a line feed may reach without scrolling: the
  // region's bottom.
  int region_bottom() const { return std::min(mode_.bottom_row() - hidden_, rows_); }
  bool fits() const { return rows_ >= mode_.rows_needed && columns_ >= screen_columns; }

  void take_terminal(std::string& out) {
    append_modes_taken(out);
    pen_ = Pen{};
    out += csi;
    out += "1;";
    append_number(region_bottom(), out);
    out += "r";  // also homes the cursor
    margin_bottom_ = region_bottom();
    at_row_ = first_row();
    at_column_ = 1;
    taken_ = true;
  }

  // Clears the terminal before every cell is drawn again. Where erasing fills
  // with the pen's background, it fills with the most common blank, which
  // then needs no drawing.
  void erase_for_repaint(const ScreenModel& model, std::string& out) {
    for (auto& row : front_)
      for (auto& cell : row) cell.known = false;
    if (encoders_.erase_in_background) {
      const std::uint8_t fill = most_common_blank(model);
      set_pen(pen_to_draw(Cell{' ', fill}), out);
      out += erase_display;
      for (int r = first_row(); r <= last_row(); ++r) mark_erased(r, 1, screen_columns, fill);
    } else {
      out += erase_display;
    }
    scrolls_shown_ = model.scroll_count();
    scrolls_synced_ = true;
    repaint_pending_ = false;
    showing_message_ = false;
  }

  std::uint8_t most_common_blank(const ScreenModel& model) const {
    std::array<int, 256> count{};
    for (int r = first_row(); r <= last_row(); ++r)
      for (int c = 1; c <= screen_columns; ++c) {
        const Cell cell = as_shown(model.at(r, c));
        if (is_blank(cell)) ++count[cell.attr];
      }
    return static_cast<std::uint8_t>(std::max_element(count.begin(), count.end()) - count.begin());
  }

  // Window scrolls since the last frame as line feeds at the region's
  // bottom. Where the terminal fills the new lines with the pen's
  // background, the pen takes the model's and the lines need no drawing;
  // elsewhere they are drawn again.
  void apply_scrolls(const ScreenModel& model, std::string& out) {
    if (!scrolls_synced_) {
      scrolls_shown_ = model.scroll_count();
      scrolls_synced_ = true;
    }
    const std::uint64_t pending = model.scroll_count() - scrolls_shown_;
    scrolls_shown_ = model.scroll_count();
    if (pending == 0) return;
    const int bottom = mode_.bottom_row();
    if (pending >= static_cast<std::uint64_t>(bottom) || last_row() < bottom) {
      shift_front(bottom);  // nothing survives: draw the window again
      return;
    }
    const int lines = static_cast<int>(pending);
    move_to(bottom, at_row_ == bottom && at_column_ > 0 ? at_column_ : 1, out);
    const std::uint8_t fill = as_shown(model.at(bottom, screen_columns)).attr;
    if (encoders_.erase_in_background) set_pen(pen_to_draw(Cell{' ', fill}), out);
    out.append(static_cast<size_t>(lines), '\n');
    at_column_ = 0;  // the line feed may or may not have returned the carriage
    shift_front(lines);
    if (encoders_.erase_in_background)
      for (int r = bottom - lines + 1; r <= bottom; ++r) mark_erased(r, 1, screen_columns, fill);
  }

  // The scrolling rows up by `lines`; the rows fed in are not known.
  void shift_front(int lines) {
    const int bottom = mode_.bottom_row();
    for (int r = 0; r < bottom; ++r) {
      const int from = r + lines;
      if (from < bottom) {
        front_[static_cast<size_t>(r)] = front_[static_cast<size_t>(from)];
      } else {
        for (auto& cell : front_[static_cast<size_t>(r)]) cell = FrontCell{};
      }
    }
  }

  Pen pen_for(std::uint8_t attr) const override {
    return Pen{Attribute::foreground(attr), Attribute::background(attr), Attribute::blinking(attr)};
  }

  // With background-colour erase: blanks in one background to the end of the
  // row are one EL; elsewhere, without REP, a long run of them is one ECH.
  int erase_run(const ScreenModel& model, int row, int column, std::string& out) override {
    if (!encoders_.erase_in_background) return 0;
    const Cell first = as_shown(model.at(row, column));
    int end = column;
    while (end < screen_columns) {
      const Cell next = as_shown(model.at(row, end + 1));
      if (!is_blank(next) || Attribute::background(next.attr) != Attribute::background(first.attr)) break;
      ++end;
    }
    const int count = end - column + 1;
    const bool to_row_end = end == screen_columns;
    constexpr int erase_row_end_from = 3;  // "ESC [ K" is 3 bytes
    constexpr int erase_cells_from = 10;   // "ESC [ n X" and the move past it
    if (to_row_end ? count < erase_row_end_from : (encoders_.repeat || count < erase_cells_from)) return 0;
    move_to(row, column, out);
    set_pen(pen_to_draw(first), out);
    out += to_row_end ? std::string(erase_to_row_end) : csi_sequence(count, 'X');
    mark_erased(row, column, end, first.attr);
    return count;
  }

  // The shortest of CUP and the relative moves (a line feed included, inside
  // the scroll region, where it cannot scroll). A relative move never
  // crosses the region's bottom margin: the VT100 family stops it there.
  void move_to(int row, int column, std::string& out) override {
    if (at_row_ == row && at_column_ == column) return;
    std::string best(csi);
    if (terminal_row(row) != 1 || column != 1) append_number(terminal_row(row), best);
    if (column != 1) {
      best += ';';
      append_number(column, best);
    }
    best += 'H';
    if (at_row_ > 0 && !crosses_margin(at_row_, row)) {
      std::string relative = vertical_move(at_row_, row) + horizontal_move(at_column_, column);
      if (relative.size() < best.size()) best = std::move(relative);
      if (row > at_row_ && terminal_row(row) <= region_bottom()) {
        std::string feeds(1, '\r');
        feeds.append(static_cast<size_t>(row - at_row_), '\n');
        feeds += horizontal_move(1, column);
        if (feeds.size() < best.size()) best = std::move(feeds);
      }
    }
    out += best;
    at_row_ = row;
    at_column_ = column;
  }

  // Whether a move between the two rows would cross the bottom margin of
  // the region the terminal has (none once it is reset).
  bool crosses_margin(int from, int to) const {
    return margin_bottom_ > 0 && (terminal_row(from) <= margin_bottom_) != (terminal_row(to) <= margin_bottom_);
  }

  void place_cursor(Cursor cursor, std::string& out) {
    // A wrap_pending cursor stands on the cell just written, as a terminal's
    // own cursor does after filling the last column. A cursor on a row out
    // of view shows on the nearest row in view.
    move_to(std::clamp(cursor.row, first_row(), last_row()), cursor.wrap_pending() ? screen_columns : cursor.column,
            out);
  }

  // ---- Size message ----

  void show_size_message(const ScreenModel& model, std::string& out) {
    draws_blinking_ = false;
    if (showing_message_) return;  // already up for this size (a resize clears it)
    append_modes_taken(out);
    out += region_reset;
    margin_bottom_ = 0;
    out += erase_display;
    request_window_size(out);
    // Word-wrapped by hand: autowrap is off, and a cut message helps nobody.
    const std::string text = Renderer::size_message(mode_.rows_needed, rows_, columns_);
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
    pen_ = Pen{};
    at_row_ = at_column_ = 0;
    scrolls_shown_ = model.scroll_count();
  }

  // Many terminals take the window to the size asked for; where one does
  // not, the size message stands. A wide window is never narrowed.
  void request_window_size(std::string& out) {
    if (window_size_requested_ || rows_ >= mode_.rows_needed) return;
    out += window_size_request(mode_.rows_needed, std::max(screen_columns, columns_));
    window_size_requested_ = true;
  }

  DisplayMode mode_;
  int rows_ = screen_rows;
  int columns_ = screen_columns;
  std::uint64_t scrolls_shown_ = 0;
  int margin_bottom_ = 0;        // the terminal's region ends on this terminal row; 0: no region of ours
  int hidden_ = 0;               // model rows above the terminal's top row
  bool scrolls_synced_ = false;  // scrolls_shown_ holds the model's count
  bool repaint_pending_ = true;  // clear and draw every cell
  bool showing_message_ = false;
  bool window_size_requested_ = false;  // once per program
};

}  // namespace

std::unique_ptr<Display> make_full_screen(DisplayMode mode, const RenderStyle& style) {
  return std::make_unique<FullScreen>(mode, style);
}

std::string full_screen_emergency_reset() { return FullScreen::emergency_reset(); }

}  // namespace vt
}  // namespace con
