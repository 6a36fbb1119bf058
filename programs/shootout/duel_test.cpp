// The duel's screen, shot rules, end check and the user's turn, step by step
// from chosen states.
#include <string>
#include <vector>

#include "shootout/duel_fixture.h"

namespace shootout::testing {
namespace {

using con::ProgramEnded;

class DuelTest : public DuelFixture {};

// ---- Arena screen --------------------------------------------------------------------

TEST_F(DuelTest, ArenaLinesLabelsAndColours) {
  draw_duel_screen(console, duel, true);
  const std::string bar = "\xDD";
  const std::vector<std::string> lines = {
      "/--------------------------------------\\",
      bar + std::string(38, ' ') + bar,
      bar + "/------\\    /------------\\    /------\\" + bar,
      bar + bar + "      " + bar + "    " + bar + "            " + bar + "    " + bar + "      " + bar + bar,
      bar + "\\------/    \\------------/    \\------/" + bar,
      bar + std::string(38, ' ') + bar,
      "\\-----------------DOOR-----------------/",
  };
  // Markers and labels stand on rows 3, 5 and 7; every other cell of the
  // 40-column frame is the arena line's, in dark grey.
  const auto under_text = [](int row, int column) {
    return (row == 3 && column >= 30 && column < 36) || (row == 7 && column >= 24 && column < 30) ||
           (row == 5 &&
            ((column >= 12 && column < 18) || (column >= 24 && column < 36) || (column >= 42 && column < 48)));
  };
  const auto& screen = console.screen();
  for (int i = 0; i < 7; ++i) {
    const int row = 2 + i;
    const std::string& line = lines[static_cast<size_t>(i)];
    ASSERT_EQ(line.size(), 40u);
    for (int column = 10; column <= 49; ++column) {
      if (under_text(row, column)) continue;
      EXPECT_EQ(screen.at(row, column).ch, static_cast<std::uint8_t>(line[static_cast<size_t>(column - 10)]))
          << row << "," << column;
      EXPECT_EQ(foreground_at(screen, row, column), 8) << row << "," << column;
    }
    EXPECT_EQ(text_at(row, 50, 31), std::string(31, ' ')) << row;
  }
  expect_text(5, 12, "PILLAR", 7);
  expect_text(5, 24, "QUELMS TABLE", 7);
  expect_text(5, 42, "PILLAR", 7);
  // The labels fill the boxes' insides exactly; the box walls stay.
  EXPECT_EQ(text_at(5, 10, 40),
            bar + bar + "PILLAR" + bar + "    " + bar + "QUELMS TABLE" + bar + "    " + bar + "PILLAR" + bar + bar);
  expect_text(3, 30, "-ORUN-", 12);
  EXPECT_TRUE(blinking_at(screen, 3, 30));
  expect_text(7, 24, "-PELM-", 14);
  EXPECT_TRUE(blinking_at(screen, 7, 24));
  expect_text(1, 15, "      Orun is Excellent", 12);
  expect_text(9, 15, "   Pelm's jersey is ruffled", 14);
  EXPECT_EQ(text_at(3, 1, 9), std::string(9, ' '));
  EXPECT_EQ(text_at(7, 1, 9), std::string(9, ' '));
}

TEST_F(DuelTest, MarkersStandAtTheirPositionsOnTheWalkways) {
  const int columns[] = {12, 18, 24, 30, 36, 42};
  for (int p = 1; p <= 6; ++p) {
    SCOPED_TRACE(p);
    console.clear_screen();
    duel.opponent_position = static_cast<int16>(p);
    duel.player_position = static_cast<int16>(7 - p);
    draw_duel_screen(console, duel, false);
    EXPECT_EQ(marker_column(static_cast<int16>(p)), columns[p - 1]);
    expect_text(3, columns[p - 1], "-ORUN-", 12);
    expect_text(7, columns[6 - p], "-PELM-", 14);
    // The frame of the walkway is untouched on either side.
    EXPECT_EQ(text_at(3, 10, 1), "\xDD");
    EXPECT_EQ(text_at(7, 49, 1), "\xDD");
  }
}

TEST_F(DuelTest, HealthTextsByLevelWithTheirLeadingBlanks) {
  struct Case {
    int level;
    std::string orun, pelm;
  };
  const Case cases[] = {
      {7, "", ""},
      {6, "      Orun is Excellent", ""},
      {5, "       Orun is Strong", ""},
      {4, "       Orun is Healthy", "   Pelm's jersey is ruffled"},
      {3, "        Orun is Poor", "Pelm's jersey is slightly torn"},
      {2, "       Orun is Wounded", "  Pelm's jersey is in tatters"},
      {1, "       Orun is Critical", "       Pelm is topless!"},
      {0, "", ""},
      {-1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    console.clear_screen();
    duel.opponent_health = static_cast<int16>(c.level);
    duel.player_health = static_cast<int16>(c.level);
    draw_duel_screen(console, duel, false);
    const auto& screen = console.screen();
    if (c.orun.empty()) {
      EXPECT_TRUE(row_blank(screen, 1));
    } else {
      expect_text(1, 15, c.orun, 12);
      EXPECT_EQ(text_at(1, 15 + static_cast<int>(c.orun.size()), 10), std::string(10, ' '));
    }
    if (c.pelm.empty()) {
      EXPECT_TRUE(row_blank(screen, 9));
    } else {
      expect_text(9, 15, c.pelm, 14);
    }
  }
}

TEST_F(DuelTest, DuckedMarksOnlyWhenAskedFor) {
  duel.opponent_ducked = 1;
  duel.player_ducked = 1;
  draw_duel_screen(console, duel, true);
  expect_text(3, 2, "(ducked)", 4);
  expect_text(7, 2, "(ducked)", 6);
  EXPECT_EQ(console.current_attribute() & 15, 6);

  console.clear_screen();
  draw_duel_screen(console, duel, false);
  EXPECT_EQ(text_at(3, 1, 9), std::string(9, ' '));
  EXPECT_EQ(text_at(7, 1, 9), std::string(9, ' '));
  EXPECT_EQ(console.current_attribute() & 15, 14);

  console.clear_screen();
  duel.opponent_ducked = 0;
  draw_duel_screen(console, duel, true);
  EXPECT_EQ(text_at(3, 2, 8), std::string(8, ' '));
  expect_text(7, 2, "(ducked)", 6);

  // The user's screen sets the marks' colours whether or not anyone is
  // crouched; only the marks themselves depend on it.
  console.clear_screen();
  duel.player_ducked = 0;
  draw_duel_screen(console, duel, true);
  EXPECT_EQ(text_at(3, 1, 9), std::string(9, ' '));
  EXPECT_EQ(text_at(7, 1, 9), std::string(9, ' '));
  EXPECT_EQ(console.current_attribute() & 15, 6);
}

// ---- Shot rules --------------------------------------------------------------------------

TEST_F(DuelTest, HitThresholdsByPositionsAndCrouch) {
  struct Case {
    int player, opponent, ducked, threshold;
  };
  const Case cases[] = {
      {1, 1, 0, 90}, {1, 1, 1, 90}, {6, 6, 0, 90}, {6, 6, 1, 90},  // same pillar: crouching does not help
      {2, 5, 0, 65}, {2, 5, 1, 85}, {3, 4, 0, 65}, {3, 4, 1, 85},  // behind cover
      {1, 5, 0, 35}, {1, 5, 1, 55}, {5, 1, 0, 65}, {5, 1, 1, 85},  // the table is not symmetric
      {1, 4, 1, 55}, {6, 2, 0, 35},                                // light cover
      {1, 3, 0, 30}, {1, 3, 1, 30}, {4, 6, 1, 30},                 // open
      {1, 2, 0, 60}, {1, 2, 1, 60}, {6, 5, 1, 60},                 // pillar side
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.player << "/" << c.opponent << " ducked " << c.ducked);
    duel.player_position = static_cast<int16>(c.player);
    duel.opponent_position = static_cast<int16>(c.opponent);
    compute_hit_threshold(duel, static_cast<int16>(c.ducked));
    EXPECT_EQ(duel.hit_threshold, c.threshold);
  }
}

TEST_F(DuelTest, HitThresholdTableReadsTheSameMirrored) {
  for (int p = 1; p <= 6; ++p) {
    for (int o = 1; o <= 6; ++o) {
      for (int ducked = 0; ducked <= 1; ++ducked) {
        duel.player_position = static_cast<int16>(p);
        duel.opponent_position = static_cast<int16>(o);
        compute_hit_threshold(duel, static_cast<int16>(ducked));
        const int16 here = duel.hit_threshold;
        duel.player_position = static_cast<int16>(7 - p);
        duel.opponent_position = static_cast<int16>(7 - o);
        compute_hit_threshold(duel, static_cast<int16>(ducked));
        EXPECT_EQ(duel.hit_threshold, here) << p << "/" << o;
      }
    }
  }
}

TEST_F(DuelTest, ShotRollsUseThreeDrawsInTheirRanges) {
  // From state 0 the first fraction is 0, so the quick roll is 0 and the
  // sniper roll may be anything up to 100.
  con::testing::set_random_state(console, 0);
  draw_shot_rolls(console, duel);
  const Rolls expected = rolls_from(0);
  EXPECT_EQ(duel.quick_roll, 0);
  EXPECT_EQ(duel.second_roll, 2);  // 92 x 0.0313799...
  EXPECT_EQ(duel.sniper_roll, expected.sniper);
  EXPECT_EQ(console.random_state(), advanced(0, 3));

  // A quick roll of 100 leaves the sniper roll no room but 100.
  con::testing::set_random_state(console, state_drawing(101, 100));
  draw_shot_rolls(console, duel);
  EXPECT_EQ(duel.quick_roll, 100);
  EXPECT_EQ(duel.sniper_roll, 100);

  int highest_second = 0;
  for (std::uint32_t i = 0; i < 20000; ++i) {
    const std::uint32_t state = i * 2246822519u;
    con::testing::set_random_state(console, state);
    draw_shot_rolls(console, duel);
    ASSERT_GE(duel.quick_roll, 0);
    ASSERT_LE(duel.quick_roll, 100);
    ASSERT_GE(duel.second_roll, 0);
    ASSERT_LE(duel.second_roll, 91);
    ASSERT_GE(duel.sniper_roll, duel.quick_roll);
    ASSERT_LE(duel.sniper_roll, 100);
    ASSERT_EQ(console.random_state(), advanced(state, 3));
    highest_second = std::max(highest_second, static_cast<int>(duel.second_roll));
  }
  EXPECT_EQ(highest_second, 91);
}

TEST_F(DuelTest, BulletHitsWhenRollReachesThreshold) {
  duel.hit_threshold = 90;
  EXPECT_FALSE(bullet_hits(duel, 89));
  EXPECT_TRUE(bullet_hits(duel, 90));
  EXPECT_TRUE(bullet_hits(duel, 91));
}

// ---- End check and outcomes ----------------------------------------------------------------

TEST_F(DuelTest, EndCheckReportsTheLossFirst) {
  struct Case {
    int player_health, opponent_health;
    std::string message, command;
  };
  const Case cases[] = {
      {0, 3, "PELM IS DEAD!", "echo set ORUN=WINS > TEMP.BAT"},
      {-1, 6, "PELM IS DEAD!", "echo set ORUN=WINS > TEMP.BAT"},
      {0, 0, "PELM IS DEAD!", "echo set ORUN=WINS > TEMP.BAT"},
      {1, 0, "ORUN IS STUNNED!", "echo set ORUN=F1 > TEMP.BAT"},
      {4, -1, "ORUN IS STUNNED!", "echo set ORUN=F1 > TEMP.BAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + " " + std::to_string(c.player_health) + "/" + std::to_string(c.opponent_health));
    platform.commands().commands.clear();
    console.clear_screen();
    console.set_colour(3);
    duel.player_health = static_cast<int16>(c.player_health);
    duel.opponent_health = static_cast<int16>(c.opponent_health);
    EXPECT_THROW(check_duel_over(console, duel), ProgramEnded);
    expect_text(1, 1, c.message, 3);
    EXPECT_EQ(commands(), std::vector<std::string>{c.command});
  }
  platform.commands().commands.clear();
  duel.player_health = 1;
  duel.opponent_health = 1;
  check_duel_over(console, duel);
  EXPECT_TRUE(commands().empty());
}

// ---- The user's turn: screen ------------------------------------------------------------------

TEST_F(DuelTest, ActionPointsLineAndMenuWithCostsAtColumn29) {
  duel.player_action_points = 17;
  type_line("x");
  EXPECT_EQ(step(Step::player_cycle), Step::resume_after_pause);
  const con::ScreenModel& shown = platform.keys().shown;  // as it stood while the line was typed

  expect_text(shown, 11, 2, "You have", 2);
  expect_text(shown, 11, 10, " 17 ", 5);
  expect_text(shown, 11, 14, "action points...", 2);
  struct Line {
    int row;
    std::string label, cost;
  };
  const Line lines[] = {
      {12, " L) Move Left", " 3 "},    {13, " R) Move Right", " 3 "}, {14, " C) Crouch", " 2 "},
      {15, " S) Sniper Shot", " 11 "}, {16, " Q) Quick Shot", " 7 "}, {17, " D) Panicked Double Shot", " 12 "},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(line.row);
    EXPECT_EQ(shown.row_text(line.row), line.label + std::string(28 - line.label.size(), ' ') + line.cost +
                                            "action points" + std::string(80 - 28 - line.cost.size() - 13, ' '));
    expect_text(shown, line.row, 1, line.label, 2);
    expect_text(shown, line.row, 29, line.cost, 5);
    expect_text(shown, line.row, 29 + static_cast<int>(line.cost.size()), "action points", 2);
  }
  expect_text(shown, 18, 1, " E) End Turn", 2);
  EXPECT_EQ(text_at(shown, 18, 13, 68), std::string(68, ' '));
  expect_text(shown, 19, 1, "? x", 2);  // shown as Enter was read
  EXPECT_EQ(platform.keys().shown_cursor, (con::Cursor{19, 4}));
}

// ---- The user's turn: refusals ------------------------------------------------------------------

TEST_F(DuelTest, RefusalsInTheirOrderSpendNothingAndPause) {
  struct Case {
    std::string input;
    int position, ducked, points;
    std::string message;
    int draws;  // random numbers a refused shot still uses
  };
  const std::string no_points = "Pelm doesn't have enough action points!";
  const std::string no_option = "NOT AN OPTION, TRY AGAIN";
  const Case cases[] = {
      {"l", 1, 0, 0, "Pelm is at the furthest left possible", 0},
      {"L", 1, 0, 17, "Pelm is at the furthest left possible", 0},
      {"l", 3, 0, 2, no_points, 0},
      {"r", 6, 0, 0, "Pelm is at the furthest right possible", 0},
      {"R", 5, 1, 2, no_points, 0},
      {"c", 3, 1, 0, "Pelm is already crouched", 0},
      {"C", 3, 1, 17, "Pelm is already crouched", 0},
      {"c", 3, 0, 1, no_points, 0},
      {"s", 3, 1, 10, no_points, 3},
      {"S", 3, 0, 0, no_points, 3},
      {"q", 3, 1, 6, no_points, 3},
      {"Q", 3, 0, 6, no_points, 3},
      {"d", 3, 1, 11, no_points, 3},
      {"D", 3, 0, 0, no_points, 3},
      {"x", 3, 0, 17, no_option, 0},
      {"Q ", 3, 0, 17, no_option, 0},
      {"quick", 3, 0, 17, no_option, 0},
      {"left", 3, 0, 17, no_option, 0},
      {"ll", 3, 0, 17, no_option, 0},
      {"", 3, 0, 17, no_option, 0},
      {"4", 3, 0, 17, no_option, 0},
      {"470", 3, 0, 17, no_option, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("input '" + c.input + "' at " + std::to_string(c.position) + " with " + std::to_string(c.points));
    start_case();
    duel.player_position = static_cast<int16>(c.position);
    duel.player_ducked = static_cast<int16>(c.ducked);
    duel.player_action_points = static_cast<int16>(c.points);
    con::testing::set_random_state(console, 12345);
    const Duel before = duel;
    type_line(c.input);

    ASSERT_EQ(step(Step::player_cycle), Step::resume_after_pause);
    expect_text(21, 1, c.message, 3);
    EXPECT_EQ(text_at(21, 1 + static_cast<int>(c.message.size()), 10), std::string(10, ' '));
    EXPECT_EQ(console.cursor(), (con::Cursor{22, 1}));
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(duel.player_position, before.player_position);
    EXPECT_EQ(duel.player_ducked, before.player_ducked);
    EXPECT_EQ(duel.player_action_points, before.player_action_points);
    EXPECT_EQ(duel.opponent_health, before.opponent_health);
    EXPECT_EQ(duel.taunt_stage, 0);
    EXPECT_EQ(duel.action_input, c.input);
    EXPECT_EQ(console.random_state(), advanced(12345, c.draws));
    EXPECT_TRUE(commands().empty());

    // The message stands for 3 seconds, then the screen is cleared.
    ASSERT_EQ(step(Step::resume_after_pause), Step::player_cycle);
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0].ticks, 55);
    EXPECT_EQ(text_at(pauses[0].screen, 21, 1, c.message.size()), c.message);
    EXPECT_TRUE(screen_blank(console.screen()));
    EXPECT_EQ(console.cursor(), (con::Cursor{1, 1}));
  }
}

TEST_F(DuelTest, LeadingBlanksAndCommaAreTheLineReadersAffair) {
  // read_line drops leading blanks and stops at a comma; the match sees "c".
  duel.player_action_points = 5;
  type_line("  c,x");
  EXPECT_EQ(step(Step::player_cycle), Step::resume_at_once);
  EXPECT_EQ(duel.player_ducked, 1);
}

// ---- The user's turn: steps and crouching ------------------------------------------------------------

TEST_F(DuelTest, StepsAndCrouchGoOnAtOnce) {
  struct Case {
    std::string input;
    int position, ducked, points;
    int new_position, new_ducked, new_points;
  };
  const Case cases[] = {
      {"l", 3, 0, 17, 2, 0, 14}, {"L", 2, 1, 3, 1, 0, 0},  // a step ends a crouch; exact cost leaves 0
      {"r", 3, 1, 8, 4, 0, 5},   {"R", 5, 0, 3, 6, 0, 0}, {"c", 3, 0, 2, 3, 1, 0}, {"C", 6, 0, 10, 6, 1, 8},
  };
  const int columns[] = {0, 12, 18, 24, 30, 36, 42};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " from " + std::to_string(c.position));
    start_case();
    duel.player_position = static_cast<int16>(c.position);
    duel.player_ducked = static_cast<int16>(c.ducked);
    duel.player_action_points = static_cast<int16>(c.points);
    const std::uint32_t state = console.random_state();
    type_line(c.input);

    ASSERT_EQ(step(Step::player_cycle), Step::resume_at_once);
    EXPECT_EQ(duel.player_position, c.new_position);
    EXPECT_EQ(duel.player_ducked, c.new_ducked);
    EXPECT_EQ(duel.player_action_points, c.new_points);
    EXPECT_EQ(text_at(21, 1, 80), std::string(80, ' '));  // no message
    EXPECT_EQ(console.random_state(), state);

    ASSERT_EQ(step(Step::resume_at_once), Step::player_cycle);
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(screen_blank(console.screen()));

    // The next screen shows the new place and crouch.
    type_line("x");
    step(Step::player_cycle);
    const con::ScreenModel& next = platform.keys().shown;
    expect_text(next, 7, columns[c.new_position], "-PELM-", 14);
    EXPECT_EQ(text_at(next, 7, 2, 8), c.new_ducked ? "(ducked)" : std::string(8, ' '));
    const std::string points_line = "You have " + std::to_string(c.new_points) + " action";
    EXPECT_EQ(text_at(next, 11, 2, points_line.size()), points_line);
  }
}

// ---- The user's turn: shots ---------------------------------------------------------------------------

TEST_F(DuelTest, ShotOutcomesByKindAndRolls) {
  // Pelm at 3, Orun at 4: threshold 65.
  struct Case {
    std::string input;
    std::function<bool(const Rolls&)> rolls;
    std::string firing, word;
    int health, points;
    std::string remark;
  };
  const Case cases[] = {
      {"s", [](const Rolls& r) { return r.sniper >= 65 && r.quick < 65; }, "PELM FIRING A SNIPER SHOT... ", "HIT!", 5,
       1, "Orun says: Not Good"},
      {"S", [](const Rolls& r) { return r.sniper == 64; }, "PELM FIRING A SNIPER SHOT... ", "MISS!", 6, 1,
       "Orun says: Ci!"},
      {"q", [](const Rolls& r) { return r.quick == 65 && r.second < 65; }, "PELM FIRING A QUICK SHOT... ", "HIT!", 5, 5,
       "Orun says: Not Good"},
      {"Q", [](const Rolls& r) { return r.quick == 64 && r.sniper == 100; }, "PELM FIRING A QUICK SHOT... ", "MISS!", 6,
       5, "Orun says: Ci!"},
      {"d", [](const Rolls& r) { return r.quick >= 65 && r.second >= 65; }, "PELM FIRING A DOUBLE SHOT... ",
       "TWO HITS!", 4, 0, "Orun says: Not Good"},
      {"D", [](const Rolls& r) { return r.quick >= 65 && r.second < 65; }, "PELM FIRING A DOUBLE SHOT... ", "ONE HIT!",
       5, 0, "Orun says: Not Good"},
      {"d", [](const Rolls& r) { return r.quick < 65 && r.second >= 65; }, "PELM FIRING A DOUBLE SHOT... ", "ONE HIT!",
       5, 0, "Orun says: Not Good"},
      {"D", [](const Rolls& r) { return r.quick < 65 && r.second < 65 && r.sniper >= 65; },
       "PELM FIRING A DOUBLE SHOT... ", "TWO MISSES!", 6, 0, "Orun says: Ci!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " " + c.word);
    start_case();
    duel.taunt_stage = 2;  // no taunt here
    duel.player_ducked = 1;
    duel.player_action_points = 12;
    con::testing::set_random_state(console, state_for_rolls(c.rolls));
    type_line(c.input);

    ASSERT_EQ(step(Step::player_cycle), Step::resume_after_pause);
    EXPECT_EQ(duel.hit_threshold, 65);
    EXPECT_EQ(duel.opponent_health, c.health);
    EXPECT_EQ(duel.player_action_points, c.points);
    EXPECT_EQ(duel.player_ducked, 0);
    // The firing line alone for 2 seconds, then the result right after it.
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0].ticks, 36);
    expect_text(pauses[0].screen, 21, 1, c.firing, 3);
    EXPECT_EQ(text_at(pauses[0].screen, 21, 1 + static_cast<int>(c.firing.size()), 20), std::string(20, ' '));
    EXPECT_EQ(text_at(pauses[0].screen, 4, 52, 29), std::string(29, ' '));
    expect_text(21, 1, c.firing + c.word, 3);
    expect_text(4, 52, c.remark, 3);
    EXPECT_EQ(text_at(3, 52, 29), std::string(29, ' '));

    ASSERT_EQ(step(Step::resume_after_pause), Step::player_cycle);
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_EQ(pauses[1].ticks, 55);
    EXPECT_EQ(text_at(pauses[1].screen, 4, 52, c.remark.size()), c.remark);
  }
}

TEST_F(DuelTest, AgainstACrouchedOrunTheCoverThresholdRises) {
  duel.player_position = 2;
  duel.opponent_position = 5;
  duel.opponent_ducked = 1;
  duel.taunt_stage = 2;
  duel.player_action_points = 7;
  con::testing::set_random_state(console, state_for_rolls([](const Rolls& r) { return r.quick == 84; }));
  type_line("q");
  step(Step::player_cycle);
  EXPECT_EQ(duel.hit_threshold, 85);
  EXPECT_EQ(text_at(21, 29, 5), "MISS!");
  EXPECT_EQ(duel.opponent_health, 6);
}

TEST_F(DuelTest, DoubleShotSecondBulletAgainstTheSamePillar) {
  // Threshold 90: the second bullet, at most 91, hits only on 90 and 91.
  struct Case {
    int second;
    std::string word;
  };
  const Case cases[] = {{89, "ONE HIT!"}, {90, "TWO HITS!"}, {91, "TWO HITS!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    console.clear_screen();
    duel = Duel{};
    duel.player_position = 1;
    duel.opponent_position = 1;
    duel.opponent_ducked = 1;
    duel.taunt_stage = 2;
    duel.player_action_points = 12;
    const int second = c.second;
    con::testing::set_random_state(
        console, state_for_rolls([second](const Rolls& r) { return r.quick >= 90 && r.second == second; }));
    type_line("d");
    step(Step::player_cycle);
    EXPECT_EQ(duel.hit_threshold, 90);
    EXPECT_EQ(text_at(21, 30, c.word.size()), c.word);
  }
}

TEST_F(DuelTest, OnlyTheFirstShotCarriedOutBringsTheTaunt) {
  // A refused shot first: no taunt, the stage stays.
  duel.player_action_points = 6;
  type_line("s");
  step(Step::player_cycle);
  EXPECT_EQ(duel.taunt_stage, 0);
  step(Step::resume_after_pause);

  duel.player_action_points = 14;
  pauses.clear();
  con::testing::set_random_state(console, state_for_rolls([](const Rolls& r) { return r.quick < 65; }));
  type_line("q");
  ASSERT_EQ(step(Step::player_cycle), Step::resume_after_pause);
  EXPECT_EQ(duel.taunt_stage, 1);
  ASSERT_EQ(pauses.size(), 2u);
  EXPECT_EQ(pauses[0].ticks, 36);  // the taunt alone
  expect_text(pauses[0].screen, 3, 52, "Orun says: Man use gun at me", 3);
  EXPECT_TRUE(row_blank(pauses[0].screen, 21));
  EXPECT_EQ(pauses[1].ticks, 36);  // then the firing line beside it
  EXPECT_EQ(text_at(pauses[1].screen, 21, 1, 28), "PELM FIRING A QUICK SHOT... ");
  EXPECT_EQ(text_at(pauses[1].screen, 3, 52, 28), "Orun says: Man use gun at me");
  step(Step::resume_after_pause);

  pauses.clear();
  type_line("Q");
  step(Step::player_cycle);
  EXPECT_EQ(duel.taunt_stage, 1);
  EXPECT_EQ(duel.player_action_points, 0);
  ASSERT_EQ(pauses.size(), 1u);  // the firing line only
  EXPECT_EQ(text_at(3, 52, 28), std::string(28, ' '));
}

TEST_F(DuelTest, ExactPointsSniperShotLeavesNothing) {
  duel.player_action_points = 11;
  duel.taunt_stage = 2;
  type_line("s");
  step(Step::player_cycle);
  EXPECT_EQ(duel.player_action_points, 0);
  step(Step::resume_after_pause);
  type_line("e");
  EXPECT_EQ(step(Step::player_cycle), Step::opponent_turn);
  EXPECT_EQ(text_at(platform.keys().shown, 11, 2, 12), "You have 0 a");
  EXPECT_EQ(text_at(21, 1, 80), std::string(80, ' '));  // ending the turn says nothing
}

TEST_F(DuelTest, DoubleHitFromOneEndsTheDuelAsAWinAfterThePause) {
  duel.opponent_health = 1;
  duel.taunt_stage = 2;
  duel.player_action_points = 12;
  con::testing::set_random_state(console,
                                 state_for_rolls([](const Rolls& r) { return r.quick >= 65 && r.second >= 65; }));
  type_line("D");
  step(Step::player_cycle);
  EXPECT_EQ(duel.opponent_health, -1);
  EXPECT_TRUE(commands().empty());
  step(Step::resume_after_pause);
  EXPECT_THROW(step(Step::player_cycle), ProgramEnded);
  expect_text(1, 1, "ORUN IS STUNNED!", 3);
  EXPECT_EQ(text_at(1, 17, 64), std::string(64, ' '));
  EXPECT_TRUE(row_blank(console.screen(), 2));  // no arena: the end check comes first
  EXPECT_EQ(commands(), std::vector<std::string>{"echo set ORUN=F1 > TEMP.BAT"});
}

// ---- Hidden inputs -----------------------------------------------------------------------------------------

TEST_F(DuelTest, HiddenInputsEndTheDuelAtOnceOverTheScreen) {
  struct Case {
    std::string input, message, command, batch_line;
  };
  const Case cases[] = {
      {"47", "ORUN IS STUNNED!", "echo set ORUN=F1 > TEMP.BAT", "set ORUN=F1 \r\n"},
      {"58", "PELM IS DEAD!", "echo set ORUN=WINS > TEMP.BAT", "set ORUN=WINS \r\n"},
  };
  carry_out_echoes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    console.clear_screen();
    platform.commands().commands.clear();
    pauses.clear();
    duel = Duel{};
    duel.player_action_points = 0;  // any menu, even with nothing left to spend
    duel.player_ducked = 1;
    platform.put_file("TEMP.BAT", "set ORUN=LEFT FROM BEFORE\r\n");
    type_line(c.input);
    EXPECT_THROW(step(Step::player_cycle), ProgramEnded);
    expect_text(21, 1, c.message, 3);
    EXPECT_EQ(text_at(7, 2, 8), "(ducked)");  // over the current screen
    EXPECT_EQ(text_at(19, 1, 4), "? " + c.input);
    EXPECT_EQ(commands(), std::vector<std::string>{c.command});
    EXPECT_EQ(platform.file_bytes("TEMP.BAT"), c.batch_line);  // the earlier run's line replaced
    EXPECT_TRUE(pauses.empty());
    // The command sees the message already on the terminal.
    expect_text(platform.keys().shown, 21, 1, c.message, 3);
  }
}

}  // namespace
}  // namespace shootout::testing
