#include "runbat/console_screen.h"

namespace runbat {

namespace {

constexpr int tab_width = 8;

// The code DOS reads for a key: the editing keys have theirs, the Left arrow
// none (an extended key).
std::uint8_t dos_code(const con::Key& key) {
  switch (key.kind) {
    case con::Key::Kind::enter: return 13;
    case con::Key::Kind::backspace: return 8;
    case con::Key::Kind::escape: return 27;
    case con::Key::Kind::left_arrow: return 0;
    case con::Key::Kind::character: break;
  }
  return key.code;
}

}  // namespace

void ConsoleScreen::present() { platform_.terminal().present(console_.screen(), console_.cursor()); }

// CR, LF, BS and TAB move the cursor; BEL is the terminal's bell; every other
// byte is a glyph.
void ConsoleScreen::write_byte(char c) {
  const con::Cursor at = console_.cursor();
  const int column = at.wrap_pending() ? con::screen_columns + 1 : at.column;
  switch (c) {
    case '\r': console_.move_cursor(std::nullopt, 1); return;
    case '\n':
      console_.end_line();
      if (column > 1 && column <= con::screen_columns) console_.move_cursor(std::nullopt, column);
      return;
    case '\b':
      if (column > 1) console_.move_cursor(std::nullopt, std::min(column, con::screen_columns + 1) - 1);
      return;
    case '\t': {
      const int stop = ((column - 1) / tab_width + 1) * tab_width + 1;
      console_.print_text(std::string(static_cast<size_t>(std::max(1, stop - column)), ' '));
      return;
    }
    case '\a': console_.play_music("L8O5A"); return;  // the PC's beep, near 880 Hz
    default: console_.print_text(std::string_view(&c, 1));
  }
}

void ConsoleScreen::write(std::string_view bytes) {
  for (char c : bytes) write_byte(c);
}

KeyRead ConsoleScreen::read_key(std::optional<con::Nanoseconds> deadline) {
  present();
  con::Terminal& terminal = platform_.terminal();
  bool timed_out = false;
  const std::optional<con::Key> key = deadline ? terminal.read_key_until(*deadline, timed_out) : terminal.read_key();
  if (timed_out) return KeyRead::of(KeyRead::Kind::timed_out);
  if (!key) return KeyRead::of(KeyRead::Kind::ended);
  return KeyRead::key(dos_code(*key));
}

void ConsoleScreen::before_program() {
  present();
  platform_.terminal().suspend_for_command();
}

void ConsoleScreen::after_program() { platform_.terminal().resume_after_command(); }

}  // namespace runbat
