#pragma once
// The shoot-out between Pelm (the user, lower walkway) and Orun (the computer,
// upper walkway): one state record, the rule constants, and the steps of the
// duel. The flow between turns is a loop over a `Step` value, so any number of
// wrong answers never grows the stack; each step returns the step that follows.

#include <array>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/int16.h"

namespace shootout {

using con::int16;

// ---- Rule constants ---------------------------------------------------------------
// The same for both sides; fixed for the whole run.

inline constexpr int16 move_cost = 3;
inline constexpr int16 crouch_cost = 2;
inline constexpr int16 sniper_shot_cost = 11;
inline constexpr int16 quick_shot_cost = 7;
inline constexpr int16 double_shot_cost = 12;

inline constexpr int16 hit_threshold_open = 30;
inline constexpr int16 hit_threshold_light_cover = 35;
inline constexpr int16 hit_threshold_light_cover_ducked = 55;
inline constexpr int16 hit_threshold_pillar_side = 60;
inline constexpr int16 hit_threshold_cover = 65;
inline constexpr int16 hit_threshold_cover_ducked = 85;
inline constexpr int16 hit_threshold_same_pillar = 90;

// Base threshold of a shot between the two, by [player_position - 1][opponent_position - 1];
// whoever fires, the lookup is the same.
inline constexpr std::array<std::array<int16, 6>, 6> hit_threshold_table = [] {
  constexpr int16 o = hit_threshold_open, l = hit_threshold_light_cover, p = hit_threshold_pillar_side,
                  c = hit_threshold_cover, s = hit_threshold_same_pillar;
  return std::array<std::array<int16, 6>, 6>{{
      {s, p, o, l, l, c},
      {p, o, l, c, c, c},
      {o, l, c, c, c, l},
      {l, c, c, c, l, o},
      {c, c, c, l, o, p},
      {c, l, l, o, p, s},
  }};
}();

// The two inputs no menu shows.
inline constexpr std::string_view win_shortcut_code = "47";
inline constexpr std::string_view loss_shortcut_code = "58";

// ---- Duel state ---------------------------------------------------------------------
// Default values are the start values.

struct Duel {
  int16 player_position = 3;  // 1 (left end) .. 6 (right end)
  int16 player_health = 4;
  int16 opponent_position = 4;
  int16 opponent_health = 6;
  int16 opponent_ducked = 0;
  int16 player_ducked = 0;
  int16 taunt_stage = 0;  // 0 none yet, 1 after Pelm's first shot, 2 after Orun's reply
  int16 player_action_points = 0;
  int16 opponent_action_points = 0;
  int16 hit_threshold = 0;
  int16 quick_roll = 0;
  int16 second_roll = 0;
  int16 sniper_roll = 0;
  int16 opponent_action_roll = 0;
  std::string action_input;
};

// Where the flow goes next.
enum class Step {
  start_player_turn,
  player_cycle,
  resume_after_pause,
  resume_at_once,
  opponent_turn,
  opponent_step,
};

// ---- The whole run ------------------------------------------------------------------

// Colours, clearing, seeding and the start values of the duel state.
void start_up(con::Console& console, Duel& duel);
// Runs the duel from `next` until an outcome ends the program (ProgramEnded).
[[noreturn]] void run_duel(con::Console& console, Duel& duel, Step next);
// One step of the loop; returns the step that follows.
Step run_step(con::Console& console, Duel& duel, Step step);

// ---- Turn loop ------------------------------------------------------------------------

Step start_player_turn(con::Console& console, Duel& duel);
Step player_cycle(con::Console& console, Duel& duel);
Step resume_after_pause(con::Console& console);
Step resume_at_once(con::Console& console);

// ---- Player turn ------------------------------------------------------------------------

// Action-points line, menu, one typed line and the action it names.
Step player_action_step(con::Console& console, Duel& duel);

// ---- Opponent turn ----------------------------------------------------------------------

Step opponent_turn(con::Console& console, Duel& duel);
Step opponent_step(con::Console& console, Duel& duel);

// ---- Shared by both turns ----------------------------------------------------------------

int16 marker_column(int16 position);
void draw_duel_screen(con::Console& console, const Duel& duel, bool show_ducked_marks);
void compute_hit_threshold(Duel& duel, int16 target_ducked);
void draw_shot_rolls(con::Console& console, Duel& duel);
bool bullet_hits(const Duel& duel, int16 roll);
// Ends the program with an outcome when either health has run out.
void check_duel_over(con::Console& console, const Duel& duel);
[[noreturn]] void end_duel_lost(con::Console& console);
[[noreturn]] void end_duel_won(con::Console& console);

}  // namespace shootout
