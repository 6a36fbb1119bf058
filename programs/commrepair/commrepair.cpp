#include "commrepair/commrepair.h"

#include <cmath>
#include <string>
#include <vector>

#include "commrepair/repair.h"

namespace commrepair {
namespace {

constexpr int green = 2;
constexpr int light_grey = 7;
constexpr int light_cyan = 11;
constexpr int light_red = 12;
constexpr int black_background = 8;  // shown as black: backgrounds take 0-7
constexpr int light_blue_border = 9;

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
  console.set_colour(green, black_background, light_blue_border);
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
  state.subspatial_instability = con::sub(
      state.subspace_offset,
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

struct BoardTitle {
  int hyphens_before;
  const char* title;
  int hyphens_after;
};

BoardTitle board_title(int16 menu) {
  switch (menu) {
    case tachyon_menu: return {13, " TACHYON BOARD ", 13};
    case photon_menu: return {14, " PHOTON BOARD ", 13};
    default: return {13, " SUBSPACE BOARD ", 12};
  }
}

// The box stands in columns 15 to 57 of rows 7 to 15.
void draw_board_box(con::Console& console, int16 menu) {
  const std::string margin(14, ' ');
  const BoardTitle t = board_title(menu);
  print_line(console, margin + "/" + std::string(static_cast<size_t>(t.hyphens_before), '-') + t.title +
                          std::string(static_cast<size_t>(t.hyphens_after), '-') + "\\");
  const std::string side = margin + half_block + std::string(41, ' ') + half_block;
  for (int row = 8; row <= 14; ++row) print_line(console, side);
  print_line(console, margin + "\\" + std::string(41, '-') + "/");
}

struct ChipLabel {
  int row;
  int column;
  const char* text;
  bool shown;
};

std::vector<ChipLabel> chip_labels(const RepairState& s) {
  switch (s.current_menu) {
    case tachyon_menu:
      return {{9, 27, "SMALL TACHYON CHIP", s.small_tachyon_chip != 0},
              {11, 27, "MEDIUM TACHYON CHIP", s.medium_tachyon_chip != 0},
              {13, 27, "LARGE TACHYON CHIP", s.large_tachyon_chip != 0}};
    case photon_menu:
      return {{9, 27, "SQUARE PHOTON CHIP", s.square_photon_chip != 1},
              {11, 27, "PENTANGULAR PHOTON CHIP", s.pentangular_photon_chip != 1},
              {13, 27, "HEXAGONAL PHOTON CHIP", s.hexagonal_photon_chip != 1}};
    default:
      return {{9, 20, "NONARY SUBSPACE CHIP", s.nonary_subspace_chip == 1},
              {11, 20, "TERTIARY SUBSPACE CHIP", s.tertiary_subspace_chip == 1},
              {13, 20, "PRIMARY SUBSPACE CHIP", s.primary_subspace_chip == 1},
              {9, 20, "INVERTED NONARY SUBSPACE CHIP", s.nonary_subspace_chip == -1},
              {11, 20, "INVERTED TERTIARY SUBSPACE CHIP", s.tertiary_subspace_chip == -1},
              {13, 20, "INVERTED PRIMARY SUBSPACE CHIP", s.primary_subspace_chip == -1}};
  }
}

void draw_open_board(con::Console& console, const RepairState& state) {
  console.set_colour(light_grey);
  console.move_cursor(7, 1);
  draw_board_box(console, state.current_menu);
  console.set_colour(light_cyan);
  for (const ChipLabel& label : chip_labels(state)) {
    if (!label.shown) continue;
    console.move_cursor(label.row, label.column);
    print_line(console, label.text);
  }
}

// One add-or-remove line of the tachyon and photon menus.
std::string fit_line(char number, const char* chip, bool fitted) {
  return std::string(1, number) + (fitted ? ") REMOVE THE " : ") ADD A ") + chip + " CHIP.";
}

// The two lines of one subspace chip: fit or remove, then invert or restore.
void add_subspace_lines(std::vector<std::string>& lines, char number, const char* name, int16 chip) {
  lines.push_back(std::string(1, number) + (chip == 0 ? ") ADD A " : ") REMOVE THE ") + name + " SUBSPACE CHIP.");
  const std::string second = std::string(1, static_cast<char>(number + 1)) + ")";
  if (chip == 0) {
    lines.push_back(second);
  } else if (chip == 1) {
    lines.push_back(second + " INVERT " + name + " CHIP.");
  } else {
    lines.push_back(second + " RESTORE " + name + " CHIP");
  }
}

std::vector<std::string> menu_lines(const RepairState& s) {
  switch (s.current_menu) {
    case main_menu:
      return {"1) FIX TACHYON BOARD.", "2) FIX PHOTON BOARD.", "3) FIX SUBSPACE BOARD.", "4) POWER UP COMMUNICATOR."};
    case tachyon_menu:
      return {"0) RETURN TO MAIN MENU.", fit_line('1', "SMALL TACHYON", s.small_tachyon_chip != 0),
              fit_line('2', "MEDIUM TACHYON", s.medium_tachyon_chip != 0),
              fit_line('3', "LARGE TACHYON", s.large_tachyon_chip != 0)};
    case photon_menu:
      return {"0) RETURN TO MAIN MENU.", fit_line('1', "SQUARE PHOTON", s.square_photon_chip != 1),
              fit_line('2', "PENTANGULAR PHOTON", s.pentangular_photon_chip != 1),
              fit_line('3', "HEXAGONAL PHOTON", s.hexagonal_photon_chip != 1)};
    default: {
      std::vector<std::string> lines{"0) RETURN TO MAIN MENU."};
      add_subspace_lines(lines, '1', "NONARY", s.nonary_subspace_chip);
      add_subspace_lines(lines, '3', "TERTIARY", s.tertiary_subspace_chip);
      add_subspace_lines(lines, '5', "PRIMARY", s.primary_subspace_chip);
      return lines;
    }
  }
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

int16 toggle(int16 chip, int16 out, int16 fitted) { return chip == out ? fitted : out; }

int16 fit_or_remove_subspace(int16 chip) { return chip == 0 ? int16{1} : int16{0}; }

// Fitted and inverted swap; a chip that is out stays out.
int16 invert_or_restore_subspace(int16 chip) { return chip == 0 ? chip : con::neg(chip); }

Step apply_main_menu_choice(RepairState& s) {
  if (chose(s, 1)) s.current_menu = tachyon_menu;
  if (chose(s, 2)) s.current_menu = photon_menu;
  if (chose(s, 3)) s.current_menu = subspace_menu;
  if (chose(s, 4)) return Step::power_up_test;
  return Step::update_readings;
}

void apply_tachyon_choice(RepairState& s) {
  if (chose(s, 1)) s.small_tachyon_chip = toggle(s.small_tachyon_chip, 0, 1);
  if (chose(s, 2)) s.medium_tachyon_chip = toggle(s.medium_tachyon_chip, 0, 2);
  if (chose(s, 3)) s.large_tachyon_chip = toggle(s.large_tachyon_chip, 0, 4);
}

void apply_photon_choice(RepairState& s) {
  if (chose(s, 1)) s.square_photon_chip = toggle(s.square_photon_chip, 1, 4);
  if (chose(s, 2)) s.pentangular_photon_chip = toggle(s.pentangular_photon_chip, 1, 5);
  if (chose(s, 3)) s.hexagonal_photon_chip = toggle(s.hexagonal_photon_chip, 1, 6);
}

void apply_subspace_choice(RepairState& s) {
  if (chose(s, 1)) s.nonary_subspace_chip = fit_or_remove_subspace(s.nonary_subspace_chip);
  if (chose(s, 2)) s.nonary_subspace_chip = invert_or_restore_subspace(s.nonary_subspace_chip);
  if (chose(s, 3)) s.tertiary_subspace_chip = fit_or_remove_subspace(s.tertiary_subspace_chip);
  if (chose(s, 4)) s.tertiary_subspace_chip = invert_or_restore_subspace(s.tertiary_subspace_chip);
  if (chose(s, 5)) s.primary_subspace_chip = fit_or_remove_subspace(s.primary_subspace_chip);
  if (chose(s, 6)) s.primary_subspace_chip = invert_or_restore_subspace(s.primary_subspace_chip);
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
    case tachyon_menu: apply_tachyon_choice(state); break;
    case photon_menu: apply_photon_choice(state); break;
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

void run_commrepair(con::Console& console) {
  RepairState state;
  start_repair(console, state);
  Step next = Step::draw_repair_screen;
  for (;;) {
    switch (next) {
      case Step::draw_repair_screen:
        draw_repair_screen(console, state);
        next = Step::read_choice;
        break;
      case Step::read_choice:
        read_choice(console, state);
        next = Step::check_hidden_choices;
        break;
      case Step::check_hidden_choices: next = check_hidden_choices(state); break;
      case Step::show_progress_dots:
        show_progress_dots(console);
        next = Step::apply_menu_choice;
        break;
      case Step::apply_menu_choice: next = apply_menu_choice(state); break;
      case Step::update_readings:
        update_readings(state);
        next = Step::draw_repair_screen;
        break;
      case Step::power_up_test: next = power_up_test(console, state); break;
      case Step::fixed_ending: fixed_ending(console);
      case Step::explosion_ending: explosion_ending(console);
    }
  }
}

}  // namespace commrepair
