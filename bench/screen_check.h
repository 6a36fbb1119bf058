#pragma once
// Feeds terminal bytes to a terminal emulator and checks that it shows a
// frame, so a byte count is only compared for output that draws right.

#include <vterm.h>

#include <string>

#include "bench/frames.h"
#include "console/vt/cp437.h"
#include "console/vt/palette.h"
#include "console/vt/renderer.h"

namespace bench {

// The terminal colour number a PC colour is sent as: an ANSI colour, or an
// entry of the 256-colour palette.
inline int terminal_colour(int pc, con::ColourDepth depth) {
  return depth == con::ColourDepth::palette256 ? con::palette::vga_in_xterm256[static_cast<size_t>(pc)]
                                               : con::palette::ansi_index(pc);
}

// Whether a terminal fed `bytes` shows the frame: every glyph with its colours
// and blinking, every blank with its background. Only bytes that draw the
// screens right are fair to compare.
class ScreenCheck {
 public:
  explicit ScreenCheck(con::ColourDepth depth) : depth_(depth), vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~ScreenCheck() { vterm_free(vt_); }
  ScreenCheck(const ScreenCheck&) = delete;
  ScreenCheck& operator=(const ScreenCheck&) = delete;

  bool shows(const std::string& bytes, const bench::Frame& f) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    for (int r = 1; r <= f.rows; ++r) {
      for (int c = 1; c <= con::screen_columns; ++c) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
        const con::Cell want = f.model.at(r, c);
        const char32_t glyph = con::cp437::code_point(want.ch);
        const bool blank = glyph == U' ';
        const char32_t got = cell.chars[0] ? cell.chars[0] : U' ';
        if (got != glyph || colour(cell.bg) != con::Attribute::background(want.attr)) return false;
        if (!blank && (colour(cell.fg) != con::Attribute::foreground(want.attr) ||
                       static_cast<bool>(cell.attrs.blink) != con::Attribute::blinking(want.attr)))
          return false;
      }
    }
    return true;
  }

 private:
  // The PC colour of libvterm's indexed colour; -1 for the default colours
  // and for any colour this depth does not send.
  int colour(const VTermColor& c) const {
    if (!VTERM_COLOR_IS_INDEXED(&c) || VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    for (int pc = 0; pc < 16; ++pc)
      if (terminal_colour(pc, depth_) == c.indexed.idx) return pc;
    return -1;
  }
  con::ColourDepth depth_;
  VTerm* vt_;
  VTermScreen* screen_;
};

}  // namespace bench
