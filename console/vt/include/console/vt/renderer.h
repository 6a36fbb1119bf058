#pragma once
// Turns the screen model into terminal bytes. Pure: it keeps a front buffer of
// what the terminal shows and sends only what differs, with window scrolls as
// real scrolls. The terminal object writes the bytes and feeds it the size.

#include <array>
#include <cstdint>
#include <string>

#include "console/platform.h"
#include "console/screen.h"
#include "console/settings.h"
#include "console/vt/plain_lines.h"

namespace con {

// How glyphs and colours can be sent to this terminal: the user's settings
// and what the terminal's entry says, decided once by the machine.
struct RenderStyle {
  using ColourDepth = con::ColourDepth;
  bool utf8 = true;  // else ASCII stand-ins
  ColourDepth colours = ColourDepth::ansi16;
  BlinkStyle blink = BlinkStyle::native;
  // The terminal repeats the last glyph on CSI n b, so a run of equal cells
  // (most often blanks in their background) costs a few bytes.
  bool repeat = false;
  // The terminal erases in the current background colour (bce).
  bool bce = false;
  // The terminal cannot place the cursor (TERM=dumb): a line-oriented
  // program writes its text alone, without any escape sequence.
  bool plain_text = false;
};

class Renderer {
 public:
  Renderer(DisplayMode mode, RenderStyle style);

  // The terminal's size in cells. A full-screen display repaints on a change.
  void set_terminal_size(int rows, int columns);
  // Forgets what the terminal shows, so the next frame is drawn whole.
  void request_repaint();
  // Someone else wrote to the terminal (a command): colours, modes and, on a
  // full screen, the cursor position are no longer known; cells are kept.
  void forget_terminal_state();

  // Drawn blinking: whether blinking cells show their glyph (the "on" half
  // of the period) or only their background. The next render sends the
  // cells that change with it, nothing else.
  void set_blink_phase(bool visible) { blink_visible_ = visible; }
  bool blink_phase() const { return blink_visible_; }
  // Whether the last frame drew blinking cells itself, so the phase changes
  // must be rendered while the program waits.
  bool draws_blinking() const { return draws_blinking_; }

  // Appends the bytes that make the terminal show `model` with the cursor
  // visible at `cursor`.
  void render(const ScreenModel& model, Cursor cursor, std::string& out);
  // Appends the bytes that give the terminal back: scroll region, attributes
  // and autowrap reset, cursor shown at `cursor`. The next render takes it again.
  void release(Cursor cursor, std::string& out);

  // The reset a fatal-signal handler writes, computed before any signal.
  static std::string emergency_reset(DisplayMode mode, const RenderStyle& style);
  // The plain message shown on a terminal too small for a full screen.
  static std::string size_message(int rows_needed, int rows, int columns);

 private:
  struct FrontCell {
    Cell cell;
    bool known = false;
    // Inline: a cell the program has not written, whatever the terminal
    // shows there (a line feed may land on old text). A line is sent from its
    // start up to its last glyph, blanks included; past that it is left alone.
    bool assumed = false;
  };
  int drawn_rows() const;
  bool fits() const;
  void show_size_message(const ScreenModel& model, std::string& out);
  void request_window_size(std::string& out);
  void take_terminal(std::string& out);
  void apply_scrolls(const ScreenModel& model, std::string& out);
  void shift_front(int lines, bool keep_known);
  void draw_changes(const ScreenModel& model, std::string& out);
  int printed_extent(const ScreenModel& model, int row) const;
  void put(int row, int column, Cell cell, std::string& out);
  int repeat_run(const ScreenModel& model, int row, int column, std::string& out);
  Cell as_shown(Cell cell) const;
  bool same_on_screen(const FrontCell& front, Cell cell) const;
  void move_to(int row, int column, std::string& out);
  void set_pen(std::uint8_t attr, std::string& out);
  void append_colour(int colour, bool background, std::string& out) const;
  void place_cursor(Cursor cursor, std::string& out);

  DisplayMode mode_;
  RenderStyle style_;
  PlainLines plain_;  // all the output when style_.plain_text
  int rows_ = screen_rows;
  int columns_ = screen_columns;
  std::array<std::array<FrontCell, screen_columns>, screen_rows> front_{};
  std::uint64_t scrolls_shown_ = 0;
  bool scrolls_synced_ = false;   // scrolls_shown_ holds the model's count
  bool repaint_pending_ = true;   // full screen: clear and draw every cell
  bool taken_ = false;            // our modes (autowrap off, region) are set
  bool showing_message_ = false;
  bool window_size_requested_ = false;  // once per program
  int pen_ = -1;                  // attribute last sent, -1 unknown
  bool blink_visible_ = true;
  bool draws_blinking_ = false;
  int at_row_ = 0, at_column_ = 0;  // terminal cursor in model cells, 0 unknown
};

}  // namespace con
