#include "runbat/console_screen.h"

#include <algorithm>

namespace runbat {

namespace {

// The code DOS reads for a key: the editing keys have theirs, the Left arrow
// none (an extended key).
std::uint8_t dos_code(const con::Key& key) {
  switch (key.kind) {
    case con::Key::Kind::enter: return 13;
    case con::Key::Kind::backspace: return 8;
    case con::Key::Kind::escape: return 27;
    case con::Key::Kind::left_arrow: return 0;
    case con::Key::Kind::character:
    case con::Key::Kind::interrupt: break;
  }
  return key.code;
}

}  // namespace

void ConsoleScreen::present() {
  platform_.terminal().present(console_.screen(), console_.cursor());
  unsent_ = false;
  sent_at_ = platform_.clock().now();
  scrolls_sent_ = console_.screen().scroll_count();
}

void ConsoleScreen::present_if_due() {
  if (unsent_ && platform_.clock().now() - sent_at_ >= flush_interval) present();
}

bool ConsoleScreen::interrupted() {
  present_if_due();
  return platform_.terminal().take_interrupt();
}

// ---- Output ----

// In pieces of at most one line (or a row's width), so that a long text
// never scrolls lines off the screen between two presents unsent.
void ConsoleScreen::write(std::string_view bytes) {
  while (!bytes.empty()) {
    size_t n = std::min<size_t>(bytes.size(), con::screen_columns);
    if (const size_t line_end = bytes.substr(0, n).find('\n'); line_end != std::string_view::npos) n = line_end + 1;
    // An erase of the screen starts a piece of its own, so the text before
    // it can be sent first.
    if (const size_t erase = bytes.substr(0, n).find(erase_sequence); erase != std::string_view::npos) {
      if (erase > 0) n = erase;
      if (erase == 0) send_before_clearing();
    }
    write_piece(bytes.substr(0, n));
    bytes.remove_prefix(n);
    if (console_.screen().scroll_count() >= scrolls_sent_ + most_unsent_scrolls) present();
  }
  present_if_due();
}

void ConsoleScreen::write_piece(std::string_view bytes) {
  unsent_ = true;
  const con::DosOutputEffects effects = console_.write_dos_output(bytes);
  if (effects.screen_erased) take_whole_screen();
  if (effects.colour_set && !real_colours_) {
    // From now on grey and black are the batch's, not the terminal's theme.
    real_colours_ = true;
    platform_.terminal().set_pc_defaults_as_terminal_defaults(false);
  }
}

// At the terminal's cursor the rows above the runner's first line are the
// shell's, which the model does not hold: COLOR leaves them alone.
int ConsoleScreen::first_row_of_the_runner() const {
  if (whole_screen_) return 1;
  const con::ScreenModel& model = console_.screen();
  for (int row = 1; row < console_.cursor().row; ++row) {
    for (int column = 1; column <= con::screen_columns; ++column) {
      if (model.at(row, column) != con::Cell{}) return row;
    }
  }
  return console_.cursor().row;
}

// The runner started in the terminal's own colours (grey and black sent as
// its defaults): COLOR alone goes back to them.
void ConsoleScreen::set_colours(std::optional<std::uint8_t> attribute) {
  unsent_ = true;
  console_.recolour_screen(attribute.value_or(con::default_attribute), first_row_of_the_runner());
  real_colours_ = attribute.has_value();
  platform_.terminal().set_pc_defaults_as_terminal_defaults(!real_colours_);
}

// What was written since the last present goes out before it is wiped:
// into a pipe or a file, every line the batch wrote is kept.
void ConsoleScreen::send_before_clearing() {
  if (unsent_) present();
}

void ConsoleScreen::clear() {
  send_before_clearing();
  console_.clear_screen();
  take_whole_screen();
}

// The first clear ends writing at the terminal's cursor: from here on the
// terminal's top-left 80x25 is the screen, cleared and drawn whole. A clear
// after a program clears what the program drew, which the model never held.
void ConsoleScreen::take_whole_screen() {
  if (whole_screen_ && !program_drew_) return;
  whole_screen_ = true;
  program_drew_ = false;
  platform_.terminal().switch_display(whole_screen(), 1);
}

// ---- Keys ----

KeyRead ConsoleScreen::read_key(std::optional<con::Nanoseconds> deadline) {
  present();
  con::RunnerTerminal& terminal = platform_.terminal();
  bool timed_out = false;
  const std::optional<con::Key> key = deadline ? terminal.read_key_until(*deadline, timed_out) : terminal.read_key();
  if (timed_out) return KeyRead::of(KeyRead::Kind::timed_out);
  if (!key) return KeyRead::of(KeyRead::Kind::ended);
  if (key->kind == con::Key::Kind::interrupt) return KeyRead::of(KeyRead::Kind::interrupted);
  return KeyRead::key(dos_code(*key));
}

// ---- Programs ----

void ConsoleScreen::before_program() {
  present();
  platform_.terminal().suspend_for_command();
}

void ConsoleScreen::after_program() {
  // Nothing is drawn before the terminal has said where the program left
  // its cursor: taking the screen back moves the cursor.
  platform_.terminal().resume_after_program();
  go_on_where_the_program_left_the_cursor();
}

// The program drew what the model does not hold: the terminal says where
// its cursor is, and the runner goes on there, as DOS did. Without an answer
// it starts a fresh line.
void ConsoleScreen::go_on_where_the_program_left_the_cursor() {
  con::RunnerTerminal& terminal = platform_.terminal();
  const std::optional<con::Cursor> at = terminal.query_cursor_position();
  if (whole_screen_) {
    // What the program drew stays on the terminal as DOS left it, the model
    // blank under it; the runner's lines go over it from the cursor. Not
    // knowing the cursor, the fresh line is fed in at the bottom, so none of
    // the program's lines is written over.
    const con::Cursor cursor =
        at ? con::Cursor{std::clamp(at->row, 1, con::screen_rows), std::clamp(at->column, 1, con::screen_columns)}
           : con::Cursor{con::screen_rows, 1};
    console_.start_over_at(cursor);
    terminal.adopt_program_screen(console_.screen(), cursor);
    if (!at) console_.write_dos_output("\r\n");
    program_drew_ = true;
    return;
  }
  // At the terminal's cursor: nothing above it is the runner's any more.
  const int column = at ? std::clamp(at->column, 1, con::screen_columns) : 0;
  console_.start_over_at(con::Cursor{con::screen_rows, std::max(column, 1)});
  terminal.switch_display(lines(), column);
  if (!at) console_.write_dos_output("\r\n");
}

}  // namespace runbat
