// Orun's turn, step by step from chosen states and chosen random draws.
#include <string>
#include <vector>

#include "shootout/duel_fixture.h"

namespace shootout::testing {
namespace {

using con::ProgramEnded;

class OpponentTest : public DuelFixture {
 protected:
  // The next step's decision will be `roll` (1..6).
  void decide(int roll) { con::testing::set_random_state(console, state_drawing(6, roll - 1)); }
};

TEST_F(OpponentTest, EntryDrawsEightToSeventeenPointsAndGoesOnAtOnce) {
  struct Case {
    int draw, points;
  };
  for (const Case& c : {Case{0, 8}, Case{9, 17}, Case{4, 12}}) {
    SCOPED_TRACE(c.points);
    const std::uint32_t state = state_drawing(10, c.draw);
    con::testing::set_random_state(console, state);
    EXPECT_EQ(step(Step::opponent_turn), Step::opponent_step);
    EXPECT_EQ(duel.opponent_action_points, c.points);
    EXPECT_EQ(console.random_state(), advanced(state, 1));
    EXPECT_TRUE(pauses.empty());
  }
}

TEST_F(OpponentTest, StepScreenHasTheHeaderAndNoDuckedMarks) {
  duel.opponent_position = 1;
  duel.opponent_ducked = 1;
  duel.player_ducked = 1;
  duel.opponent_action_points = 9;
  decide(1);  // a step left at the left end: refused, so the screen stays as drawn
  ASSERT_EQ(step(Step::opponent_step), Step::opponent_step);

  expect_text(15, 12, "ORUN'S TURN...", 12);
  expect_text(17, 12, "Orun has 9 action points remaining", 12);
  EXPECT_EQ(text_at(17, 46, 35), std::string(35, ' '));
  expect_text(3, 12, "-ORUN-", 12);
  expect_text(7, 24, "-PELM-", 14);
  EXPECT_EQ(text_at(3, 1, 9), std::string(9, ' '));
  EXPECT_EQ(text_at(7, 1, 9), std::string(9, ' '));
  for (int row : {11, 12, 18, 19, 21}) EXPECT_TRUE(row_blank(console.screen(), row)) << row;
  EXPECT_EQ(duel.opponent_action_roll, 1);
}

TEST_F(OpponentTest, RefusedDecisionsPassInSilence) {
  struct Case {
    int roll, position, ducked, points, draws;
  };
  const Case cases[] = {
      {1, 1, 0, 17, 1},  // left end
      {2, 6, 1, 17, 1},  // right end
      {3, 4, 1, 17, 1},  // already crouched
      {4, 4, 0, 10, 4},  // sniper shot, one point short: its rolls are still drawn
      {4, 4, 0, 3, 4},  {5, 4, 0, 6, 4}, {5, 2, 1, 3, 4}, {6, 4, 0, 11, 4}, {6, 4, 1, 8, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "roll " << c.roll << " at " << c.position << " with " << c.points);
    start_case();
    duel.opponent_position = static_cast<int16>(c.position);
    duel.opponent_ducked = static_cast<int16>(c.ducked);
    duel.opponent_action_points = static_cast<int16>(c.points);
    duel.taunt_stage = 1;
    decide(c.roll);
    const std::uint32_t state = console.random_state();

    ASSERT_EQ(step(Step::opponent_step), Step::opponent_step);
    EXPECT_EQ(duel.opponent_action_roll, c.roll);
    EXPECT_EQ(duel.opponent_position, c.position);
    EXPECT_EQ(duel.opponent_ducked, c.ducked);
    EXPECT_EQ(duel.opponent_action_points, c.points);
    EXPECT_EQ(duel.player_health, 4);
    EXPECT_EQ(duel.taunt_stage, 1);
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(row_blank(console.screen(), 21));
    EXPECT_EQ(text_at(3, 52, 29), std::string(29, ' '));
    EXPECT_EQ(console.random_state(), advanced(state, c.draws));
  }
}

TEST_F(OpponentTest, StepsAndCrouchAreAnnouncedForThreeSeconds) {
  struct Case {
    int roll, position, ducked, points;
    int new_position, new_ducked, new_points;
    std::string text;
  };
  const Case cases[] = {
      {1, 4, 1, 5, 3, 0, 2, "Orun Moving Left..."},
      {2, 5, 0, 3, 6, 0, 0, "Orun Moving Right..."},
      {3, 2, 0, 3, 2, 1, 1, "Orun Crouching..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    start_case();
    duel.opponent_position = static_cast<int16>(c.position);
    duel.opponent_ducked = static_cast<int16>(c.ducked);
    duel.opponent_action_points = static_cast<int16>(c.points);
    decide(c.roll);

    ASSERT_EQ(step(Step::opponent_step), Step::opponent_step);
    EXPECT_EQ(duel.opponent_position, c.new_position);
    EXPECT_EQ(duel.opponent_ducked, c.new_ducked);
    EXPECT_EQ(duel.opponent_action_points, c.new_points);
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0].ticks, 55);
    expect_text(pauses[0].screen, 21, 1, c.text, 3);
    EXPECT_EQ(text_at(pauses[0].screen, 21, 1 + static_cast<int>(c.text.size()), 10), std::string(10, ' '));
    // The marker has not moved yet on this screen; the next step redraws it.
    expect_text(pauses[0].screen, 3, 6 + 6 * c.position, "-ORUN-", 12);

    // Fewer than 3 points: the next step only clears and hands over.
    const std::uint32_t state = console.random_state();
    EXPECT_EQ(step(Step::opponent_step), Step::start_player_turn);
    EXPECT_TRUE(screen_blank(console.screen()));
    EXPECT_EQ(console.random_state(), state);
    EXPECT_EQ(pauses.size(), 1u);
  }
}

TEST_F(OpponentTest, TurnEndsBelowThreePointsAndACrouchShowsInPelmsTurn) {
  for (int points : {2, 1, 0}) {
    SCOPED_TRACE(points);
    duel.opponent_action_points = static_cast<int16>(points);
    const std::uint32_t state = console.random_state();
    EXPECT_EQ(step(Step::opponent_step), Step::start_player_turn);
    EXPECT_EQ(console.random_state(), state);
  }

  // Orun ended crouched: Pelm's turn shows the mark, with fresh points.
  duel.opponent_ducked = 1;
  duel.player_action_points = 3;
  con::testing::set_random_state(console, state_drawing(10, 9));
  EXPECT_EQ(step(Step::start_player_turn), Step::player_cycle);
  EXPECT_EQ(duel.player_action_points, 17);
  EXPECT_TRUE(screen_blank(console.screen()));  // nothing drawn or cleared before the cycle
  type_line("x");
  step(Step::player_cycle);
  expect_text(platform.keys().shown, 3, 2, "(ducked)", 4);
}

TEST_F(OpponentTest, ShotOutcomesByKindAndRolls) {
  // Pelm at 3, Orun at 4: threshold 65.
  struct Case {
    int roll;
    std::function<bool(const Rolls&)> rolls;
    std::string firing, word;
    int health, points;
    std::string remark;
  };
  const Case cases[] = {
      {4, [](const Rolls& r) { return r.sniper >= 65 && r.quick < 65; }, "ORUN FIRING A SNIPER SHOT... ", "HIT!", 3, 1,
       "Orun says: Gooooord.."},
      {4, [](const Rolls& r) { return r.sniper < 65 && r.second >= 65; }, "ORUN FIRING A SNIPER SHOT... ", "MISS!", 4,
       1, "Orun says: Que?"},
      {5, [](const Rolls& r) { return r.quick >= 65 && r.second < 65; }, "ORUN FIRING A QUICK SHOT... ", "HIT!", 3, 5,
       "Orun says: Gooooord.."},
      {5, [](const Rolls& r) { return r.quick < 65 && r.sniper >= 65; }, "ORUN FIRING A QUICK SHOT... ", "MISS!", 4, 5,
       "Orun says: Que?"},
      {6, [](const Rolls& r) { return r.quick >= 65 && r.second >= 65; }, "ORUN FIRING A DOUBLE SHOT... ", "TWO HITS!",
       2, 0, "Orun says: Gooooord.."},
      {6, [](const Rolls& r) { return r.quick < 65 && r.second >= 65; }, "ORUN FIRING A DOUBLE SHOT... ", "ONE HIT!", 3,
       0, "Orun says: Gooooord.."},
      {6, [](const Rolls& r) { return r.quick >= 65 && r.second < 65; }, "ORUN FIRING A DOUBLE SHOT... ", "ONE HIT!", 3,
       0, "Orun says: Gooooord.."},
      {6, [](const Rolls& r) { return r.quick < 65 && r.second < 65 && r.sniper >= 65; },
       "ORUN FIRING A DOUBLE SHOT... ", "TWO MISSES!", 4, 0, "Orun says: Que?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firing + c.word);
    start_case();
    duel.taunt_stage = 2;
    duel.opponent_ducked = 1;
    duel.opponent_action_points = 12;
    con::testing::set_random_state(console, state_for_rolls(c.rolls, c.roll));

    ASSERT_EQ(step(Step::opponent_step), Step::opponent_step);
    EXPECT_EQ(duel.hit_threshold, 65);
    EXPECT_EQ(duel.player_health, c.health);
    EXPECT_EQ(duel.opponent_health, 6);
    EXPECT_EQ(duel.opponent_action_points, c.points);
    EXPECT_EQ(duel.opponent_ducked, 0);
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_EQ(pauses[0].ticks, 36);
    expect_text(pauses[0].screen, 21, 1, c.firing, 3);
    EXPECT_EQ(text_at(pauses[0].screen, 21, 1 + static_cast<int>(c.firing.size()), 12), std::string(12, ' '));
    EXPECT_EQ(pauses[1].ticks, 55);
    expect_text(pauses[1].screen, 21, 1, c.firing + c.word, 3);
    expect_text(pauses[1].screen, 4, 52, c.remark, 3);
    EXPECT_EQ(console.cursor(), (con::Cursor{5, 1}));
  }
}

TEST_F(OpponentTest, PelmCrouchedRaisesOrunsThresholds) {
  struct Case {
    int player, opponent, threshold;
  };
  for (const Case& c : {Case{2, 5, 85}, Case{3, 6, 55}, Case{1, 3, 30}}) {
    SCOPED_TRACE(c.threshold);
    console.clear_screen();
    duel = Duel{};
    duel.taunt_stage = 2;
    duel.player_position = static_cast<int16>(c.player);
    duel.opponent_position = static_cast<int16>(c.opponent);
    duel.player_ducked = 1;
    duel.opponent_action_points = 7;
    decide(5);
    step(Step::opponent_step);
    EXPECT_EQ(duel.hit_threshold, c.threshold);
    EXPECT_EQ(duel.player_ducked, 1);  // Orun's turn never changes it
  }
}

TEST_F(OpponentTest, TauntOnlyAfterPelmHasFiredAndOnlyOnce) {
  struct Case {
    int stage_before, stage_after;
    bool taunt;
  };
  for (const Case& c : {Case{0, 0, false}, Case{1, 2, true}, Case{2, 2, false}}) {
    SCOPED_TRACE(c.stage_before);
    start_case();
    duel.taunt_stage = static_cast<int16>(c.stage_before);
    duel.opponent_action_points = 7;
    decide(5);
    step(Step::opponent_step);
    EXPECT_EQ(duel.taunt_stage, c.stage_after);
    if (c.taunt) {
      ASSERT_EQ(pauses.size(), 3u);
      EXPECT_EQ(pauses[0].ticks, 36);
      expect_text(pauses[0].screen, 3, 52, "Orun says: I try and kill man", 3);
      EXPECT_TRUE(row_blank(pauses[0].screen, 21));
      EXPECT_EQ(text_at(3, 52, 29), "Orun says: I try and kill man");
    } else {
      ASSERT_EQ(pauses.size(), 2u);
      EXPECT_EQ(text_at(3, 52, 29), std::string(29, ' '));
    }
    EXPECT_EQ(pause_ticks().back(), 55);
  }
}

TEST_F(OpponentTest, DoubleHitAtHealthOneEndsTheDuelAtTheNextStep) {
  duel.player_health = 1;
  duel.taunt_stage = 2;
  duel.opponent_action_points = 12;
  con::testing::set_random_state(console,
                                 state_for_rolls([](const Rolls& r) { return r.quick >= 65 && r.second >= 65; }, 6));
  ASSERT_EQ(step(Step::opponent_step), Step::opponent_step);
  EXPECT_EQ(duel.player_health, -1);
  EXPECT_EQ(duel.opponent_action_points, 0);
  EXPECT_TRUE(commands().empty());
  // The loss comes before the turn could pass to Pelm.
  EXPECT_THROW(step(Step::opponent_step), ProgramEnded);
  expect_text(1, 1, "PELM IS DEAD!", 3);
  EXPECT_TRUE(row_blank(console.screen(), 2));
  EXPECT_EQ(commands(), std::vector<std::string>{"echo set ORUN=WINS > TEMP.BAT"});
}

}  // namespace
}  // namespace shootout::testing
