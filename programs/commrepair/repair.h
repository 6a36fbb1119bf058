#pragma once
// The repair episode's steps over its one state record, kept apart from the
// loop so tests can drive a single step from a chosen state.

#include "console/console.h"

namespace commrepair {

using con::int16;

// Each chip holds what it adds to its board's reading, not a flag.
struct RepairState {
  int16 small_tachyon_chip = 0;       // 0 out, 1 fitted
  int16 medium_tachyon_chip = 0;      // 0 out, 2 fitted
  int16 large_tachyon_chip = 0;       // 0 out, 4 fitted
  int16 square_photon_chip = 1;       // 1 out, 4 fitted
  int16 pentangular_photon_chip = 1;  // 1 out, 5 fitted
  int16 hexagonal_photon_chip = 1;    // 1 out, 6 fitted
  int16 nonary_subspace_chip = 0;     // 0 out, 1 fitted, -1 fitted inverted
  int16 tertiary_subspace_chip = 0;   // same coding
  int16 primary_subspace_chip = 0;    // same coding
  int16 subspace_offset = 0;          // 2..13, drawn at start
  int16 tachyon_transition = 0;
  int16 photon_polarisation = 0;
  int16 subspatial_instability = 0;
  int16 current_menu = 0;  // 0 main, 1 tachyon, 2 photon, 3 subspace
  float menu_choice = 0;
};

inline constexpr int16 main_menu = 0;
inline constexpr int16 tachyon_menu = 1;
inline constexpr int16 photon_menu = 2;
inline constexpr int16 subspace_menu = 3;

inline constexpr float fixed_shortcut_code = 47;
inline constexpr float explosion_shortcut_code = 58;

// What the loop does next; the endings never hand back a step.
enum class Step {
  draw_repair_screen,
  read_choice,
  check_hidden_choices,
  show_progress_dots,
  apply_menu_choice,
  update_readings,
  power_up_test,
  fixed_ending,
  explosion_ending,
};

void start_repair(con::Console& console, RepairState& state);
void update_readings(RepairState& state);
void draw_repair_screen(con::Console& console, const RepairState& state);
void read_choice(con::Console& console, RepairState& state);
Step check_hidden_choices(const RepairState& state);
void show_progress_dots(con::Console& console);
Step apply_menu_choice(RepairState& state);
Step power_up_test(con::Console& console, const RepairState& state);
[[noreturn]] void fixed_ending(con::Console& console);
[[noreturn]] void explosion_ending(con::Console& console);
// One step of the loop; returns the step that follows.
Step run_step(con::Console& console, RepairState& state, Step step);

}  // namespace commrepair
