#pragma once
// What every display of the renderer shares: the catalogue of the escape
// sequences it sends, the encoders chosen once from the terminal's style,
// and the Display base (front buffer, pen, cursor). Private to console/vt:
// renderer.cpp holds the line-oriented and plain-text displays and the
// Renderer, full_screen.cpp the full-screen display.

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/vt/cp437.h"
#include "console/vt/palette.h"
#include "console/vt/plain_lines.h"
#include "console/vt/renderer.h"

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

inline void append_number(int n, std::string& out) { out += std::to_string(n); }

// The modes the renderer changes, as it gives them back (in order or from an
// ending signal's handler): the pen reset, autowrap on, the cursor shown.
inline void append_modes_given_back(std::string& out) {
  out += sgr_reset;
  out += autowrap_on;
  out += cursor_shown;
}

// And as it takes them: autowrap off, so the last column never scrolls.
inline void append_modes_taken(std::string& out) {
  out += sgr_reset;
  out += autowrap_off;
  out += cursor_shown;
}

// CSI n <final>
inline std::string csi_sequence(int n, char final_byte) {
  std::string s(csi);
  append_number(n, s);
  s += final_byte;
  return s;
}

namespace vt {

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

inline void ansi16_colour(int pc_colour, bool background, std::string& out) {
  const int ansi = palette::ansi_index(pc_colour);
  const int base = background ? (ansi < 8 ? 40 : 100 - 8) : (ansi < 8 ? 30 : 90 - 8);
  append_number(base + ansi, out);
}

inline void palette256_colour(int pc_colour, bool background, std::string& out) {
  out += background ? "48;5;" : "38;5;";
  append_number(palette::vga_in_xterm256[static_cast<size_t>(pc_colour)], out);
}

inline void truecolor_colour(int pc_colour, bool background, std::string& out) {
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

inline Encoders encoders_for(const RenderStyle& style) {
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

  // Line-oriented: on the cursor's row the program has written every cell
  // before the cursor, blanks too; they are sent, whatever the terminal
  // showed there. Row 0 for none.
  struct WrittenTo {
    int row = 0;
    int column = 0;
  };
  WrittenTo written_;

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
    const int extent = std::max(printed_extent(model, r), r == written_.row ? written_.column : 0);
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

// The full-screen display (full_screen.cpp), and what it sends from an
// ending signal's handler.
std::unique_ptr<Display> make_full_screen(DisplayMode mode, const RenderStyle& style);
std::string full_screen_emergency_reset();

}  // namespace vt
}  // namespace con
