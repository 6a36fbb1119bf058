// The Console's keyboard line input, waits, random numbers and shell command.
#include <string>

#include "console/console.h"

namespace con {

namespace {

constexpr float longest_wait_seconds = 86400.0f;

}  // namespace

// ---- Line input ----------------------------------------------------------------------

// Steps back over the last typed character and blanks it; the cursor ends on
// the blanked cell. Row 1, column 1 is never stepped back from.
void Console::step_back() {
  if (cursor_.wrap_pending()) scroll_onto_bottom_row();
  if (cursor_.column > 1) {
    --cursor_.column;
  } else if (cursor_.row > 1) {
    cursor_ = Cursor{cursor_.row - 1, screen_columns};
  }
  model_.at(cursor_.row, cursor_.column) = Cell{' ', attribute_};
}

std::string Console::read_typed_line() {
  write("?");
  write(" ");
  std::string typed;
  // Shown again only after a key changed something: keys ignored past the
  // limit, or erasing an empty line, cost no frame.
  bool changed = true;
  for (;;) {
    if (changed) present();
    const std::optional<Key> key = platform_.terminal().read_key();
    if (!key) throw InputEnded{};
    if (key->kind == Key::Kind::enter) break;
    changed = edit_typed_line(typed, *key);
  }
  end_line();
  return typed;
}

// Applies one key to the line being typed and to the screen; false when the
// key changed nothing.
bool Console::edit_typed_line(std::string& typed, Key key) {
  switch (key.kind) {
    case Key::Kind::enter:
    case Key::Kind::interrupt:  // only a terminal the episodes never use records Ctrl-C
      return false;
    case Key::Kind::backspace:
    case Key::Kind::left_arrow:
      if (typed.empty()) return false;
      typed.pop_back();
      step_back();
      return true;
    case Key::Kind::escape:
      if (typed.empty()) return false;
      for (; !typed.empty(); typed.pop_back()) step_back();
      return true;
    case Key::Kind::character: break;
  }
  if (typed.size() >= max_line_length) return false;
  // Keys without a character code carry code 0 and show as a blank.
  const char ch = static_cast<char>(key.code);
  typed += ch;
  write(std::string_view(&ch, 1));
  return true;
}

std::string Console::read_line() { return first_item(read_typed_line()); }

float Console::read_number() { return parse_number(read_typed_line()); }

// ---- Waits --------------------------------------------------------------------------

void Console::wait_seconds(float seconds, Place place) {
  if (!(seconds >= 0.0f && seconds <= longest_wait_seconds)) throw FatalError{error::illegal_function_call, place};
  const Ticks n = ticks_for_seconds(seconds);
  if (n.count() == 0) return;
  present();
  // N tick changes from now: the first comes after part of a tick.
  TickClock& clock = platform_.clock();
  const Nanoseconds deadline = tick_start(tick_index(clock.now()) + n.count());
  while (clock.now() < deadline) clock.sleep_until(deadline);
}

// ---- Random numbers ------------------------------------------------------------------

void Console::seed_random_from_clock() { random_.seed_from_ticks(platform_.clock().ticks_since_midnight()); }

double Console::random_fraction() { return random_.next_fraction(); }

// ---- Shell command -----------------------------------------------------------------------

void Console::run_shell_command(std::string_view command, Place place) { (void)run_command(command, place); }

EchoOutcome Console::run_command(std::string_view command, Place place) {
  const std::string_view command_line = command.substr(0, max_command_length);
  stop_music();
  present();
  Terminal& terminal = platform_.terminal();
  terminal.suspend_for_command();
  CommandResult result;
  try {
    result = platform_.interpreter().run(command_line);
  } catch (...) {
    terminal.resume_after_command();
    throw;
  }
  terminal.resume_after_command();
  // The interpreter's complaint is written like any text, so the model, the
  // terminal and the cursor agree on where the next output goes. It is shown
  // at the cursor before its line end moves the lines up: a line-oriented
  // terminal gets it where its cursor stands, not over the text left of it.
  if (!result.message.empty()) {
    print_text(result.message);
    present();
    end_line();
  }
  if (result.start_error != 0) throw FatalError{result.start_error, place};
  return result.echo;
}

}  // namespace con
