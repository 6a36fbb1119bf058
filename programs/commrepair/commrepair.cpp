#include "commrepair/commrepair.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "commrepair/repair.h"
#include "console/colours.h"

namespace commrepair {
namespace {

using namespace con::colour;
constexpr int black_background = dark_grey;  // shown as black: backgrounds take 0-7

constexpr char half_block = '\xDD';  // code page 437 left half block

void print_line(con::Console& console, const std::string& text) {
  console.print_text(text);
  console.end_line();
}

// An empty row: end_line on an empty text.
void empty_row(con::Console& console) { console.end_line(); }

}  // namespace

// ---- Start-up ----------------------------------------------------------------

void start_repair(con::Console& console, RepairState& state) {
  console.set_colour(green, black_background, light_blue);
  console.seed_random_from_clock();
  // The program's only random draw: 2 to 13, each equally likely.
  state.subspace_offset = con::add(2, static_cast<int>(std::floor(12 * console.random_fraction())));
  state.square_photon_chip = 1;
  state.pentangular_photon_chip = 1;
  state.hexagonal_photon_chip = 1;
  console.clear_screen();
  print_line(console, "There sure are lots of parts here...");
  console.wait_seconds(2);
  update_readings(state);
}

// ---- Readings ------------------------------------------------------------------

void update_readings(RepairState& state) {
  state.tachyon_transition =
      con::add(con::add(state.medium_tachyon_chip, state.small_tachyon_chip), state.large_tachyon_chip);
  state.photon_polarisation = con::mul(
      con::mul(con::mul(state.pentangular_photon_chip, state.square_photon_chip), state.hexagonal_photon_chip), 5);
  state.subspatial_instability =
      con::sub(state.subspace_offset,
               con::add(con::add(con::mul(3, state.tertiary_subspace_chip), con::mul(9, state.nonary_subspace_chip)),
                        state.primary_subspace_chip));
}

// ---- Screen ----------------------------------------------------------------------

namespace {

void draw_readings(con::Console& console, const RepairState& state) {
  console.set_colour(light_red);
  console.move_cursor(3, 20);
  console.print_text("Current Tachyon Transition is");
  console.print_number(state.tachyon_transition);
  console.end_line();
  console.move_cursor(4, 20);
  console.print_text("Current Photon Polarisation is");
  console.print_number(state.photon_polarisation);
  console.print_text("%");
  console.end_line();
  console.move_cursor(5, 20);
  if (state.subspatial_instability < 0) {
    // Overcompensation is shown by its size, never with a minus sign.
    console.print_text("Subspace Stabiliser is currently overcompensating by");
    console.print_number(con::neg(state.subspatial_instability));
  } else {
    console.print_text("Current Subspatial Instability is");
    console.print_number(state.subspatial_instability);
  }
  console.end_line();
}

// ---- The boards and their chips -------------------------------------------------------
// Every fact of a chip in one place: its name, the state member that holds
// it, and what it adds to its board's reading while out and while fitted (a
// subspace chip fitted inverted adds the negative).

struct Chip {
  const char* name;  // the word before the board's name: SMALL TACHYON CHIP
  int16 RepairState::*slot;
  int16 out;
  int16 fitted;
};

struct Board {
  const char* name;
  int hyphens_before;  // the title's place in the top of the box
  int hyphens_after;
  int label_column;  // the chip labels stand in rows 9, 11 and 13
  std::array<Chip, 3> chips;
};

constexpr Board tachyon_board{"TACHYON",
                              13,
                              13,
                              27,
                              {{{"SMALL", &RepairState::small_tachyon_chip, 0, 1},
                                {"MEDIUM", &RepairState::medium_tachyon_chip, 0, 2},
                                {"LARGE", &RepairState::large_tachyon_chip, 0, 4}}}};
constexpr Board photon_board{"PHOTON",
                             14,
                             13,
                             27,
                             {{{"SQUARE", &RepairState::square_photon_chip, 1, 4},
                               {"PENTANGULAR", &RepairState::pentangular_photon_chip, 1, 5},
                               {"HEXAGONAL", &RepairState::hexagonal_photon_chip, 1, 6}}}};
constexpr Board subspace_board{"SUBSPACE",
                               13,
                               12,
                               20,
                               {{{"NONARY", &RepairState::nonary_subspace_chip, 0, 1},
                                 {"TERTIARY", &RepairState::tertiary_subspace_chip, 0, 1},
                                 {"PRIMARY", &RepairState::primary_subspace_chip, 0, 1}}}};

const Board& open_board(int16 menu) {
  switch (menu) {
    case tachyon_menu: return tachyon_board;
    case photon_menu: return photon_board;
    default: return subspace_board;
  }
}

int16 chip_value(const RepairState& state, const Chip& chip) { return state.*(chip.slot); }
bool fitted(const RepairState& state, const Chip& chip) { return chip_value(state, chip) != chip.out; }
bool inverted(const RepairState& state, const Chip& chip) { return chip_value(state, chip) == con::neg(chip.fitted); }

std::string chip_name(const Board& board, const Chip& chip) {
  return std::string(chip.name) + " " + board.name + " CHIP";
}

// The box stands in columns 15 to 57 of rows 7 to 15.
void draw_board_box(con::Console& console, const Board& board) {
  const std::string margin(14, ' ');
  print_line(console, margin + "/" + std::string(static_cast<size_t>(board.hyphens_before), '-') + " " + board.name +
                          " BOARD " + std::string(static_cast<size_t>(board.hyphens_after), '-') + "\\");
  const std::string side = margin + half_block + std::string(41, ' ') + half_block;
  for (int row = 8; row <= 14; ++row) print_line(console, side);
  print_line(console, margin + "\\" + std::string(41, '-') + "/");
}

void draw_open_board(con::Console& console, const RepairState& state) {
  console.set_colour(light_grey);
  console.move_cursor(7, 1);
  const Board& board = open_board(state.current_menu);
  draw_board_box(console, board);
  console.set_colour(light_cyan);
  int row = 9;
  for (const Chip& chip : board.chips) {
    if (fitted(state, chip)) {
      console.move_cursor(row, board.label_column);
      print_line(console, (inverted(state, chip) ? "INVERTED " : "") + chip_name(board, chip));
    }
    row += 2;
  }
}

// The add-or-remove line of a chip.
std::string fit_line(int number, const Board& board, const Chip& chip, bool is_fitted) {
  return std::to_string(number) + (is_fitted ? ") REMOVE THE " : ") ADD A ") + chip_name(board, chip) + ".";
}

// A subspace chip's second line: invert or restore it once it is in.
std::string invert_line(int number, const RepairState& state, const Chip& chip) {
  std::string start = std::to_string(number) + ")";
  if (!fitted(state, chip)) return start;
  if (inverted(state, chip)) return start + " RESTORE " + chip.name + " CHIP";
  return start + " INVERT " + chip.name + " CHIP.";
}

std::vector<std::string> menu_lines(const RepairState& s) {
  if (s.current_menu == main_menu) {
    return {"1) FIX TACHYON BOARD.", "2) FIX PHOTON BOARD.", "3) FIX SUBSPACE BOARD.", "4) POWER UP COMMUNICATOR."};
  }
  const Board& board = open_board(s.current_menu);
  std::vector<std::string> lines{"0) RETURN TO MAIN MENU."};
  int number = 1;
  for (const Chip& chip : board.chips) {
    lines.push_back(fit_line(number++, board, chip, fitted(s, chip)));
    if (&board == &subspace_board) lines.push_back(invert_line(number++, s, chip));
  }
  return lines;
}

}  // namespace

void draw_repair_screen(con::Console& console, const RepairState& state) {
  console.clear_screen();
  draw_readings(console, state);
  if (state.current_menu != main_menu) draw_open_board(console, state);
  console.set_colour(green);
  console.move_cursor(17, 1);
  for (const std::string& line : menu_lines(state)) print_line(console, line);
}

// ---- Choices ------------------------------------------------------------------------

void read_choice(con::Console& console, RepairState& state) { state.menu_choice = console.read_number(); }

// The two choices no menu shows end the run at once, under every menu.
Step check_hidden_choices(const RepairState& state) {
  if (state.menu_choice == fixed_shortcut_code) return Step::fixed_ending;
  if (state.menu_choice == explosion_shortcut_code) return Step::explosion_ending;
  return Step::show_progress_dots;
}

void show_progress_dots(con::Console& console) {
  console.set_colour(light_grey);
  console.move_cursor(25, 1);
  // 80 dots fill row 25 exactly; row 25 never scrolls, and no end_line follows.
  for (int dots : {14, 13, 13, 14, 13, 13}) {
    console.print_text(std::string(static_cast<size_t>(dots), '.'));
    console.wait_seconds(0.3f);
  }
}

namespace {

// The menus compare the typed real for exact equality with whole numbers.
bool chose(const RepairState& state, int option) { return state.menu_choice == static_cast<float>(option); }

Step apply_main_menu_choice(RepairState& s) {
  if (chose(s, 1)) s.current_menu = tachyon_menu;
  if (chose(s, 2)) s.current_menu = photon_menu;
  if (chose(s, 3)) s.current_menu = subspace_menu;
  if (chose(s, 4)) return Step::power_up_test;
  return Step::update_readings;
}

// Tachyon and photon: option n fits chip n, or takes it out again.
void apply_fit_choice(RepairState& s, const Board& board) {
  for (size_t i = 0; i < board.chips.size(); ++i) {
    const Chip& chip = board.chips[i];
    if (chose(s, static_cast<int>(i) + 1)) s.*(chip.slot) = fitted(s, chip) ? chip.out : chip.fitted;
  }
}

// Subspace: option 2n-1 fits chip n or takes it out; 2n swaps fitted and
// inverted, and a chip that is out stays out.
void apply_subspace_choice(RepairState& s) {
  for (size_t i = 0; i < subspace_board.chips.size(); ++i) {
    const Chip& chip = subspace_board.chips[i];
    int16& value = s.*(chip.slot);
    if (chose(s, 2 * static_cast<int>(i) + 1)) value = value == chip.out ? chip.fitted : chip.out;
    if (chose(s, 2 * static_cast<int>(i) + 2)) value = con::neg(value);
  }
}

}  // namespace

// The menu that was open when the line was typed decides; a number that names
// no option does nothing.
Step apply_menu_choice(RepairState& state) {
  if (state.current_menu == main_menu) return apply_main_menu_choice(state);
  if (chose(state, 0)) {
    state.current_menu = main_menu;
    return Step::update_readings;
  }
  switch (state.current_menu) {
    case tachyon_menu: apply_fit_choice(state, tachyon_board); break;
    case photon_menu: apply_fit_choice(state, photon_board); break;
    default: apply_subspace_choice(state); break;
  }
  return Step::update_readings;
}

// ---- Power-up test and endings --------------------------------------------------------

namespace {

// A board's line, a second's pause, its verdict on the same row, a second's
// pause and an empty row.
void report_board(con::Console& console, const char* line, bool working, const char* good, const char* bad) {
  console.print_text(line);
  console.wait_seconds(1);
  print_line(console, working ? good : bad);
  console.wait_seconds(1);
  empty_row(console);
}

}  // namespace

// The text stays light grey, as the progress dots left it.
Step power_up_test(con::Console& console, const RepairState& state) {
  console.clear_screen();
  print_line(console, "You power it up...");
  console.wait_seconds(1);
  empty_row(console);
  const bool tachyon_working = state.tachyon_transition == 5;
  const bool photon_working = state.photon_polarisation == 100;
  const bool subspace_working = state.subspatial_instability == 0;
  report_board(console, "The Tachyon Transistor...", tachyon_working, "Is working smoothly!", "Is sparking viciously!");
  report_board(console, "The Photon Polariser...", photon_working, "Is working sweetly!", "Is smoking nastily!");
  report_board(console, "The Subspace Stabiliser...", subspace_working, "Is working beautifully!",
               "Is humming noisily!");
  return tachyon_working && photon_working && subspace_working ? Step::fixed_ending : Step::explosion_ending;
}

void fixed_ending(con::Console& console) {
  print_line(console, "Your communicator is fixed!");
  console.run_shell_command("echo set COMMUNICATOR=A > TEMP.BAT");
  console.end_program();
}

void explosion_ending(con::Console& console) {
  print_line(console, "The new circuit boards explode!");
  console.wait_seconds(1);
  empty_row(console);
  print_line(console, "You're glad Moggin isn't here.");
  // Overwrites an earlier run's success line, so it cannot survive a failure.
  console.run_shell_command("echo. > TEMP.BAT");
  console.end_program();
}

// ---- The loop ---------------------------------------------------------------------------

Step run_step(con::Console& console, RepairState& state, Step step) {
  switch (step) {
    case Step::draw_repair_screen: draw_repair_screen(console, state); return Step::read_choice;
    case Step::read_choice: read_choice(console, state); return Step::check_hidden_choices;
    case Step::check_hidden_choices: return check_hidden_choices(state);
    case Step::show_progress_dots: show_progress_dots(console); return Step::apply_menu_choice;
    case Step::apply_menu_choice: return apply_menu_choice(state);
    case Step::update_readings: update_readings(state); return Step::draw_repair_screen;
    case Step::power_up_test: return power_up_test(console, state);
    case Step::fixed_ending: fixed_ending(console);
    case Step::explosion_ending: explosion_ending(console);
  }
  return Step::draw_repair_screen;  // not reached: every step is listed above
}

void run_commrepair(con::Console& console) {
  RepairState state;
  start_repair(console, state);
  Step next = Step::draw_repair_screen;
  for (;;) next = run_step(console, state, next);
}

}  // namespace commrepair
