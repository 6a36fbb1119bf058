// Whole runs of the duel from start-up: the first screen, a scripted game to
// its end, and a flood of wrong answers that must not grow the stack.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "shootout/duel_fixture.h"
#include "shootout/shootout.h"

namespace shootout::testing {
namespace {

using con::ProgramEnded;

class GameTest : public DuelFixture {
 protected:
  static constexpr con::Ticks time_of_day{400000};  // about 6:06 in the morning
  GameTest() { platform.virtual_clock().time_of_day_at_start = time_of_day; }

  // The points the first turn gets from the seed of that time of day.
  static int first_turn_points() {
    con::RandomGenerator g;
    g.seed_from_ticks(time_of_day);
    return 8 + static_cast<int>(std::floor(10 * g.next_fraction()));
  }
};

TEST_F(GameTest, FirstScreen) {
  std::vector<con::ScreenModel> reads;  // the screen at each key read
  platform.keys().on_present = [&](const con::ScreenModel& model, con::Cursor) { reads.push_back(model); };
  type_line("58");
  EXPECT_EQ(con::run_episode(console, run_shootout), 0);

  ASSERT_FALSE(reads.empty());
  const con::ScreenModel& first = reads.front();
  EXPECT_EQ(first.border_colour, 9);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(con::Attribute::background(first.at(row, column).attr), 0) << row << "," << column;
    }
  }
  expect_text(first, 1, 15, "      Orun is Excellent", 12);
  expect_text(first, 3, 30, "-ORUN-", 12);
  EXPECT_TRUE(blinking_at(first, 3, 30));
  expect_text(first, 7, 24, "-PELM-", 14);
  EXPECT_TRUE(blinking_at(first, 7, 24));
  expect_text(first, 9, 15, "   Pelm's jersey is ruffled", 14);
  EXPECT_EQ(text_at(first, 3, 1, 9), std::string(9, ' '));
  EXPECT_EQ(text_at(first, 7, 1, 9), std::string(9, ' '));
  EXPECT_EQ(text_at(first, 2, 10, 40), "/--------------------------------------\\");
  EXPECT_EQ(foreground_at(first, 2, 10), 8);
  const std::string points = " " + std::to_string(first_turn_points()) + " ";
  expect_text(first, 11, 2, "You have", 2);
  expect_text(first, 11, 10, points, 5);
  expect_text(first, 11, 10 + static_cast<int>(points.size()), "action points...", 2);
  expect_text(first, 15, 29, " 11 ", 5);
  expect_text(first, 18, 1, " E) End Turn", 2);
  expect_text(first, 19, 1, "? ", 2);
  EXPECT_TRUE(row_blank(first, 20) && row_blank(first, 21) && row_blank(first, 10));

  // The hidden loss: the message over that screen, the hand-off at once.
  expect_text(21, 1, "PELM IS DEAD!", 3);
  EXPECT_EQ(text_at(3, 30, 6), "-ORUN-");
  EXPECT_EQ(commands(), std::vector<std::string>{"echo set ORUN=WINS > TEMP.BAT"});
  EXPECT_TRUE(pauses.empty());
}

TEST_F(GameTest, ScriptedGameToTheEnd) {
  // Every turn: a double shot, a quick shot, a sniper shot (each refused when
  // the points are short), then the end of the turn.
  for (int turn = 0; turn < 80; ++turn) {
    for (const char* line : {"d", "q", "s", "e"}) type_line(line);
  }
  std::vector<con::ScreenModel> prompts;  // the screen as each line began
  platform.keys().on_present = [&](const con::ScreenModel& model, con::Cursor cursor) {
    if (cursor == con::Cursor{19, 3}) prompts.push_back(model);
  };
  carry_out_echoes();
  start_up(console, duel);
  EXPECT_THROW(run_duel(console, duel, Step::start_player_turn), ProgramEnded);

  // The outcome on screen and in the hand-off matches the state.
  ASSERT_TRUE(duel.player_health <= 0 || duel.opponent_health <= 0);
  const bool lost = duel.player_health <= 0;
  expect_text(1, 1, lost ? "PELM IS DEAD!" : "ORUN IS STUNNED!", 3);
  EXPECT_TRUE(row_blank(console.screen(), 2));
  EXPECT_EQ(commands(),
            std::vector<std::string>{lost ? "echo set ORUN=WINS > TEMP.BAT" : "echo set ORUN=F1 > TEMP.BAT"});
  EXPECT_EQ(platform.file_bytes("TEMP.BAT"), lost ? "set ORUN=WINS \r\n" : "set ORUN=F1 \r\n");

  // Every hit shown on screen is a level of health lost, on the right side.
  int pelm_hits = 0, orun_hits = 0, pelm_shots = 0, orun_shots = 0;
  for (const Pause& pause : pauses) {
    ASSERT_TRUE(pause.ticks == 36 || pause.ticks == 55) << pause.ticks;
    const std::string line = pause.screen.row_text(21);
    if (pause.ticks != 55 || line.find(" FIRING A ") == std::string::npos) continue;
    const int hits = line.find("TWO HITS!") != std::string::npos                                               ? 2
                     : (line.find("ONE HIT!") != std::string::npos || line.find(" HIT!") != std::string::npos) ? 1
                                                                                                               : 0;
    const bool by_pelm = line.rfind("PELM", 0) == 0;
    (by_pelm ? pelm_hits : orun_hits) += hits;
    ++(by_pelm ? pelm_shots : orun_shots);
    EXPECT_EQ(text_at(pause.screen, 4, 52, 10), "Orun says:");
  }
  EXPECT_EQ(pelm_hits, 6 - duel.opponent_health);
  EXPECT_EQ(orun_hits, 4 - duel.player_health);
  EXPECT_GT(pelm_shots, 0);
  EXPECT_GT(orun_shots, 0);
  EXPECT_EQ(duel.taunt_stage, 2);

  // The first screen is the start position with the seeded points; every
  // screen at a prompt has the menu with its costs at column 29.
  ASSERT_FALSE(prompts.empty());
  const std::string first_points = "You have " + std::to_string(first_turn_points()) + " action";
  EXPECT_EQ(text_at(prompts.front(), 11, 2, first_points.size()), first_points);
  for (const con::ScreenModel& screen : prompts) {
    EXPECT_EQ(text_at(screen, 17, 1, 24), " D) Panicked Double Shot");
    EXPECT_EQ(text_at(screen, 17, 29, 17), " 12 action points");
  }

  // This seed's game, as it went: six whole turns of Pelm's and the first two
  // lines of the seventh, when the win is noticed at the head of the cycle.
  EXPECT_FALSE(lost);
  EXPECT_EQ(duel.opponent_health, 0);
  EXPECT_EQ(duel.player_health, 1);
  EXPECT_EQ(pelm_shots, 7);
  EXPECT_EQ(orun_shots, 4);
  EXPECT_EQ(prompts.size(), 26u);
}

TEST_F(GameTest, HundredThousandWrongAnswersKeepTheStackFlat) {
  platform.virtual_clock().on_sleep = nullptr;  // no screen copies for this many pauses
  constexpr int wrong_answers = 100000;
  for (int i = 0; i < wrong_answers; ++i) type_line("x");
  type_line("58");

  std::set<std::uintptr_t> frames;
  int presents = 0;
  platform.keys().on_present = [&](const con::ScreenModel&, con::Cursor) {
    frames.insert(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
    ++presents;
  };
  EXPECT_EQ(con::run_episode(console, run_shootout), 0);

  EXPECT_GE(presents, 2 * wrong_answers);
  EXPECT_EQ(platform.virtual_clock().sleeps.size(), static_cast<size_t>(wrong_answers));
  EXPECT_EQ(commands(), std::vector<std::string>{"echo set ORUN=WINS > TEMP.BAT"});
  // Reads, pauses and the hand-off present from a handful of fixed depths;
  // nested calls would show a new depth for every answer.
  EXPECT_LE(frames.size(), 4u);
  EXPECT_LT(*frames.rbegin() - *frames.begin(), 4096u);
  expect_text(21, 1, "PELM IS DEAD!", 3);
}

}  // namespace
}  // namespace shootout::testing
