#pragma once
// Turns the screen model into terminal bytes. Pure: it keeps a front buffer of
// what the terminal shows and sends only what differs, with window scrolls as
// real scrolls. The terminal object writes the bytes and feeds it the size.

#include <cstdint>
#include <memory>
#include <string>

#include "console/platform.h"
#include "console/screen.h"
#include "console/settings.h"

namespace con {

// What this terminal can be sent: the user's settings and what the
// terminal's entry says, decided once by the machine. The renderer picks its
// encoders from it once.
struct RenderStyle {
  using ColourDepth = con::ColourDepth;

  bool utf8 = true;  // else ASCII stand-ins
  ColourDepth colours = ColourDepth::ansi16;
  BlinkStyle blink = BlinkStyle::native;
  // The terminal repeats the last glyph on CSI n b, so a run of equal cells
  // (most often blanks in their background) costs a few bytes.
  bool repeat = false;
  // Background-colour erase: erasing and scrolling fill with the current
  // background, so blanks can be erased instead of written.
  bool bce = false;
  // The terminal cannot place the cursor (TERM=dumb): a line-oriented
  // program writes its text alone, without any escape sequence.
  bool plain_text = false;
  // The screen a line-oriented display writes into has the PC's own colours
  // (a batch runner's whole screen): grey and black are sent as themselves
  // and the lines fed in are the PC's black, never the terminal's theme.
  bool pc_screen = false;
};

namespace vt {
class Display;  // one display policy: full screen, line-oriented or plain text
}

class Renderer {
 public:
  Renderer(DisplayMode mode, RenderStyle style);
  ~Renderer();
  Renderer(Renderer&&) noexcept;
  Renderer& operator=(Renderer&&) noexcept;

  // Starts over with another display policy, as the batch runner does: its
  // first clear of the screen takes the whole screen, and after a program
  // it goes on at the terminal's cursor. A fresh full screen is cleared and
  // drawn whole; a fresh line-oriented display stands in `column` of its
  // bottom row (0: not known), the model's first `scrolls_seen` scrolls
  // taken as shown. Nothing is sent until the next render.
  void switch_display(DisplayMode mode, std::uint64_t scrolls_seen, int column);

  // The terminal's size in cells. A full-screen display repaints on a change.
  void set_terminal_size(int rows, int columns);
  // Whether frames show the size message: the terminal is too small for a
  // full screen.
  bool shows_size_message() const;
  // How many of the model's top rows are out of view: a screen whose whole
  // 25 rows scroll, in a window of fewer rows, shows its lowest rows in use
  // (so terminal row r shows model row r + this).
  int rows_out_of_view() const;
  // Forgets what the terminal shows, so the next frame is drawn whole.
  void request_repaint();
  // Someone else wrote to the terminal (a command): colours, modes and, on a
  // full screen, the cursor position are no longer known; cells are kept.
  void forget_terminal_state();
  // A full screen after a program the batch runner started: what the program
  // left stands, taken as the blank `model` without sending anything. The
  // runner's later lines are then sent as a line-oriented display sends
  // them, from the start of their row to their last glyph, blanks included;
  // on `cursor`'s row only from the cursor on. No effect on other displays.
  void adopt_program_screen(const ScreenModel& model, Cursor cursor);

  // Drawn blinking: whether blinking cells show their glyph (the "on" half
  // of the period) or only their background. The next render sends the
  // cells that change with it, nothing else.
  void set_blink_phase(bool visible);
  bool blink_phase() const;
  // Whether the last frame drew blinking cells itself, so the phase changes
  // must be rendered while the program waits.
  bool draws_blinking() const;

  // Line-oriented display: foreground 7 and background 0 are sent as the
  // terminal's own default colours (on by default), so text in the PC's start
  // colours looks like the terminal's own. Off, they are real grey and black
  // (a batch that sets colours wants its art kept). No effect on a full screen.
  void set_pc_defaults_as_terminal_defaults(bool on);

  // Appends the bytes that make the terminal show `model` with the cursor
  // visible at `cursor`.
  void render(const ScreenModel& model, Cursor cursor, std::string& out);
  // Appends the bytes that give the terminal back: blinking cells drawn lit,
  // scroll region, attributes and autowrap reset, cursor shown at `cursor`.
  // The next render takes it again.
  void release(Cursor cursor, std::string& out);

  // The reset a fatal-signal handler writes, computed before any signal.
  static std::string emergency_reset(DisplayMode mode, const RenderStyle& style);
  // The plain message shown on a terminal too small for a full screen.
  static std::string size_message(int rows_needed, int rows, int columns);

 private:
  RenderStyle style_;
  int rows_ = 0, columns_ = 0;  // as last set, for a display switched to
  bool pc_defaults_as_terminal_ = true;
  std::unique_ptr<vt::Display> display_;
};

}  // namespace con
