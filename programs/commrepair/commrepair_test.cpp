// Whole runs of the repair episode on the test platform: start-up, choices
// typed as lines, the progress dots, the power-up test and the hand-off.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commrepair/repair_test_support.h"

namespace commrepair {
namespace {

using testing::foreground_at;
using testing::Frame;
using testing::RepairRun;
using testing::row_of;

const std::string success_command = "echo set COMMUNICATOR=A > TEMP.BAT";
const std::string explosion_command = "echo. > TEMP.BAT";
// What the command interpreter leaves in TEMP.BAT for the script.
const std::string success_line = "set COMMUNICATOR=A \r\n";
const std::string empty_line = "\r\n";

int64_t ticks_between(const Frame& from, const Frame& to) { return con::tick_index(to.at) - con::tick_index(from.at); }

bool shows_main_menu(const con::ScreenModel& s) { return row_of(s, 20) == "4) POWER UP COMMUNICATOR."; }

// The keys that fit the right tachyon and photon chips, then the subspace
// chips given as balanced base-3 digits, and power up.
std::vector<std::string> repair_keys(int nonary, int tertiary, int primary) {
  std::vector<std::string> keys = {"1", "1", "3", "0", "2", "1", "2", "0", "3"};
  auto fit = [&keys](int chip, const char* add, const char* invert) {
    if (chip != 0) keys.push_back(add);
    if (chip == -1) keys.push_back(invert);
  };
  fit(nonary, "1", "2");
  fit(tertiary, "3", "4");
  fit(primary, "5", "6");
  keys.push_back("0");
  keys.push_back("4");
  return keys;
}

// ---- Start-up ----------------------------------------------------------------------

TEST(StartRepair, GreetsWaitsTwoSecondsAndShowsTheUntouchedReadings) {
  for (int offset : {2, 9, 13}) {
    RepairRun r;
    r.use_offset(offset);
    EXPECT_EQ(r.run(), 1);  // the keys ran out at the first prompt
    SCOPED_TRACE(offset);

    const Frame* greeting =
        r.first_frame([](const con::ScreenModel& s) { return row_of(s, 1) == "There sure are lots of parts here..."; });
    ASSERT_NE(greeting, nullptr);
    EXPECT_EQ(foreground_at(greeting->screen, 1, 1), 2);
    EXPECT_EQ(greeting->cursor, (con::Cursor{2, 1}));
    const Frame* first = r.first_frame(shows_main_menu);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ticks_between(*greeting, *first), 36);

    const std::string indent(19, ' ');
    EXPECT_EQ(r.row(1), "");
    EXPECT_EQ(r.row(3), indent + "Current Tachyon Transition is 0");
    EXPECT_EQ(r.row(4), indent + "Current Photon Polarisation is 5 %");
    EXPECT_EQ(r.row(5), indent + "Current Subspatial Instability is " + std::to_string(offset));
    for (int row = 7; row <= 15; ++row) EXPECT_EQ(r.row(row), "") << row;
    EXPECT_EQ(r.row(17), "1) FIX TACHYON BOARD.");
    EXPECT_EQ(r.row(21), "?");
    EXPECT_EQ(r.screen().border_colour, 9);
    EXPECT_EQ(con::Attribute::background(r.screen().at(21, 1).attr), 0);
  }
}

TEST(StartRepair, DrawsOneRandomNumberOnly) {
  RepairRun r;
  r.use_offset(6);
  r.type_lines({"1", "1", "0"});
  r.run();
  con::RandomGenerator expected;
  expected.seed_from_ticks(r.platform.virtual_clock().time_of_day_at_start);
  expected.next_fraction();
  EXPECT_EQ(r.console.random_state(), expected.state);
}

// ---- A whole repair for every offset -----------------------------------------------------

struct SubspaceSolution {
  int offset;
  int nonary, tertiary, primary;
};

TEST(Repair, TheOneRightSetOfChipsFixesTheCommunicatorForEveryOffset) {
  const SubspaceSolution solutions[] = {
      {2, 0, 1, -1}, {3, 0, 1, 0}, {4, 0, 1, 1},  {5, 1, -1, -1}, {6, 1, -1, 0}, {7, 1, -1, 1},
      {8, 1, 0, -1}, {9, 1, 0, 0}, {10, 1, 0, 1}, {11, 1, 1, -1}, {12, 1, 1, 0}, {13, 1, 1, 1},
  };
  for (const SubspaceSolution& s : solutions) {
    SCOPED_TRACE(s.offset);
    RepairRun r;
    r.use_offset(s.offset);
    r.type_lines(repair_keys(s.nonary, s.tertiary, s.primary));
    ASSERT_EQ(r.run(), 0);
    EXPECT_EQ(r.platform.keys().keys_left(), 0u);

    // The last screen before the power-up shows all three readings on target.
    const Frame* before = nullptr;
    for (const Frame& f : r.frames) {
      if (shows_main_menu(f.screen)) before = &f;
    }
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(row_of(before->screen, 3), std::string(19, ' ') + "Current Tachyon Transition is 5");
    EXPECT_EQ(row_of(before->screen, 4), std::string(19, ' ') + "Current Photon Polarisation is 100 %");
    EXPECT_EQ(row_of(before->screen, 5), std::string(19, ' ') + "Current Subspatial Instability is 0");

    const std::vector<std::string> expected = {
        "You power it up...",
        "",
        "The Tachyon Transistor...Is working smoothly!",
        "",
        "The Photon Polariser...Is working sweetly!",
        "",
        "The Subspace Stabiliser...Is working beautifully!",
        "",
        "Your communicator is fixed!",
    };
    for (size_t i = 0; i < expected.size(); ++i) {
      const int row = static_cast<int>(i) + 1;
      EXPECT_EQ(r.row(row), expected[i]) << row;
      if (!expected[i].empty()) {
        EXPECT_EQ(foreground_at(r.screen(), row, 1), 7) << row;
      }
    }
    for (int row = 10; row <= 25; ++row) EXPECT_EQ(r.row(row), "") << row;
    EXPECT_EQ(r.console.cursor(), (con::Cursor{10, 1}));
    EXPECT_EQ(r.platform.commands().commands, std::vector<std::string>{success_command});
    EXPECT_EQ(r.platform.file_bytes("TEMP.BAT"), success_line);
  }
}

// ---- Explosions ------------------------------------------------------------------------

TEST(Repair, TheUntouchedBoardsExplodeAfterSevenSecondsOfTests) {
  RepairRun r;
  r.use_offset(4);
  // A success line left by an earlier run must not survive the explosion.
  r.platform.put_file("TEMP.BAT", success_line);
  r.type_lines({"4"});
  ASSERT_EQ(r.run(), 0);
  EXPECT_EQ(r.platform.file_bytes("TEMP.BAT"), empty_line);

  const std::vector<std::string> expected = {
      "You power it up...",
      "",
      "The Tachyon Transistor...Is sparking viciously!",
      "",
      "The Photon Polariser...Is smoking nastily!",
      "",
      "The Subspace Stabiliser...Is humming noisily!",
      "",
      "The new circuit boards explode!",
      "",
      "You're glad Moggin isn't here.",
  };
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(r.row(static_cast<int>(i) + 1), expected[i]) << i + 1;
  for (int row = 12; row <= 25; ++row) EXPECT_EQ(r.row(row), "") << row;
  EXPECT_EQ(r.console.cursor(), (con::Cursor{12, 1}));
  EXPECT_EQ(foreground_at(r.screen(), 11, 1), 7);
  EXPECT_EQ(r.platform.commands().commands, std::vector<std::string>{explosion_command});

  // The dots fill row 25 first, then the test clears the screen.
  const Frame* dots = r.first_frame(
      [](const con::ScreenModel& s) { return row_of(s, 25) == std::string(80, '.') && row_of(s, 21) == "? 4"; });
  ASSERT_NE(dots, nullptr);
  // One second after the first line, two for each board; then one more
  // second inside the explosion.
  const Frame* powered = r.first_frame([](const con::ScreenModel& s) { return row_of(s, 1) == "You power it up..."; });
  const Frame* verdict = r.first_frame(
      [](const con::ScreenModel& s) { return row_of(s, 3).rfind("The Tachyon Transistor...Is", 0) == 0; });
  const Frame* ending = r.first_frame([](const con::ScreenModel& s) { return !row_of(s, 9).empty(); });
  ASSERT_NE(powered, nullptr);
  ASSERT_NE(verdict, nullptr);
  ASSERT_NE(ending, nullptr);
  EXPECT_EQ(ticks_between(*powered, *verdict), 2 * 18);
  EXPECT_EQ(ticks_between(*powered, *ending), 7 * 18);
  EXPECT_EQ(con::tick_index(r.platform.virtual_clock().now()) - con::tick_index(ending->at), 18);
}

struct WrongBoardCase {
  const char* name;
  std::vector<std::string> keys;
  std::string tachyon, photon, subspace;
};

TEST(Repair, OneWrongBoardIsEnoughForTheExplosion) {
  // Offset 5 is cancelled by nonary fitted, tertiary and primary inverted.
  const WrongBoardCase cases[] = {
      {"all three tachyon chips",
       {"1", "1", "2", "3", "0", "2", "1", "2", "0", "3", "1", "3", "4", "5", "6", "0", "4"},
       "Is sparking viciously!",
       "Is working sweetly!",
       "Is working beautifully!"},
      {"all three photon chips",
       {"1", "1", "3", "0", "2", "1", "2", "3", "0", "3", "1", "3", "4", "5", "6", "0", "4"},
       "Is working smoothly!",
       "Is smoking nastily!",
       "Is working beautifully!"},
      {"square and hexagonal photon chips",
       {"1", "1", "3", "0", "2", "1", "3", "0", "3", "1", "3", "4", "5", "6", "0", "4"},
       "Is working smoothly!",
       "Is smoking nastily!",
       "Is working beautifully!"},
      {"subspace chips not inverted",
       {"1", "1", "3", "0", "2", "1", "2", "0", "3", "1", "3", "5", "0", "4"},
       "Is working smoothly!",
       "Is working sweetly!",
       "Is humming noisily!"},
  };
  for (const WrongBoardCase& c : cases) {
    SCOPED_TRACE(c.name);
    RepairRun r;
    r.use_offset(5);
    r.type_lines(c.keys);
    ASSERT_EQ(r.run(), 0);
    EXPECT_EQ(r.row(3), "The Tachyon Transistor..." + c.tachyon);
    EXPECT_EQ(r.row(5), "The Photon Polariser..." + c.photon);
    EXPECT_EQ(r.row(7), "The Subspace Stabiliser..." + c.subspace);
    EXPECT_EQ(r.row(9), "The new circuit boards explode!");
    EXPECT_EQ(r.row(11), "You're glad Moggin isn't here.");
    EXPECT_EQ(r.platform.commands().commands, std::vector<std::string>{explosion_command});
    EXPECT_EQ(r.platform.file_bytes("TEMP.BAT"), empty_line);
  }
}

// ---- Progress dots ------------------------------------------------------------------------

TEST(ProgressDots, FillRowTwentyFiveInSixPiecesFiveTicksApartWithoutScrolling) {
  RepairRun r;
  r.use_offset(3);
  r.type_lines({"9"});
  EXPECT_EQ(r.run(), 1);

  const Frame* menu = r.first_frame(shows_main_menu);
  ASSERT_NE(menu, nullptr);
  const Frame* previous = nullptr;
  for (size_t dots : {14u, 27u, 40u, 54u, 67u, 80u}) {
    SCOPED_TRACE(dots);
    const Frame* piece =
        r.first_frame([dots](const con::ScreenModel& s) { return row_of(s, 25) == std::string(dots, '.'); });
    ASSERT_NE(piece, nullptr);
    if (previous != nullptr) {
      EXPECT_EQ(ticks_between(*previous, *piece), 5);
    }
    EXPECT_EQ(foreground_at(piece->screen, 25, static_cast<int>(dots)), 7);
    // The menu and the typed line stay where they were.
    EXPECT_EQ(piece->screen.scroll_count(), menu->screen.scroll_count());
    EXPECT_EQ(row_of(piece->screen, 17), "1) FIX TACHYON BOARD.");
    EXPECT_EQ(row_of(piece->screen, 21), "? 9");
    previous = piece;
  }
  EXPECT_EQ(previous->cursor.row, 25);
  // The last piece is waited for too before the screen is redrawn.
  const Frame* redrawn = nullptr;
  for (const Frame& f : r.frames) {
    if (&f > previous && row_of(f.screen, 25).empty() && shows_main_menu(f.screen)) {
      redrawn = &f;
      break;
    }
  }
  ASSERT_NE(redrawn, nullptr);
  EXPECT_EQ(ticks_between(*previous, *redrawn), 5);

  // All the time slept: the greeting's two seconds and six waits of 0.3.
  int64_t slept = 0;
  for (const auto& [from, to] : r.platform.virtual_clock().sleeps) slept += con::tick_index(to) - con::tick_index(from);
  EXPECT_EQ(slept, 36 + 6 * 5);
}

// ---- Number forms -------------------------------------------------------------------------

struct FormCase {
  std::vector<std::string> lines;
  std::string board_title_row;  // row 7 afterwards; "" for the main menu
};

TEST(MenuChoice, AcceptsTheNumberFormsOfTheConsole) {
  const std::string subspace = std::string(14, ' ') + "/------------- SUBSPACE BOARD ------------\\";
  const std::string tachyon = std::string(14, ' ') + "/------------- TACHYON BOARD -------------\\";
  const std::string photon = std::string(14, ' ') + "/-------------- PHOTON BOARD -------------\\";
  const FormCase cases[] = {
      {{"3.0"}, subspace},   {{"+3"}, subspace},         {{"  3"}, subspace},
      {{"3 abc"}, subspace}, {{"3e0"}, subspace},        {{"&H2"}, photon},
      {{"3.5"}, ""},         {{"1.000000003"}, tachyon}, {{"2", ""}, ""},  // an empty line under a board is 0
      {{"1", "abc"}, ""},                                                  // so is a line without a number
      {{"3", "-0"}, ""},     {{"2", "1", "2"}, photon},                    // a board's 1 and 2 never switch boards
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.lines.back());
    RepairRun r;
    r.use_offset(7);
    r.type_lines(c.lines);
    EXPECT_EQ(r.run(), 1);
    EXPECT_EQ(r.row(7), c.board_title_row);
    if (c.board_title_row.empty()) {
      EXPECT_EQ(r.row(17), "1) FIX TACHYON BOARD.");
    }
    EXPECT_TRUE(r.platform.commands().commands.empty());
  }
}

// ---- Hidden choices ------------------------------------------------------------------------

struct HiddenCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<std::pair<int, std::string>> rows;  // rows expected afterwards
  int cursor_row;
  std::string command;
  std::string temp_bat;
};

TEST(HiddenChoices, EndAtOnceBelowTheInputLineWithoutDots) {
  const std::string fixed = "Your communicator is fixed!";
  const std::string explode = "The new circuit boards explode!";
  const std::string moggin = "You're glad Moggin isn't here.";
  const HiddenCase cases[] = {
      {"fixed under the main menu",
       {"47"},
       {{20, "4) POWER UP COMMUNICATOR."}, {21, "? 47"}, {22, fixed}, {23, ""}},
       23,
       success_command,
       success_line},
      {"fixed under the tachyon menu",
       {"1", "47"},
       {{20, "3) ADD A LARGE TACHYON CHIP."}, {21, "? 47"}, {22, fixed}},
       23,
       success_command,
       success_line},
      // The prompt stands on row 24: each line end scrolls the window.
      {"fixed under the subspace menu",
       {"3", "47"},
       {{15, "0) RETURN TO MAIN MENU."}, {21, "6)"}, {22, "? 47"}, {23, fixed}, {24, ""}},
       24,
       success_command,
       success_line},
      {"explosion under the main menu",
       {"58"},
       {{19, "4) POWER UP COMMUNICATOR."}, {20, "? 58"}, {21, explode}, {22, ""}, {23, moggin}, {24, ""}},
       24,
       explosion_command,
       empty_line},
      {"explosion under the photon menu",
       {"2", "1", "58"},
       {{16, "0) RETURN TO MAIN MENU."},
        {17, "1) REMOVE THE SQUARE PHOTON CHIP."},
        {20, "? 58"},
        {21, explode},
        {22, ""},
        {23, moggin}},
       24,
       explosion_command,
       empty_line},
      {"explosion under the subspace menu",
       {"3", "58"},
       {{13, "0) RETURN TO MAIN MENU."}, {19, "6)"}, {20, "? 58"}, {21, explode}, {22, ""}, {23, moggin}, {24, ""}},
       24,
       explosion_command,
       empty_line},
  };
  for (const HiddenCase& c : cases) {
    SCOPED_TRACE(c.name);
    RepairRun r;
    r.use_offset(11);
    r.type_lines(c.lines);
    ASSERT_EQ(r.run(), 0);
    for (const auto& [row, text] : c.rows) EXPECT_EQ(r.row(row), text) << row;
    // The menu, the typed line and the ending's lines are all green.
    for (const auto& [row, text] : c.rows) {
      if (!text.empty()) {
        EXPECT_EQ(foreground_at(r.screen(), row, 1), 2) << row;
      }
    }
    EXPECT_EQ(r.console.cursor(), (con::Cursor{c.cursor_row, 1}));
    EXPECT_EQ(r.row(25), "");  // no dots for the hidden choice
    EXPECT_EQ(r.platform.commands().commands, std::vector<std::string>{c.command});
    EXPECT_EQ(r.platform.file_bytes("TEMP.BAT"), c.temp_bat);
  }
}

}  // namespace
}  // namespace commrepair
