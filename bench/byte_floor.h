#pragma once
// A floor for the bytes of a frame: its changed cells alone, each run of equal
// cells as one glyph and a REP (where the terminal has it, and where that is
// shorter), each colour change as the shortest SGR for it. Cursor moves,
// modes and erases cost nothing here, so a renderer can beat it only by
// erasing. Computed apart from the renderer on purpose.

#include <algorithm>
#include <optional>
#include <string>

#include "bench/frames.h"
#include "bench/screen_check.h"
#include "console/vt/cp437.h"
#include "console/vt/renderer.h"

namespace bench {

class ByteFloor {
 public:
  ByteFloor(con::ColourDepth depth, bool repeat) : depth_(depth), repeat_(repeat) {}

  // The floor of `frame` after the one before it (the first: every cell).
  size_t next(const Frame& frame) {
    size_t bytes = 0;
    for (int r = 1; r <= frame.rows; ++r) {
      for (int c = 1; c <= con::screen_columns;) {
        const con::Cell cell = frame.model.at(r, c);
        if (!changed(r, c, cell)) {
          ++c;
          continue;
        }
        int run = 1;
        while (c + run <= con::screen_columns && changed(r, c + run, frame.model.at(r, c + run)) &&
               same_look(frame.model.at(r, c + run), cell))
          ++run;
        bytes += colour_change(cell);
        const size_t glyph = con::cp437::utf8_glyph(cell.ch).size();
        bytes += glyph;
        if (run > 1) {
          const size_t written = glyph * static_cast<size_t>(run - 1);
          const size_t repeated = 3 + std::to_string(run - 1).size();
          bytes += repeat_ ? std::min(written, repeated) : written;
        }
        c += run;
      }
    }
    previous_ = frame.model;
    previous_rows_ = frame.rows;
    return bytes;
  }

 private:
  static bool blank(con::Cell cell) { return con::cp437::code_point(cell.ch) == U' '; }
  static bool same_look(con::Cell a, con::Cell b) {
    if (blank(a) && blank(b)) return con::Attribute::background(a.attr) == con::Attribute::background(b.attr);
    return a == b;
  }
  bool changed(int r, int c, con::Cell cell) const {
    return !previous_ || r > previous_rows_ || !same_look(previous_->at(r, c), cell);
  }

  size_t colour_length(int pc, bool background) const {
    const int n = terminal_colour(pc, depth_);
    if (depth_ == con::ColourDepth::palette256) return 5 + std::to_string(n).size();  // 38;5;n
    return (background ? 40 + n : n < 8 ? 30 + n : 90 + n - 8) >= 100 ? 3 : 2;
  }

  // The shortest SGR from the pen before (unknown at a session's start, so a
  // reset) to the one `cell` needs; blanks need only their background.
  size_t colour_change(con::Cell cell) {
    const int fg = con::Attribute::foreground(cell.attr), bg = con::Attribute::background(cell.attr);
    const bool blink = con::Attribute::blinking(cell.attr);
    const bool is_blank = blank(cell);
    if (pen_ && pen_->bg == bg && (is_blank || (pen_->fg == fg && pen_->blink == blink))) return 0;
    size_t params = 0;
    auto add = [&](size_t n) { params += (params ? 1 : 0) + n; };
    if (!pen_) {
      add(1);  // 0
      if (!is_blank && blink) add(1);
      if (!is_blank) add(colour_length(fg, false));
      add(colour_length(bg, true));
      pen_ = Pen{is_blank ? 7 : fg, bg, !is_blank && blink};
    } else {
      if (pen_->bg != bg) add(colour_length(bg, true));
      if (!is_blank && pen_->fg != fg) add(colour_length(fg, false));
      if (!is_blank && pen_->blink != blink) add(blink ? 1 : 2);
      pen_->bg = bg;
      if (!is_blank) {
        pen_->fg = fg;
        pen_->blink = blink;
      }
    }
    return 3 + params;  // ESC [ ... m
  }

  struct Pen {
    int fg, bg;
    bool blink;
  };
  con::ColourDepth depth_;
  bool repeat_;
  std::optional<Pen> pen_;
  std::optional<con::ScreenModel> previous_;
  int previous_rows_ = 0;
};

}  // namespace bench
