#pragma once
// A terminal emulator (libvterm) fed the renderer's bytes and read back as PC
// cells: what a real terminal would show, for the renderer's tests and its
// fuzzer. Its colour decoding is written apart from the renderer's encoders
// on purpose, from the palette tables alone.

#include <vterm.h>

#include <algorithm>
#include <string>

#include "console/screen.h"
#include "console/vt/cp437.h"
#include "console/vt/palette.h"
#include "console/vt/renderer.h"

namespace con::vt {

class VtermView {
 public:
  // A line-oriented display writes at the emulator's cursor, put on its
  // bottom row (the model's row 24) as a shell would leave it.
  VtermView(int rows, int columns, RenderStyle style, bool line_oriented)
      : vt_(vterm_new(rows, columns)), style_(style), line_oriented_(line_oriented), rows_(rows) {
    vterm_set_utf8(vt_, style.utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    if (line_oriented) feed("\x1b[" + std::to_string(rows) + ";1H");
  }
  ~VtermView() { vterm_free(vt_); }
  VtermView(const VtermView&) = delete;
  VtermView& operator=(const VtermView&) = delete;

  void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void resize(int rows, int columns) {
    vterm_set_size(vt_, rows, columns);
    rows_ = rows;
  }

  // Line-oriented: whether foreground 7 and background 0 are to show as the
  // terminal's own defaults (else either way is right: cells past a line's
  // end are the terminal's).
  bool pc_defaults_as_terminal = true;

  // How the emulator shows a model cell.
  struct Shown {
    char32_t glyph;
    int foreground, background;  // PC colours; -1 the default, -2 not sent as this style sends
    bool blink;
  };
  Shown at(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return Shown{cell.chars[0] ? static_cast<char32_t>(cell.chars[0]) : U' ', colour(cell.fg, false),
                 colour(cell.bg, true), cell.attrs.blink != 0};
  }
  Cursor cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return Cursor{pos.row + 1, pos.col + 1};
  }

  // The first way the emulator differs from `model` on rows 1-`rows` and at
  // the cursor, as text; empty when it shows the model. Drawn blinking cells
  // show their glyph when `blink_lit`. With `out_of_view` top rows of the
  // model not shown, terminal row r shows model row r + `out_of_view`.
  std::string difference(const ScreenModel& model, int rows, Cursor cursor_wanted, bool blink_lit,
                         int out_of_view = 0) const {
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= screen_columns; ++c) {
        const std::string wrong = cell_difference(model.at(r + out_of_view, c), at(r, c), blink_lit);
        if (!wrong.empty()) return "cell " + std::to_string(r) + "," + std::to_string(c) + ": " + wrong;
      }
    }
    int row = std::max(1, cursor_wanted.row - out_of_view);  // a cursor out of view shows on the top row
    const int column = cursor_wanted.wrap_pending() ? screen_columns : cursor_wanted.column;
    if (line_oriented_) row = std::min(row, rows_);  // the terminal's bottom row is the cursor's line
    const Cursor at_cursor = cursor();
    if (at_cursor.row != row || at_cursor.column != column)
      return "cursor at " + std::to_string(at_cursor.row) + "," + std::to_string(at_cursor.column) + ", wanted " +
             std::to_string(row) + "," + std::to_string(column);
    return "";
  }

 private:
  std::string cell_difference(Cell want, Shown got, bool blink_lit) const {
    const bool blinking = Attribute::blinking(want.attr);
    const bool hidden = blinking && style_.blink == BlinkStyle::drawn && !blink_lit;
    const char32_t glyph = hidden        ? U' '
                           : style_.utf8 ? cp437::code_point(want.ch)
                                         : static_cast<char32_t>(cp437::ascii_glyph(want.ch));
    if (got.glyph != glyph) return "glyph " + std::to_string(got.glyph) + " for " + std::to_string(glyph);
    if (!colour_matches(Attribute::background(want.attr), got.background, 0))
      return "background " + std::to_string(got.background) + " for " +
             std::to_string(Attribute::background(want.attr));
    if (glyph == U' ') return "";  // a blank shows only its background
    if (!colour_matches(Attribute::foreground(want.attr), got.foreground, 7))
      return "foreground " + std::to_string(got.foreground) + " for " +
             std::to_string(Attribute::foreground(want.attr));
    const bool blink_wanted = blinking && style_.blink == BlinkStyle::native;
    if (got.blink != blink_wanted) return got.blink ? "blinking" : "not blinking";
    return "";
  }

  bool colour_matches(int want, int got, int pc_default) const {
    if (!line_oriented_ || want != pc_default) return got == want;
    return pc_defaults_as_terminal ? got == -1 : (got == -1 || got == want);
  }

  int colour(VTermColor c, bool background) const {
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c)) return -1;
    switch (style_.colours) {
      case ColourDepth::ansi16:
        return VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16 ? palette::ansi_index(c.indexed.idx) : -2;
      case ColourDepth::palette256:
        if (VTERM_COLOR_IS_INDEXED(&c))
          for (int pc = 0; pc < 16; ++pc)
            if (palette::vga_in_xterm256[static_cast<size_t>(pc)] == c.indexed.idx) return pc;
        return -2;
      case ColourDepth::truecolor:
        if (VTERM_COLOR_IS_RGB(&c))
          for (int pc = 0; pc < 16; ++pc)
            if (palette::vga[static_cast<size_t>(pc)] == palette::Rgb{c.rgb.red, c.rgb.green, c.rgb.blue}) return pc;
        return -2;
    }
    return -2;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  RenderStyle style_;
  bool line_oriented_;
  int rows_;
};

}  // namespace con::vt
