#pragma once
// Feeds terminal bytes to a terminal emulator and checks that it shows a
// frame, so a byte count is only compared for output that draws right.

#include <vterm.h>

#include <string>

#include "bench/frames.h"
#include "console/vt/cp437.h"

namespace bench {

// PC colour numbers to ANSI ones and back: blue and red swap (bits 0 and 2).
inline int ansi_colour(int pc) { return (pc & 0b1010) | ((pc & 1) << 2) | ((pc >> 2) & 1); }

// Whether a terminal fed `bytes` shows the frame: every glyph with its colours
// and blinking, every blank with its background. Only bytes that draw the
// screens right are fair to compare.
class ScreenCheck {
 public:
  ScreenCheck() : vt_(vterm_new(25, 80)) {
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
  // libvterm's indexed colours are ANSI numbers; -1 for the default colours.
  static int colour(const VTermColor& c) {
    if (!VTERM_COLOR_IS_INDEXED(&c) || VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    return ansi_colour(c.indexed.idx & 15);
  }
  VTerm* vt_;
  VTermScreen* screen_;
};

}  // namespace bench
