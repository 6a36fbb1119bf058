#include "shootout/duel.h"

#include <cmath>
#include <string_view>

#include "console/colours.h"

namespace shootout {

using con::add;
using con::sub;

using namespace con::colour;

namespace {

// k x random_fraction, rounded down: 0 .. k-1 with equal chances.
int16 random_below(con::Console& console, int16 k) { return con::to_int16(std::floor(k * console.random_fraction())); }

// A side's stock of points for one turn: 8 .. 17.
int16 draw_action_points(con::Console& console) { return add(8, random_below(console, 10)); }

// One element of a screen: placed, printed, line ended.
void print_at(con::Console& console, int row, int column, std::string_view text) {
  console.move_cursor(row, column);
  console.print_text(text);
  console.end_line();
}

}  // namespace

// ---- The whole run ----------------------------------------------------------------------

void start_up(con::Console& console, Duel& duel) {
  console.set_colour(green, dark_grey, light_blue);  // dark grey shows as black: backgrounds take 0-7
  console.clear_screen();
  console.seed_random_from_clock();
  duel = Duel{};
}

void run_duel(con::Console& console, Duel& duel, Step next) {
  for (;;) next = run_step(console, duel, next);
}

Step run_step(con::Console& console, Duel& duel, Step step) {
  switch (step) {
    case Step::start_player_turn: return start_player_turn(console, duel);
    case Step::player_cycle: return player_cycle(console, duel);
    case Step::resume_after_pause: return resume_after_pause(console);
    case Step::resume_at_once: return resume_at_once(console);
    case Step::opponent_turn: return opponent_turn(console, duel);
    case Step::opponent_step: return opponent_step(console, duel);
  }
  return Step::player_cycle;  // not reached: every step is listed above
}

// ---- Turn loop ----------------------------------------------------------------------------

Step start_player_turn(con::Console& console, Duel& duel) {
  duel.player_action_points = draw_action_points(console);
  return Step::player_cycle;
}

Step player_cycle(con::Console& console, Duel& duel) {
  check_duel_over(console, duel);
  draw_duel_screen(console, duel, true);
  return player_action_step(console, duel);
}

Step resume_after_pause(con::Console& console) {
  console.wait_seconds(3);
  console.clear_screen();
  return Step::player_cycle;
}

Step resume_at_once(con::Console& console) {
  console.clear_screen();
  return Step::player_cycle;
}

// ---- Arena screen --------------------------------------------------------------------------

namespace {

constexpr std::array<std::string_view, 7> arena_lines = {
    "/--------------------------------------\\",
    "\xDD                                      \xDD",
    "\xDD/------\\    /------------\\    /------\\\xDD",
    "\xDD\xDD      \xDD    \xDD            \xDD    \xDD      \xDD\xDD",
    "\xDD\\------/    \\------------/    \\------/\xDD",
    "\xDD                                      \xDD",
    "\\-----------------DOOR-----------------/",
};

// Health texts by level; the leading blanks centre them over the arena.
std::string_view opponent_health_text(int16 health) {
  switch (health) {
    case 6: return "      Orun is Excellent";
    case 5: return "       Orun is Strong";
    case 4: return "       Orun is Healthy";
    case 3: return "        Orun is Poor";
    case 2: return "       Orun is Wounded";
    case 1: return "       Orun is Critical";
    default: return "";
  }
}

std::string_view player_health_text(int16 health) {
  switch (health) {
    case 4: return "   Pelm's jersey is ruffled";
    case 3: return "Pelm's jersey is slightly torn";
    case 2: return "  Pelm's jersey is in tatters";
    case 1: return "       Pelm is topless!";
    default: return "";
  }
}

// A level with no text prints nothing at all.
void print_health_text(con::Console& console, int row, std::string_view text) {
  if (!text.empty()) print_at(console, row, 15, text);
}

}  // namespace

int16 marker_column(int16 position) { return add(6, con::mul(6, position)); }

void draw_duel_screen(con::Console& console, const Duel& duel, bool show_ducked_marks) {
  console.set_colour(dark_grey);
  for (int i = 0; i < 7; ++i) print_at(console, 2 + i, 10, arena_lines[static_cast<size_t>(i)]);
  console.set_colour(light_grey);
  print_at(console, 5, 12, "PILLAR");
  print_at(console, 5, 24, "QUELMS TABLE");
  print_at(console, 5, 42, "PILLAR");
  console.set_colour(blinking + light_red);
  print_at(console, 3, marker_column(duel.opponent_position), "-ORUN-");
  console.set_colour(light_red);
  print_health_text(console, 1, opponent_health_text(duel.opponent_health));
  // On the user's screen each mark's colour is set even when its fighter
  // stands, so the screen always ends in brown there.
  if (show_ducked_marks) {
    console.set_colour(red);
    if (duel.opponent_ducked == 1) print_at(console, 3, 2, "(ducked)");
  }
  console.set_colour(blinking + yellow);
  print_at(console, 7, marker_column(duel.player_position), "-PELM-");
  console.set_colour(yellow);
  print_health_text(console, 9, player_health_text(duel.player_health));
  if (show_ducked_marks) {
    console.set_colour(brown);
    if (duel.player_ducked == 1) print_at(console, 7, 2, "(ducked)");
  }
}

// ---- Shot rules ------------------------------------------------------------------------------

void compute_hit_threshold(Duel& duel, int16 target_ducked) {
  duel.hit_threshold = hit_threshold_table[static_cast<size_t>(duel.player_position - 1)]
                                          [static_cast<size_t>(duel.opponent_position - 1)];
  if (target_ducked == 1) {
    if (duel.hit_threshold == hit_threshold_cover) {
      duel.hit_threshold = hit_threshold_cover_ducked;
    } else if (duel.hit_threshold == hit_threshold_light_cover) {
      duel.hit_threshold = hit_threshold_light_cover_ducked;
    }
  }
}

void draw_shot_rolls(con::Console& console, Duel& duel) {
  duel.quick_roll = random_below(console, 101);
  duel.second_roll = random_below(console, 92);
  duel.sniper_roll = add(duel.quick_roll, random_below(console, sub(101, duel.quick_roll)));
}

bool bullet_hits(const Duel& duel, int16 roll) { return duel.hit_threshold <= roll; }

namespace {

enum class ShotKind { sniper, quick, double_shot };

int16 shot_cost(ShotKind kind) {
  switch (kind) {
    case ShotKind::sniper: return sniper_shot_cost;
    case ShotKind::quick: return quick_shot_cost;
    case ShotKind::double_shot: return double_shot_cost;
  }
  return double_shot_cost;
}

// What a side says while it fires; everything else about a shot is shared.
struct ShooterLines {
  std::string_view sniper_firing, quick_firing, double_firing;
  std::string_view remark_on_hit, remark_on_miss;
};

constexpr ShooterLines pelm_lines{"PELM FIRING A SNIPER SHOT... ", "PELM FIRING A QUICK SHOT... ",
                                  "PELM FIRING A DOUBLE SHOT... ", "Orun says: Not Good", "Orun says: Ci!"};
constexpr ShooterLines orun_lines{"ORUN FIRING A SNIPER SHOT... ", "ORUN FIRING A QUICK SHOT... ",
                                  "ORUN FIRING A DOUBLE SHOT... ", "Orun says: Gooooord..", "Orun says: Que?"};

std::string_view firing_line(const ShooterLines& lines, ShotKind kind) {
  switch (kind) {
    case ShotKind::sniper: return lines.sniper_firing;
    case ShotKind::quick: return lines.quick_firing;
    case ShotKind::double_shot: return lines.double_firing;
  }
  return lines.double_firing;
}

int16 count_hits(const Duel& duel, ShotKind kind) {
  switch (kind) {
    case ShotKind::sniper: return bullet_hits(duel, duel.sniper_roll) ? 1 : 0;
    case ShotKind::quick: return bullet_hits(duel, duel.quick_roll) ? 1 : 0;
    case ShotKind::double_shot:
      return add(bullet_hits(duel, duel.quick_roll) ? 1 : 0, bullet_hits(duel, duel.second_roll) ? 1 : 0);
  }
  return 0;
}

std::string_view result_word(ShotKind kind, int16 hits) {
  if (kind != ShotKind::double_shot) return hits == 1 ? "HIT!" : "MISS!";
  if (hits == 2) return "TWO HITS!";
  return hits == 1 ? "ONE HIT!" : "TWO MISSES!";
}

// The firing line alone for 2 seconds, then the result beside it, the damage
// and Orun's remark. The caller keeps the result up for its 3 seconds.
void fire_and_show_result(con::Console& console, Duel& duel, ShotKind kind, const ShooterLines& lines,
                          int16& target_health) {
  console.move_cursor(21, 1);
  console.print_text(firing_line(lines, kind));
  console.wait_seconds(2);
  const int16 hits = count_hits(duel, kind);
  console.print_text(result_word(kind, hits));
  console.end_line();
  target_health = sub(target_health, hits);
  print_at(console, 4, 52, hits > 0 ? lines.remark_on_hit : lines.remark_on_miss);
}

}  // namespace

// ---- End check and outcomes ----------------------------------------------------------------------

void check_duel_over(con::Console& console, const Duel& duel) {
  if (duel.player_health <= 0) end_duel_lost(console);
  if (duel.opponent_health <= 0) end_duel_won(console);
}

void end_duel_lost(con::Console& console) {
  console.print_text("PELM IS DEAD!");
  console.end_line();
  console.run_shell_command("echo set ORUN=WINS > TEMP.BAT");
  console.end_program();
}

void end_duel_won(con::Console& console) {
  console.print_text("ORUN IS STUNNED!");
  console.end_line();
  console.run_shell_command("echo set ORUN=F1 > TEMP.BAT");
  console.end_program();
}

// ---- Player turn ------------------------------------------------------------------------------------

namespace {

enum class Action { win_shortcut, loss_shortcut, step_left, step_right, crouch, sniper, quick, double_shot, end_turn };

struct Choice {
  std::string_view input;
  Action action;
};

// Matched in this order; the first exact match decides.
constexpr std::array<Choice, 16> choices = {{
    {win_shortcut_code, Action::win_shortcut},
    {loss_shortcut_code, Action::loss_shortcut},
    {"l", Action::step_left},
    {"r", Action::step_right},
    {"c", Action::crouch},
    {"s", Action::sniper},
    {"q", Action::quick},
    {"d", Action::double_shot},
    {"e", Action::end_turn},
    {"L", Action::step_left},
    {"R", Action::step_right},
    {"C", Action::crouch},
    {"S", Action::sniper},
    {"Q", Action::quick},
    {"D", Action::double_shot},
    {"E", Action::end_turn},
}};

struct MenuLine {
  std::string_view label;
  int zone_advances;
  int16 cost;
};

constexpr std::array<MenuLine, 6> priced_menu_lines = {{
    {" L) Move Left", 2, move_cost},
    {" R) Move Right", 1, move_cost},
    {" C) Crouch", 2, crouch_cost},
    {" S) Sniper Shot", 1, sniper_shot_cost},
    {" Q) Quick Shot", 1, quick_shot_cost},
    {" D) Panicked Double Shot", 1, double_shot_cost},
}};

constexpr std::string_view not_enough_points = "Pelm doesn't have enough action points!";

void show_action_points(con::Console& console, const Duel& duel) {
  console.set_colour(green);
  console.move_cursor(11, 2);
  console.print_text("You have");
  console.set_colour(magenta);
  console.print_number(duel.player_action_points);
  console.set_colour(green);
  console.print_text("action points...");
  console.end_line();
}

// Rows 12 to 18, each where the line before left the cursor; the zone
// advances put every cost figure at column 29.
void show_menu(con::Console& console) {
  for (const MenuLine& line : priced_menu_lines) {
    console.print_text(line.label);
    for (int i = 0; i < line.zone_advances; ++i) console.next_print_zone();
    console.set_colour(magenta);
    console.print_number(line.cost);
    console.set_colour(green);
    console.print_text("action points");
    console.end_line();
  }
  console.print_text(" E) End Turn");
  console.end_line();
}

Step refuse(con::Console& console, std::string_view message) {
  console.print_text(message);
  console.end_line();
  return Step::resume_after_pause;
}

Step player_step_aside(con::Console& console, Duel& duel, int16 direction) {
  const bool leftwards = direction < 0;
  if (duel.player_position == (leftwards ? 1 : 6)) {
    return refuse(console,
                  leftwards ? "Pelm is at the furthest left possible" : "Pelm is at the furthest right possible");
  }
  if (move_cost > duel.player_action_points) return refuse(console, not_enough_points);
  duel.player_position = add(duel.player_position, direction);
  duel.player_ducked = 0;
  duel.player_action_points = sub(duel.player_action_points, move_cost);
  return Step::resume_at_once;
}

Step player_crouch(con::Console& console, Duel& duel) {
  if (duel.player_ducked == 1) return refuse(console, "Pelm is already crouched");
  if (crouch_cost > duel.player_action_points) return refuse(console, not_enough_points);
  duel.player_ducked = 1;
  duel.player_action_points = sub(duel.player_action_points, crouch_cost);
  return Step::resume_at_once;
}

// The rolls come before the cost test, so a refused shot still uses them up.
Step player_shot(con::Console& console, Duel& duel, ShotKind kind) {
  compute_hit_threshold(duel, duel.opponent_ducked);
  draw_shot_rolls(console, duel);
  if (shot_cost(kind) > duel.player_action_points) return refuse(console, not_enough_points);
  duel.player_action_points = sub(duel.player_action_points, shot_cost(kind));
  duel.player_ducked = 0;
  if (duel.taunt_stage == 0) {
    print_at(console, 3, 52, "Orun says: Man use gun at me");
    duel.taunt_stage = 1;
    console.wait_seconds(2);
  }
  fire_and_show_result(console, duel, kind, pelm_lines, duel.opponent_health);
  return Step::resume_after_pause;
}

const Choice* match_choice(const std::string& input) {
  for (const Choice& choice : choices) {
    if (input == choice.input) return &choice;
  }
  return nullptr;
}

}  // namespace

Step player_action_step(con::Console& console, Duel& duel) {
  show_action_points(console, duel);
  show_menu(console);
  duel.action_input = console.read_line();
  console.move_cursor(21, 1);
  console.set_colour(cyan);
  const Choice* choice = match_choice(duel.action_input);
  if (choice == nullptr) return refuse(console, "NOT AN OPTION, TRY AGAIN");
  switch (choice->action) {
    case Action::win_shortcut: end_duel_won(console);
    case Action::loss_shortcut: end_duel_lost(console);
    case Action::step_left: return player_step_aside(console, duel, -1);
    case Action::step_right: return player_step_aside(console, duel, 1);
    case Action::crouch: return player_crouch(console, duel);
    case Action::sniper: return player_shot(console, duel, ShotKind::sniper);
    case Action::quick: return player_shot(console, duel, ShotKind::quick);
    case Action::double_shot: return player_shot(console, duel, ShotKind::double_shot);
    case Action::end_turn: return Step::opponent_turn;
  }
  return Step::resume_after_pause;
}

// ---- Opponent turn -------------------------------------------------------------------------------------
// Refused decisions pass in silence: nothing shown, no wait, a new draw at the
// next step. Carried-out ones announce themselves in cyan and wait.

namespace {

void opponent_step_aside(con::Console& console, Duel& duel, int16 direction) {
  const bool leftwards = direction < 0;
  if (duel.opponent_position == (leftwards ? 1 : 6) || move_cost > duel.opponent_action_points) return;
  duel.opponent_position = add(duel.opponent_position, direction);
  duel.opponent_ducked = 0;
  duel.opponent_action_points = sub(duel.opponent_action_points, move_cost);
  console.move_cursor(21, 1);
  console.set_colour(cyan);
  console.print_text(leftwards ? "Orun Moving Left..." : "Orun Moving Right...");
  console.end_line();
  console.wait_seconds(3);
}

void opponent_crouch(con::Console& console, Duel& duel) {
  if (duel.opponent_ducked == 1 || crouch_cost > duel.opponent_action_points) return;
  duel.opponent_ducked = 1;
  duel.opponent_action_points = sub(duel.opponent_action_points, crouch_cost);
  console.move_cursor(21, 1);
  console.set_colour(cyan);
  console.print_text("Orun Crouching...");
  console.end_line();
  console.wait_seconds(3);
}

void opponent_shot(con::Console& console, Duel& duel, ShotKind kind) {
  compute_hit_threshold(duel, duel.player_ducked);
  draw_shot_rolls(console, duel);
  if (shot_cost(kind) > duel.opponent_action_points) return;
  duel.opponent_action_points = sub(duel.opponent_action_points, shot_cost(kind));
  duel.opponent_ducked = 0;
  console.set_colour(cyan);
  if (duel.taunt_stage == 1) {
    print_at(console, 3, 52, "Orun says: I try and kill man");
    duel.taunt_stage = 2;
    console.wait_seconds(2);
  }
  fire_and_show_result(console, duel, kind, orun_lines, duel.player_health);
  console.wait_seconds(3);
}

void carry_out_opponent_decision(con::Console& console, Duel& duel) {
  switch (duel.opponent_action_roll) {
    case 1: opponent_step_aside(console, duel, -1); break;
    case 2: opponent_step_aside(console, duel, 1); break;
    case 3: opponent_crouch(console, duel); break;
    case 4: opponent_shot(console, duel, ShotKind::sniper); break;
    case 5: opponent_shot(console, duel, ShotKind::quick); break;
    case 6: opponent_shot(console, duel, ShotKind::double_shot); break;
    default: break;
  }
}

}  // namespace

Step opponent_turn(con::Console& console, Duel& duel) {
  duel.opponent_action_points = draw_action_points(console);
  return Step::opponent_step;
}

Step opponent_step(con::Console& console, Duel& duel) {
  console.clear_screen();
  check_duel_over(console, duel);
  if (duel.opponent_action_points < move_cost) return Step::start_player_turn;
  draw_duel_screen(console, duel, false);
  console.set_colour(light_red);
  print_at(console, 15, 12, "ORUN'S TURN...");
  console.move_cursor(17, 12);
  console.print_text("Orun has");
  console.print_number(duel.opponent_action_points);
  console.print_text("action points remaining");
  console.end_line();
  duel.opponent_action_roll = add(1, random_below(console, 6));
  carry_out_opponent_decision(console, duel);
  return Step::opponent_step;
}

}  // namespace shootout
