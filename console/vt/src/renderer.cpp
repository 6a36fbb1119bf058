#include "console/vt/renderer.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "display.h"

// The escape sequences every display sends are catalogued at the top of
// display.h.

namespace con {
namespace vt {
namespace {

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
        fed_background_(style.pc_screen && style.bce ? 0 : -1),
        pc_defaults_as_terminal_(!style.pc_screen),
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
    written_ = {std::min(cursor.row, bottom_), cursor.wrap_pending() ? screen_columns : cursor.column - 1};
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
  // screen's own first (the terminal's, or the PC's black on a PC screen
  // where line feeds fill with the pen's), so the lines fed in show nothing
  // of ours.
  void apply_scrolls(const ScreenModel& model, std::string& out) {
    const std::uint64_t pending = model.scroll_count() - scrolls_shown_;
    scrolls_shown_ = model.scroll_count();
    if (pending == 0) return;
    const int lines = static_cast<int>(std::min<std::uint64_t>(pending, 1000));
    move_to(bottom_, at_row_ == bottom_ && at_column_ > 0 ? at_column_ : 1, out);
    if (!pen_ || pen_->background != fed_background_)
      set_pen(pen_ ? Pen{pen_->foreground, fed_background_, pen_->blink} : Pen{-1, fed_background_, false}, out);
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
  int fed_background_;  // the pen's for a line feed: -1 the terminal's own
  bool pc_defaults_as_terminal_;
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
  return vt::make_full_screen(mode, style);
}
}  // namespace

Renderer::Renderer(DisplayMode mode, RenderStyle style)
    : style_(style), pc_defaults_as_terminal_(!style.pc_screen), display_(make_display(mode, style)) {}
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
                                                      : vt::full_screen_emergency_reset();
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
