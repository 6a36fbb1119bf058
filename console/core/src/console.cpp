#include "console/console.h"

#include <algorithm>
#include <string>

#include "file_table.h"
#include "music_queue.h"

namespace con {

namespace {

constexpr int zone_width = 14;
constexpr int last_zone_limit = 67;  // a zone jump reaching this column ends the line

// A line-oriented program writes at the terminal's cursor, which counts as the
// bottom row of what scrolls; a full-screen one starts at the top.
Cursor start_cursor(DisplayMode mode) {
  return mode.kind == DisplayMode::Kind::inline_lines ? Cursor{mode.bottom_row(), 1} : Cursor{1, 1};
}

bool in_range(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

Console::Console(Platform& platform, DisplayMode mode)
    : platform_(platform),
      mode_(mode),
      cursor_(start_cursor(mode)),
      queue_(std::make_unique<MusicQueue>()),
      files_(std::make_unique<FileTable>()) {}

Console::~Console() = default;

void Console::present() { platform_.terminal().present(model_, cursor_); }

// ---- Writing characters ------------------------------------------------------------

// Rows above the bottom one wrap onto the next row; the bottom one scrolls.
int Console::last_wrapping_row() const { return mode_.bottom_row() - 1; }

void Console::scroll_onto_bottom_row() {
  model_.scroll_up(mode_.bottom_row(), attribute_);
  cursor_ = Cursor{mode_.bottom_row(), 1};
}

void Console::write_char(std::uint8_t ch, bool last_of_write) {
  if (cursor_.wrap_pending()) scroll_onto_bottom_row();
  model_.at(cursor_.row, cursor_.column) = Cell{ch, attribute_};
  if (++cursor_.column <= screen_columns) return;
  if (cursor_.row <= last_wrapping_row()) {
    cursor_ = Cursor{cursor_.row + 1, 1};
  } else if (last_of_write) {
    cursor_.column = 0;  // wrap_pending: the scroll waits for what comes next
  } else {
    scroll_onto_bottom_row();
  }
}

void Console::write(std::string_view chars) {
  for (size_t i = 0; i < chars.size(); ++i) {
    write_char(static_cast<std::uint8_t>(chars[i]), i + 1 == chars.size());
  }
}

// ---- Printing ----------------------------------------------------------------------

void Console::end_line() {
  if (cursor_.wrap_pending()) scroll_onto_bottom_row();
  if (cursor_.row <= last_wrapping_row()) {
    cursor_ = Cursor{cursor_.row + 1, 1};
  } else {
    scroll_onto_bottom_row();
  }
}

void Console::print_text(std::string_view text) {
  const int n = static_cast<int>(text.size());
  if (n == 0) return;
  // A wrap_pending cursor counts as column 0, so a text of up to 80 then fits.
  if (n <= screen_columns && cursor_.column + n - 1 > screen_columns) end_line();
  write(text);
}

void Console::print_number(double value, Place place) {
  const std::string text = number_text(value);
  if (text.empty()) throw FatalError{error::overflow, place};
  print_text(text);
}

void Console::next_print_zone() {
  // From wrap_pending the cursor is past the last column: the line ends.
  const int c = cursor_.wrap_pending() ? screen_columns + 1 : cursor_.column;
  const int s = zone_width - (c - 1) % zone_width;
  if (c + s >= last_zone_limit) {
    end_line();
    return;
  }
  write(std::string(static_cast<size_t>(s), ' '));
}

// ---- DOS's console output ------------------------------------------------------------

DosOutputEffects Console::write_dos_output(std::string_view bytes) {
  const TextScreen screen{model_, cursor_, attribute_, mode_.bottom_row()};
  return ansi_.write(bytes, screen, [this] {
    present();
    beep();
  });
}

void Console::start_over_at(Cursor cursor) {
  model_.fill(Cell{});
  cursor_ = cursor;
}

void Console::recolour_screen(std::uint8_t attribute, int first_row) {
  for (int row = std::max(first_row, 1); row <= screen_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column) model_.at(row, column).attr = attribute;
  }
  attribute_ = attribute;
  ansi_.follow_attribute(attribute);
}

// ---- Screen state --------------------------------------------------------------------

void Console::clear_screen() {
  model_.fill(Cell{' ', attribute_});
  cursor_ = Cursor{1, 1};
}

void Console::move_cursor(std::optional<int> row, std::optional<int> column, Place place) {
  if (row && !in_range(*row, 1, screen_rows)) throw FatalError{error::illegal_function_call, place};
  if (column && !in_range(*column, 1, screen_columns)) throw FatalError{error::illegal_function_call, place};
  // Any move ends wrap_pending; the pending cursor stood just past column 80.
  const int kept_column = cursor_.wrap_pending() ? screen_columns : cursor_.column;
  cursor_ = Cursor{row.value_or(cursor_.row), column.value_or(kept_column)};
}

void Console::set_colour(std::optional<int> foreground, std::optional<int> background, std::optional<int> border,
                         Place place) {
  constexpr std::uint8_t background_bits = 0x70;
  constexpr std::uint8_t blink_bit = 0x80;
  if (foreground) {
    if (!in_range(*foreground, 0, 31)) throw FatalError{error::illegal_function_call, place};
    attribute_ = static_cast<std::uint8_t>((attribute_ & background_bits) | (*foreground & 15) |
                                           (*foreground >= 16 ? blink_bit : 0));
  }
  if (background) {
    if (!in_range(*background, 0, 15)) throw FatalError{error::illegal_function_call, place};
    attribute_ = static_cast<std::uint8_t>((attribute_ & ~background_bits) | ((*background & 7) << 4));
  }
  if (border) {
    if (!in_range(*border, 0, 15)) throw FatalError{error::illegal_function_call, place};
    model_.border_colour = static_cast<std::uint8_t>(*border);
  }
}

// ---- Ending ----------------------------------------------------------------------------

void Console::end_program() { throw ProgramEnded{}; }

void Console::show_fatal_report(const FatalError& error) {
  // Background music plays out before the report appears.
  wait_for_music_to_end();
  attribute_ = default_attribute;
  end_line();
  std::string report = "Error " + std::to_string(error.number);
  if (error.place.line > 0) report += " at pgm-ctr: " + std::to_string(error.place.line);
  write(report);
}

void Console::finish() {
  wait_for_music_to_end();
  stop_music();
  present();
}

int run_episode(Console& console, const std::function<void(Console&)>& episode) {
  try {
    episode(console);
  } catch (const ProgramEnded&) {
  } catch (const FatalError& error) {
    console.show_fatal_report(error);
  } catch (const InputEnded&) {
    // Ends at once: no music waited for, no hand-off.
    console.present();
    return 1;
  }
  console.finish();
  return 0;
}

}  // namespace con
