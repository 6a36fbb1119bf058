#include "console/vt/renderer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "console/vt/cp437.h"
#include "console/vt/palette.h"
#include "console/vt/plain_lines.h"

namespace con {

// ---- Escape sequences sent ----
//
// Every byte sequence this renderer writes, besides glyphs:
//   ESC [ r ; c H     CUP, cursor to row r, column c (full screen); ESC [ r H
//                     for column 1, ESC [ H for the top-left cell
//   ESC [ c G         CHA, cursor to column c of the current row
//   ESC [ n A / B     CUU / CUD, cursor up / down n rows
//   ESC [ n C / D     CUF / CUB, cursor right / left n columns
//   BS                cursor one column left
//   CR                cursor to column 1 of the current row
//   LF                one line down; at the bottom of the scroll region (full
//                     screen) or of the terminal (line-oriented) it scrolls.
//                     Full screen, also a move down inside the region
//   ESC [ 8 ; r ; c t asks the window for r rows and c columns: sent once, with
//                     the size message, when a full screen has too few rows
//   ESC [ n b         REP, the last glyph n more times (terminals that have it)
//   ESC [ K           EL, erase to the end of the row in the current background
//                     (full screen, terminals with background-colour erase)
//   ESC [ n X         ECH, erase n cells in the current background (likewise,
//                     where the terminal has no REP)
//   ESC [ ... m       SGR: 0 reset, 5 / 25 blink on / off, 30-37 and 90-97
//                     foreground, 40-47 background, 38;5;n and 48;5;n the
//                     256-colour palette, 38;2;r;g;b and 48;2;r;g;b true
//                     colour, 39 / 49 the terminal's default colours
//   ESC [ 1 ; n r     DECSTBM, scroll region rows 1-n (the window); ESC [ r resets
//   ESC [ ? 7 l / h   DECAWM, autowrap off while running / on when giving back
//   ESC [ ? 25 h      DECTCEM, cursor shown
//   ESC [ 2 J         ED, erase the display (before a full repaint or the size
//                     message; with background-colour erase, in the screen's
//                     most common background)
//   ESC 7 / ESC 8     DECSC / DECRC, around the region reset in the emergency reset
//                     and in a line-oriented display's first frame after a program
//   CAN               aborts a half-sent sequence (emergency reset only)

namespace {

constexpr std::string_view csi = "\x1b[";
constexpr std::string_view sgr_reset = "\x1b[0m";
constexpr std::string_view autowrap_off = "\x1b[?7l";
constexpr std::string_view autowrap_on = "\x1b[?7h";
constexpr std::string_view cursor_shown = "\x1b[?25h";
constexpr std::string_view region_reset = "\x1b[r";
constexpr std::string_view erase_display = "\x1b[2J";
constexpr std::string_view erase_to_row_end = "\x1b[K";
constexpr std::string_view cancel = "\x18";
constexpr std::string_view save_cursor =
    "\x1b"
    "7";
constexpr std::string_view restore_cursor =
    "\x1b"
    "8";

void append_number(int n, std::string& out) { out += std::to_string(n); }

// The modes the renderer changes, as it gives them back (in order or from an
// ending signal's handler): the pen reset, autowrap on, the cursor shown.
void append_modes_given_back(std::string& out) {
  out += sgr_reset;
  out += autowrap_on;
  out += cursor_shown;
}

// And as it takes them: autowrap off, so the last column never scrolls.
void append_modes_taken(std::string& out) {
  out += sgr_reset;
  out += autowrap_off;
  out += cursor_shown;
}

// CSI n <final>
std::string csi_sequence(int n, char final_byte) {
  std::string s(csi);
  append_number(n, s);
  s += final_byte;
  return s;
}

}  // namespace

namespace vt {
namespace {

// ---- Encoders ----
//
// What a terminal is sent for a glyph, a colour, a run of equal cells and an
// erase, chosen once from its style; the drawing code below never asks the
// style again.

struct GlyphEncoder {
  void (*append)(std::uint8_t code, std::string& out);
  char32_t (*shown)(std::uint8_t code);  // what the terminal shows, to compare cells
  bool (*may_draw_wide)(std::uint8_t code);
};

constexpr GlyphEncoder utf8_glyphs{
    [](std::uint8_t code, std::string& out) { out += cp437::utf8_glyph(code); },
    cp437::code_point,
    cp437::may_draw_wide,
};
constexpr GlyphEncoder ascii_glyphs{
    [](std::uint8_t code, std::string& out) { out += cp437::ascii_glyph(code); },
    [](std::uint8_t code) { return static_cast<char32_t>(cp437::ascii_glyph(code)); },
    [](std::uint8_t) { return false; },
};

// The SGR parameters that set a PC colour as foreground or background.
using ColourEncoder = void (*)(int pc_colour, bool background, std::string& out);

void ansi16_colour(int pc_colour, bool background, std::string& out) {
  const int ansi = palette::ansi_index(pc_colour);
  const int base = background ? (ansi < 8 ? 40 : 100 - 8) : (ansi < 8 ? 30 : 90 - 8);
  append_number(base + ansi, out);
}

void palette256_colour(int pc_colour, bool background, std::string& out) {
  out += background ? "48;5;" : "38;5;";
  append_number(palette::vga_in_xterm256[static_cast<size_t>(pc_colour)], out);
}

void truecolor_colour(int pc_colour, bool background, std::string& out) {
  const palette::Rgb& c = palette::vga[static_cast<size_t>(pc_colour)];
  out += background ? "48;2;" : "38;2;";
  append_number(c.r, out);
  out += ';';
  append_number(c.g, out);
  out += ';';
  append_number(c.b, out);
}

// By ColourDepth.
constexpr ColourEncoder colour_encoders[] = {ansi16_colour, palette256_colour, truecolor_colour};

struct Encoders {
  GlyphEncoder glyphs;
  ColourEncoder colour;
  BlinkStyle blink;
  bool repeat;               // REP
  bool erase_in_background;  // EL, ECH, ED and scrolls fill with the pen's background
};

Encoders encoders_for(const RenderStyle& style) {
  return Encoders{style.utf8 ? utf8_glyphs : ascii_glyphs, colour_encoders[static_cast<size_t>(style.colours)],
                  style.blink, style.repeat, style.bce};
}

// A pen as the terminal holds it; a colour of -1 is the terminal's own default.
struct Pen {
  int foreground = -1;
  int background = -1;
  bool blink = false;
  friend bool operator==(const Pen&, const Pen&) = default;
};

struct FrontCell {
  Cell cell;
  bool known = false;
  // Line-oriented: a cell the program has not written, whatever the terminal
  // shows there (a line feed may land on old text). A line is sent from its
  // start up to its last glyph, blanks included; past that it is left alone.
  bool assumed = false;
};

}  // namespace

// ---- What both displays share: the front buffer, the pen, the cursor ----

class Display {
 public:
  explicit Display(Encoders encoders) : encoders_(encoders) {}
  virtual ~Display() = default;
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  virtual void set_terminal_size(int rows, int columns) = 0;
  virtual void request_repaint() = 0;
  virtual void forget_terminal_state() = 0;
  virtual void adopt_program_screen(const ScreenModel& model, Cursor cursor) {
    (void)model;
    (void)cursor;
  }
  virtual void set_pc_defaults_as_terminal_defaults(bool on) = 0;
  virtual void render(const ScreenModel& model, Cursor cursor, std::string& out) = 0;
  virtual void release(Cursor cursor, std::string& out) = 0;
  virtual bool shows_size_message() const { return false; }
  // How many of the model's top rows the terminal does not show.
  virtual int hidden_rows() const { return 0; }

  void set_blink_phase(bool visible) { blink_visible_ = visible; }
  bool blink_phase() const { return blink_visible_; }
  bool draws_blinking() const { return draws_blinking_; }

 protected:
  using Row = std::array<FrontCell, screen_columns>;

  // The pen a cell is drawn with.
  virtual Pen pen_for(std::uint8_t attr) const = 0;
  // Moves the terminal's cursor to a model cell.
  virtual void move_to(int row, int column, std::string& out) = 0;
  // Where the cells of `row` from `column` on are blanks that an erase can
  // send more cheaply than glyphs: sends it and returns how many cells it
  // covered, else 0.
  virtual int erase_run(const ScreenModel& model, int row, int column, std::string& out) = 0;

  // ---- Cells ----

  // The cell as this terminal is to show it: with drawn or no blinking the
  // blink bit never reaches the terminal, and a drawn blinking cell in its
  // "off" half shows only its background, as the PC's display does.
  Cell as_shown(Cell cell) const {
    if (encoders_.blink == BlinkStyle::native || !Attribute::blinking(cell.attr)) return cell;
    cell.attr = static_cast<std::uint8_t>(cell.attr & 0x7F);
    if (encoders_.blink == BlinkStyle::drawn && !blink_visible_) cell.ch = ' ';
    return cell;
  }

  bool is_blank(Cell cell) const { return encoders_.glyphs.shown(cell.ch) == U' '; }

  bool same_on_screen(const FrontCell& front, Cell cell) const {
    if (!front.known) return false;
    if (encoders_.glyphs.shown(front.cell.ch) != encoders_.glyphs.shown(cell.ch)) return false;
    // A blank shows only its background.
    if (is_blank(cell)) return Attribute::background(front.cell.attr) == Attribute::background(cell.attr);
    return front.cell.attr == cell.attr;
  }

  // The pen to draw `cell` with. A blank shows no foreground or blinking, so
  // it keeps the pen's.
  Pen pen_to_draw(Cell cell) const {
    Pen pen = pen_for(cell.attr);
    if (pen_ && is_blank(cell)) {
      pen.foreground = pen_->foreground;
      pen.blink = pen_->blink;
    }
    return pen;
  }

  // The last column of `row` that shows more than a default blank; 0 for none.
  int printed_extent(const ScreenModel& model, int row) const {
    for (int c = screen_columns; c >= 1; --c) {
      const Cell cell = as_shown(model.at(row, c));
      if (!is_blank(cell) || Attribute::background(cell.attr) != 0) return c;
    }
    return 0;
  }

  void draw_changes(const ScreenModel& model, int first_row, int last_row, std::string& out) {
    draws_blinking_ = false;
    for (int r = first_row; r <= last_row; ++r) draw_row(model, r, out);
  }

  void draw_row(const ScreenModel& model, int r, std::string& out) {
    const Row& front_row = front_[static_cast<size_t>(r - 1)];
    const int extent = printed_extent(model, r);
    for (int c = 1; c <= screen_columns; ++c) {
      const Cell cell = as_shown(model.at(r, c));
      draws_blinking_ |= encoders_.blink == BlinkStyle::drawn && Attribute::blinking(model.at(r, c).attr);
      const FrontCell& front = front_row[static_cast<size_t>(c - 1)];
      if (front.assumed ? c > extent : same_on_screen(front, cell)) continue;
      if (is_blank(cell)) {
        if (const int erased = erase_run(model, r, c, out)) {
          c += erased - 1;
          continue;
        }
      }
      write_through_gap(model, r, c, out);
      put(r, c, cell, out);
      c += repeat_run(model, r, c, out);
    }
  }

  // A short run of unchanged cells in the current pen is cheaper to write
  // again than to move over.
  void write_through_gap(const ScreenModel& model, int r, int c, std::string& out) {
    if (!(at_row_ == r && at_column_ > 0 && at_column_ < c && c - at_column_ <= 3 && pen_)) return;
    for (int g = at_column_; g < c; ++g) {
      const Cell gap = as_shown(model.at(r, g));
      if (pen_to_draw(gap) != *pen_ || encoders_.glyphs.may_draw_wide(gap.ch)) return;
    }
    for (int g = at_column_; g < c; ++g) put(r, g, as_shown(model.at(r, g)), out);
  }

  void put(int row, int column, Cell cell, std::string& out) {
    move_to(row, column, out);
    set_pen(pen_to_draw(cell), out);
    encoders_.glyphs.append(cell.ch, out);
    front_[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)] = FrontCell{cell, true};
    at_row_ = row;
    // Past the last column, or after a glyph that may have taken two cells,
    // where the terminal's cursor stands is not known.
    at_column_ = (encoders_.glyphs.may_draw_wide(cell.ch) || column == screen_columns) ? 0 : column + 1;
  }

  // After the cell at (row, column) was written: the cells after it that need
  // the same glyph in the same colours are sent as one REP. Returns how many.
  int repeat_run(const ScreenModel& model, int row, int column, std::string& out) {
    constexpr int worth_it = 5;                                   // "ESC [ n b" is 4 or 5 bytes
    if (!encoders_.repeat || at_column_ != column + 1) return 0;  // a wide glyph leaves the cursor unknown
    const Cell first = as_shown(model.at(row, column));
    Row& front_row = front_[static_cast<size_t>(row - 1)];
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
    out += csi_sequence(count, 'b');
    for (int c = column + 1; c <= column + count; ++c) front_row[static_cast<size_t>(c - 1)] = FrontCell{first, true};
    at_column_ = column + count == screen_columns ? 0 : column + count + 1;
    return count;
  }

  // Marks cells as blanks in `attr`'s background, as an erase leaves them.
  void mark_erased(int row, int from, int to, std::uint8_t attr) {
    for (int c = from; c <= to; ++c)
      front_[static_cast<size_t>(row - 1)][static_cast<size_t>(c - 1)] = FrontCell{Cell{' ', attr}, true};
  }

  // ---- Colours ----

  // The SGR that takes the terminal from `from` to `to`, parameters only.
  std::string sgr_change(const Pen& from, const Pen& to) const {
    std::string params;
    auto add = [&](auto&& append) {
      if (!params.empty()) params += ';';
      append();
    };
    if (from.blink != to.blink) add([&] { params += to.blink ? "5" : "25"; });
    if (from.foreground != to.foreground)
      add([&] { to.foreground < 0 ? void(params += "39") : encoders_.colour(to.foreground, false, params); });
    if (from.background != to.background)
      add([&] { to.background < 0 ? void(params += "49") : encoders_.colour(to.background, true, params); });
    return params;
  }

  void set_pen(const Pen& pen, std::string& out) {
    if (pen_ == pen) return;
    // From a reset, or from the pen in hand, whichever is shorter.
    std::string params = "0";
    const std::string from_reset = sgr_change(Pen{}, pen);
    if (!from_reset.empty()) params += ";" + from_reset;
    if (pen_) {
      std::string change = sgr_change(*pen_, pen);
      if (change.size() < params.size()) params = std::move(change);
    }
    out += csi;
    out += params;
    out += 'm';
    pen_ = pen;
  }

  // ---- Cursor ----

  // The shortest way along the current row from `from` (0: not known) to
  // `to`: CR, BS, CUF, CUB or CHA.
  static std::string horizontal_move(int from, int to) {
    if (from == to) return "";
    if (to == 1) return "\r";
    std::string best = csi_sequence(to, 'G');
    if (from == 0) return best;
    std::string relative =
        to > from ? csi_sequence(to - from, 'C')
                  : (from - to <= 2 ? std::string(static_cast<size_t>(from - to), '\b') : csi_sequence(from - to, 'D'));
    return relative.size() < best.size() ? relative : best;
  }

  static std::string vertical_move(int from, int to) {
    if (from == to) return "";
    return to > from ? csi_sequence(to - from, 'B') : csi_sequence(from - to, 'A');
  }

  // ---- The last frame ----
  //
  // Kept, so that presenting it again sends nothing for the cost of one
  // comparison instead of a diff, and so that giving the terminal back can
  // draw its blinking cells lit.

  void remember(const ScreenModel& model, Cursor cursor) {
    last_model_ = model;
    last_cursor_ = cursor;
    last_blink_visible_ = blink_visible_;
    last_frame_current_ = true;
  }
  // The same model, cursor and blinking half as the frame last drawn, and
  // nothing on the terminal's side changed since.
  bool same_as_last_frame(const ScreenModel& model, Cursor cursor) const {
    return last_frame_current_ && cursor == last_cursor_ && blink_visible_ == last_blink_visible_ && last_model_ &&
           *last_model_ == model;
  }
  // A repaint, a new size, the terminal given back or its state forgotten:
  // the next frame is drawn even if its model is the last one.
  void forget_last_frame() { last_frame_current_ = false; }

  // Drawn blinking: the terminal is left with its blinking cells lit.
  void draw_blinking_lit(int first_row, int last_row, std::string& out) {
    if (!last_model_ || encoders_.blink != BlinkStyle::drawn || blink_visible_) return;
    blink_visible_ = true;
    draw_changes(*last_model_, first_row, last_row, out);
  }

  Encoders encoders_;
  std::array<Row, screen_rows> front_{};
  std::optional<Pen> pen_;          // what the terminal's pen is; empty when not known
  int at_row_ = 0, at_column_ = 0;  // terminal cursor in model cells, 0 not known
  bool taken_ = false;              // our modes (autowrap off, region) are set
  bool blink_visible_ = true;
  bool draws_blinking_ = false;
  std::optional<ScreenModel> last_model_;
  Cursor last_cursor_;
  bool last_blink_visible_ = true;
  bool last_frame_current_ = false;
};

namespace {

// ---- Full screen: the top-left 80 x rows cells are ours ----

class FullScreen final : public Display {
 public:
  FullScreen(DisplayMode mode, const RenderStyle& style) : Display(encoders_for(style)), mode_(mode) {}

  void set_terminal_size(int rows, int columns) override {
    if (rows == rows_ && columns == columns_) return;
    rows_ = rows;
    columns_ = columns;
    showing_message_ = false;  // a message for the old size is stale either way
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
      at_row_ = first_row();
      at_column_ = 1;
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
    out += csi;
    out += "8;";
    append_number(mode_.rows_needed, out);
    out += ';';
    append_number(std::max(screen_columns, columns_), out);
    out += 't';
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

// ---- Line-oriented: writes at the terminal's cursor ----

class LineOriented final : public Display {
 public:
  // Knows nothing of what is already on the terminal: takes it as matching
  // the fresh model, and writes at the terminal's cursor, which stands at the
  // start of the bottom row (or in `column` of it, 0 when not known).
  // Erases are never used: they would reach cells the program has not
  // written.
  // `after_program`: another program wrote meanwhile, whose scroll region may
  // still stand (one killed leaves it): the first frame resets it.
  LineOriented(DisplayMode mode, const RenderStyle& style, int column = 1, std::uint64_t scrolls_seen = 0,
               bool after_program = false)
      : Display(line_encoders(style)),
        bottom_(mode.bottom_row()),
        scrolls_shown_(scrolls_seen),
        region_unknown_(after_program) {
    for (auto& row : front_)
      for (auto& cell : row) cell = FrontCell{Cell{}, true, true};
    // Left of a known column the line holds what someone else wrote there:
    // blanks in the model, never sent over it unless the model changes them.
    for (int c = 1; c < column; ++c)
      front_[static_cast<size_t>(bottom_ - 1)][static_cast<size_t>(c - 1)].assumed = false;
    at_row_ = bottom_;
    at_column_ = column;
  }

  void set_terminal_size(int, int) override {}
  void request_repaint() override {}  // never repaint what it did not write
  void forget_terminal_state() override {
    forget_last_frame();
    taken_ = false;
    region_unknown_ = true;
    pen_.reset();
  }
  void set_pc_defaults_as_terminal_defaults(bool on) override {
    pc_defaults_as_terminal_ = on;
    forget_last_frame();
  }

  void render(const ScreenModel& model, Cursor cursor, std::string& out) override {
    if (same_as_last_frame(model, cursor)) return;
    // The terminal is touched only when there is something to write.
    const bool was_taken = taken_;
    const std::optional<Pen> pen = pen_;
    std::string body;
    if (!taken_) take_terminal(body);
    const size_t taking = body.size();
    apply_scrolls(model, body);
    draw_changes(model, 1, bottom_, body);  // no line below the bottom row
    place_cursor(cursor, body);
    remember(model, cursor);
    if (body.size() == taking) {
      taken_ = was_taken;
      pen_ = pen;
      return;
    }
    out += body;
  }

  void release(Cursor cursor, std::string& out) override {
    forget_last_frame();
    if (!taken_) return;  // never touched
    draw_blinking_lit(1, bottom_, out);
    append_modes_given_back(out);
    pen_ = Pen{};
    place_cursor(cursor, out);
    taken_ = false;
  }

  // What release sends, for a handler that cannot know the screen.
  static std::string emergency_reset() {
    std::string out(cancel);
    append_modes_given_back(out);
    return out;
  }

 private:
  static Encoders line_encoders(const RenderStyle& style) {
    Encoders encoders = encoders_for(style);
    encoders.erase_in_background = false;
    return encoders;
  }

  // A line end on the bottom row must scroll the whole terminal: a region
  // left by another program is reset, the cursor kept where it stands.
  void take_terminal(std::string& out) {
    if (region_unknown_) {
      out += save_cursor;
      out += region_reset;
      out += restore_cursor;
      region_unknown_ = false;
    }
    append_modes_taken(out);
    pen_ = Pen{};
    taken_ = true;
  }

  // Many line feeds are still right: they push the written lines up the
  // terminal as a line-oriented program would. The pen's background is the
  // terminal's own first, so the lines fed in show nothing of ours.
  void apply_scrolls(const ScreenModel& model, std::string& out) {
    const std::uint64_t pending = model.scroll_count() - scrolls_shown_;
    scrolls_shown_ = model.scroll_count();
    if (pending == 0) return;
    const int lines = static_cast<int>(std::min<std::uint64_t>(pending, 1000));
    move_to(bottom_, at_row_ == bottom_ && at_column_ > 0 ? at_column_ : 1, out);
    if (!pen_ || pen_->background >= 0) set_pen(pen_ ? Pen{pen_->foreground, -1, pen_->blink} : Pen{}, out);
    out.append(static_cast<size_t>(lines), '\n');
    at_row_ = bottom_;
    at_column_ = 0;  // the line feed may or may not have returned the carriage
    shift_front(std::min(lines, bottom_));
  }

  // The scrolling rows up by `lines`; the rows fed in hold whatever the
  // terminal had there, as far as a line-oriented program cares.
  void shift_front(int lines) {
    for (int r = 0; r < bottom_; ++r) {
      const int from = r + lines;
      if (from < bottom_) {
        front_[static_cast<size_t>(r)] = front_[static_cast<size_t>(from)];
      } else {
        for (auto& cell : front_[static_cast<size_t>(r)]) cell = FrontCell{Cell{}, true, true};
      }
    }
  }

  Pen pen_for(std::uint8_t attr) const override {
    const int fg = Attribute::foreground(attr);
    const int bg = Attribute::background(attr);
    const bool defaults = pc_defaults_as_terminal_;
    return Pen{defaults && fg == 7 ? -1 : fg, defaults && bg == 0 ? -1 : bg, Attribute::blinking(attr)};
  }

  int erase_run(const ScreenModel&, int, int, std::string&) override { return 0; }

  // Only relative moves: the terminal row of the model's rows is not known.
  void move_to(int row, int column, std::string& out) override {
    if (at_row_ == row && at_column_ == column) return;
    out += vertical_move(at_row_, row);
    out += horizontal_move(at_column_, column);  // CUU and CUD keep the column
    at_row_ = row;
    at_column_ = column;
  }

  void place_cursor(Cursor cursor, std::string& out) {
    const int column = cursor.wrap_pending() ? screen_columns : cursor.column;
    move_to(std::min(cursor.row, bottom_), column, out);
  }

  int bottom_;  // the terminal cursor's row at the start
  std::uint64_t scrolls_shown_;
  bool pc_defaults_as_terminal_ = true;
  bool region_unknown_;  // someone else wrote: a scroll region may stand
};

// ---- Plain text: a terminal that cannot place the cursor ----

// Only for a line-oriented program (a full-screen one refuses such a
// terminal) and the batch runner, whose clear of the screen takes nothing
// here: its text alone, line by line from the console's bottom row, never
// an escape sequence, so nothing is taken or given back.
class PlainText final : public Display {
 public:
  PlainText(DisplayMode mode, const RenderStyle& style, std::uint64_t scrolls_seen)
      : Display(encoders_for(style)),
        utf8_(style.utf8),
        bottom_(scrolling_rows(mode.scroll)),
        lines_(utf8_, bottom_, scrolls_seen) {}

  void set_terminal_size(int, int) override {}
  void request_repaint() override {}
  void forget_terminal_state() override {}
  // A program wrote on the terminal's line meanwhile: the runner's text goes
  // on from where the model's cursor stands, nothing of its own line sent.
  void adopt_program_screen(const ScreenModel& model, Cursor cursor) override {
    lines_ = PlainLines(utf8_, bottom_, model.scroll_count(), cursor.row, model);
  }
  void set_pc_defaults_as_terminal_defaults(bool) override {}
  void render(const ScreenModel& model, Cursor cursor, std::string& out) override { lines_.render(model, cursor, out); }
  void release(Cursor, std::string&) override {}

 private:
  // The cell-by-cell drawing of the other displays is never used here.
  Pen pen_for(std::uint8_t) const override { return Pen{}; }
  void move_to(int, int, std::string&) override {}
  int erase_run(const ScreenModel&, int, int, std::string&) override { return 0; }

  bool utf8_;
  int bottom_;
  PlainLines lines_;
};

}  // namespace
}  // namespace vt

// ---- The renderer: one display policy, by the display mode, switched at run time ----

namespace {
// `switched`: made by switch_display, after a program (see LineOriented).
std::unique_ptr<vt::Display> make_display(DisplayMode mode, const RenderStyle& style, int column = 1,
                                          std::uint64_t scrolls_seen = 0, bool switched = false) {
  if (mode.kind == DisplayMode::Kind::inline_lines && style.plain_text)
    return std::make_unique<vt::PlainText>(mode, style, scrolls_seen);
  if (mode.kind == DisplayMode::Kind::inline_lines)
    return std::make_unique<vt::LineOriented>(mode, style, column, scrolls_seen, switched);
  return std::make_unique<vt::FullScreen>(mode, style);
}
}  // namespace

Renderer::Renderer(DisplayMode mode, RenderStyle style) : style_(style), display_(make_display(mode, style)) {}
Renderer::~Renderer() = default;
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;

void Renderer::switch_display(DisplayMode mode, std::uint64_t scrolls_seen, int column) {
  // A terminal that cannot place the cursor stays plain text: a clear takes
  // no screen there, and after a program the lines start afresh.
  if (style_.plain_text) {
    if (mode.kind == DisplayMode::Kind::inline_lines) display_ = make_display(mode, style_, column, scrolls_seen);
    return;
  }
  const bool blink_visible = display_->blink_phase();
  display_ = make_display(mode, style_, column, scrolls_seen, true);
  display_->set_blink_phase(blink_visible);
  display_->set_pc_defaults_as_terminal_defaults(pc_defaults_as_terminal_);
  if (rows_ > 0) display_->set_terminal_size(rows_, columns_);
}

void Renderer::set_terminal_size(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  display_->set_terminal_size(rows, columns);
}
void Renderer::request_repaint() { display_->request_repaint(); }
void Renderer::forget_terminal_state() { display_->forget_terminal_state(); }
void Renderer::adopt_program_screen(const ScreenModel& model, Cursor cursor) {
  display_->adopt_program_screen(model, cursor);
}
void Renderer::set_blink_phase(bool visible) { display_->set_blink_phase(visible); }
bool Renderer::blink_phase() const { return display_->blink_phase(); }
bool Renderer::draws_blinking() const { return display_->draws_blinking(); }
void Renderer::set_pc_defaults_as_terminal_defaults(bool on) {
  pc_defaults_as_terminal_ = on;
  display_->set_pc_defaults_as_terminal_defaults(on);
}
void Renderer::render(const ScreenModel& model, Cursor cursor, std::string& out) {
  display_->render(model, cursor, out);
}
void Renderer::release(Cursor cursor, std::string& out) { display_->release(cursor, out); }
bool Renderer::shows_size_message() const { return display_->shows_size_message(); }
int Renderer::rows_out_of_view() const { return display_->hidden_rows(); }

std::string Renderer::emergency_reset(DisplayMode mode, const RenderStyle& style) {
  if (mode.kind == DisplayMode::Kind::inline_lines && style.plain_text) return {};
  return mode.kind == DisplayMode::Kind::inline_lines ? vt::LineOriented::emergency_reset()
                                                      : vt::FullScreen::emergency_reset();
}

namespace {

std::string count_of(int n, const char* unit) { return std::to_string(n) + " " + unit + (n == 1 ? "" : "s"); }

}  // namespace

std::string Renderer::size_message(int rows_needed, int rows, int columns) {
  std::string text = "This episode needs a terminal of at least " + std::to_string(screen_columns) + "x" +
                     std::to_string(rows_needed) + "; this one is " + std::to_string(columns) + "x" +
                     std::to_string(rows) + ". The game goes on once the window is ";
  const int more_rows = rows_needed - rows;
  const int more_columns = screen_columns - columns;
  if (more_rows > 0) text += count_of(more_rows, "row") + " taller";
  if (more_rows > 0 && more_columns > 0) text += " and ";
  if (more_columns > 0) text += count_of(more_columns, "column") + " wider";
  return text + ".";
}

}  // namespace con
