// The runner's screen over a real Console on the test platform: what the
// batch's output leaves in the model, and what the terminal is asked.
#include "runbat/console_screen.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "console/testing/test_platform.h"

namespace runbat {
namespace {

using con::Cursor;
using con::DisplayMode;
using con::testing::trimmed_row;

struct Runner {
  con::testing::TestPlatform platform;
  con::Console console{platform, ConsoleScreen::lines()};
  ConsoleScreen screen{console, platform};
  con::testing::ScriptedTerminal& terminal() { return platform.keys(); }
  std::string row(int r) const { return trimmed_row(console.screen(), r); }
};

TEST(ConsoleScreen, WritesAtTheCursorsLineAsRow25AndTheWholeScreenScrolls) {
  Runner run;
  run.screen.write("one\r\ntwo\tx\r\n");
  EXPECT_EQ(run.row(23), "one");
  EXPECT_EQ(run.row(24), "two     x");
  EXPECT_EQ(run.console.cursor(), (Cursor{25, 1}));
  EXPECT_TRUE(run.terminal().display_switches.empty());
  EXPECT_TRUE(run.terminal().pc_defaults_as_terminal);
  EXPECT_FALSE(run.screen.shows_pc_colours());
}

TEST(ConsoleScreen, AnsiColoursAndPlacesGoIntoTheModelAndMakeColoursReal) {
  Runner run;
  run.screen.write("\x1b[1;33;44mgold\x1b[0m \x1b[10;20Hthere");
  EXPECT_EQ(run.console.screen().at(25, 1), (con::Cell{'g', con::Attribute::make(14, 1, false)}));
  EXPECT_EQ(run.console.screen().at(25, 5).attr, con::default_attribute);
  EXPECT_EQ(run.row(10).substr(19), "there");
  EXPECT_FALSE(run.terminal().pc_defaults_as_terminal);
}

// COLOR recolours every cell at once, glyphs kept, and the text after it;
// an ANSI.SYS brightening afterwards starts from COLOR's colours. COLOR
// alone gives back grey on black as the terminal's own colours. At the
// terminal's cursor, the shell's rows above the runner's stay as they are.
TEST(ConsoleScreen, ColoursTakeTheWholeScreenAndComeBackAlone) {
  Runner run;
  run.screen.write("\x1b[31mred\r\n\r\n");
  run.screen.set_colours(con::Attribute::make(14, 1, false));
  EXPECT_FALSE(run.terminal().pc_defaults_as_terminal);
  EXPECT_EQ(run.console.screen().at(23, 1), (con::Cell{'r', 0x1E}));
  EXPECT_EQ(run.console.screen().at(24, 80), (con::Cell{' ', 0x1E}));
  EXPECT_EQ(run.console.screen().at(22, 80), con::Cell{});
  run.screen.write("a\x1b[5mb");
  EXPECT_EQ(run.console.screen().at(25, 1), (con::Cell{'a', 0x1E}));
  EXPECT_EQ(run.console.screen().at(25, 2), (con::Cell{'b', 0x9E}));
  run.screen.set_colours(std::nullopt);
  EXPECT_TRUE(run.terminal().pc_defaults_as_terminal);
  EXPECT_EQ(run.console.screen().at(25, 2), (con::Cell{'b', con::default_attribute}));
  EXPECT_EQ(run.console.current_attribute(), con::default_attribute);
  run.screen.clear();
  run.screen.write("x");
  run.screen.set_colours(con::Attribute::make(14, 1, false));
  EXPECT_EQ(run.console.screen().at(25, 80), (con::Cell{' ', 0x1E}));
  EXPECT_EQ(run.console.screen().at(1, 1), (con::Cell{'x', 0x1E}));
}

TEST(ConsoleScreen, TheTitleAndTheSizeAskedGoToTheTerminalAndTheModelStays) {
  Runner run;
  run.screen.set_title("Quest");
  run.screen.ask_size(100, 40);
  EXPECT_EQ(run.terminal().titles, std::vector<std::string>{"Quest"});
  using Asked = con::testing::ScriptedTerminal::WindowSize;
  EXPECT_EQ(run.terminal().window_sizes_asked, (std::vector<Asked>{Asked{100, 40}}));
  run.screen.write("\x1b[40;100H");
  EXPECT_EQ(run.console.cursor(), (Cursor{25, 80}));
}

TEST(ConsoleScreen, TheFirstClearOrEraseTakesTheWholeScreenOnce) {
  for (const bool by_sequence : {false, true}) {
    Runner run;
    run.screen.write("before\r\n");
    if (by_sequence) {
      run.screen.write("\x1b[2J");
    } else {
      run.screen.clear();
    }
    run.screen.clear();
    EXPECT_TRUE(run.screen.shows_pc_colours());
    ASSERT_EQ(run.terminal().display_switches.size(), 1u) << by_sequence;
    const DisplayMode mode = run.terminal().display_switches[0].mode;
    EXPECT_EQ(mode.kind, DisplayMode::Kind::full_screen);
    EXPECT_EQ(mode.bottom_row(), con::screen_rows);
    EXPECT_EQ(run.console.cursor(), (Cursor{1, 1}));
  }
}

TEST(ConsoleScreen, CtrlCAtAKeyReadIsAnInterrupt) {
  Runner run;
  run.terminal().press(con::Key::interrupt());
  run.terminal().type("y");
  EXPECT_EQ(run.screen.read_key(std::nullopt).kind, KeyRead::Kind::interrupted);
  EXPECT_EQ(run.screen.read_key(std::nullopt).code, 'y');
  run.terminal().press(con::Key::interrupt());
  EXPECT_TRUE(run.screen.interrupted());
  EXPECT_FALSE(run.screen.interrupted());
}

// A batch that writes without waiting is shown as it goes, at least every
// 50 ms of the (virtual) clock, not once per line; between lines too, when
// nothing more is written.
TEST(ConsoleScreen, WhileTheBatchWritesWithoutWaitingTheScreenIsSentEvery50Milliseconds) {
  Runner run;
  con::testing::VirtualClock& clock = run.platform.virtual_clock();
  std::vector<con::Nanoseconds> sent;
  run.terminal().on_present = [&](const con::ScreenModel&, Cursor) { sent.push_back(clock.now()); };
  const con::Nanoseconds start = clock.now();
  for (int i = 0; i < 20; ++i) {
    run.screen.write("line " + std::to_string(i) + "\r\n");
    clock.advance(std::chrono::milliseconds(10));
  }
  ASSERT_GE(sent.size(), 3u);
  EXPECT_LE(sent.size(), 5u);
  EXPECT_LE(sent[0] - start, ConsoleScreen::flush_interval + std::chrono::milliseconds(10));
  for (size_t i = 1; i < sent.size(); ++i)
    EXPECT_LE(sent[i] - sent[i - 1], ConsoleScreen::flush_interval + std::chrono::milliseconds(10)) << i;

  clock.advance(ConsoleScreen::flush_interval);
  EXPECT_FALSE(run.screen.interrupted());  // what was left is sent
  const size_t before = sent.size();
  run.screen.write("last");
  EXPECT_FALSE(run.screen.interrupted());
  EXPECT_EQ(sent.size(), before);
  clock.advance(ConsoleScreen::flush_interval);
  EXPECT_FALSE(run.screen.interrupted());
  EXPECT_EQ(sent.size(), before + 1);
  EXPECT_EQ(trimmed_row(run.terminal().shown, 25), "last");
  EXPECT_FALSE(run.screen.interrupted());
  EXPECT_EQ(sent.size(), before + 1);  // nothing new: nothing sent
}

// Written at once, a long text is still sent before any of its lines leaves
// the 25-row screen, so output that is not a terminal gets every line.
TEST(ConsoleScreen, ALongTextIsSentBeforeItsLinesLeaveTheScreen) {
  Runner run;
  std::set<std::string> seen;
  run.terminal().on_present = [&](const con::ScreenModel& model, Cursor) {
    for (int r = 1; r <= con::screen_rows; ++r) seen.insert(trimmed_row(model, r));
  };
  std::string text;
  for (int i = 0; i < 200; ++i) text += "L" + std::to_string(i) + "\r\n";
  text += std::string(400, 'w');  // rows of one line, wrapped
  run.screen.write(text);
  for (int i = 0; i < 200 - con::screen_rows; ++i) EXPECT_TRUE(seen.count("L" + std::to_string(i))) << i;
  EXPECT_LE(run.terminal().presents, 200 / 10);
}

// Text written at once and then cleared (by CLS or ANSI.SYS's erase) is sent
// before the clear, so output that is not a terminal gets it too.
TEST(ConsoleScreen, TextBeforeAClearIsSentBeforeIt) {
  for (const bool by_sequence : {false, true}) {
    Runner run;
    std::set<std::string> seen;
    run.terminal().on_present = [&](const con::ScreenModel& model, Cursor) {
      for (int r = 1; r <= con::screen_rows; ++r) seen.insert(trimmed_row(model, r));
    };
    run.screen.write("one\r\n");
    if (by_sequence) {
      run.screen.write("two\x1b[2Jthree");
    } else {
      run.screen.write("two");
      run.screen.clear();
      run.screen.write("three");
    }
    run.platform.virtual_clock().advance(ConsoleScreen::flush_interval);
    EXPECT_FALSE(run.screen.interrupted());
    EXPECT_TRUE(seen.count("one")) << by_sequence;
    EXPECT_TRUE(seen.count("two")) << by_sequence;
    EXPECT_EQ(trimmed_row(run.terminal().shown, 1), "three") << by_sequence;
  }
}

TEST(ConsoleScreen, BelBeepsThroughTheToneOutput) {
  Runner run;
  run.screen.write("ding\a");
  ASSERT_EQ(run.platform.tone_log().played.size(), 1u);
  EXPECT_EQ(run.platform.tone_log().played[0].first.divisor, 1331u);
  EXPECT_EQ(run.row(25), "ding");
}

// After a program, the runner goes on where the terminal says the cursor is.
TEST(ConsoleScreen, AfterAProgramTheLinesGoOnAtTheReportedColumn) {
  Runner run;
  run.screen.write("old text\r\n");
  run.screen.before_program();
  run.terminal().cursor_report = Cursor{7, 12};
  run.screen.after_program();
  EXPECT_EQ(run.terminal().cursor_queries, 1);
  ASSERT_EQ(run.terminal().display_switches.size(), 1u);
  EXPECT_EQ(run.terminal().display_switches[0].mode.kind, DisplayMode::Kind::inline_lines);
  EXPECT_EQ(run.terminal().display_switches[0].column, 12);
  EXPECT_EQ(run.console.cursor(), (Cursor{25, 12}));
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(run.row(r), "") << r;  // the program's screen is not ours
  run.screen.write("more");
  EXPECT_EQ(run.row(25), std::string(11, ' ') + "more");
}

TEST(ConsoleScreen, WithoutAnAnswerTheLinesStartAFreshLine) {
  Runner run;
  run.screen.write("C:\\>");
  run.screen.before_program();
  run.screen.after_program();
  ASSERT_EQ(run.terminal().display_switches.size(), 1u);
  EXPECT_EQ(run.terminal().display_switches[0].column, 0);
  EXPECT_EQ(run.console.cursor(), (Cursor{25, 1}));
  EXPECT_EQ(run.console.screen().scroll_count(), 1u);
}

// On the whole screen the program's cells stay on the terminal, under a
// blank model: what the runner held before is no longer there.
TEST(ConsoleScreen, OnTheWholeScreenAProgramsCellsAreAdoptedAndTheCursorMoves) {
  Runner run;
  run.screen.clear();
  run.screen.write("title");
  run.screen.before_program();
  run.terminal().cursor_report = Cursor{30, 100};  // beyond the 80x25: clamped
  run.screen.after_program();
  EXPECT_EQ(run.terminal().display_switches.size(), 1u);
  EXPECT_EQ(run.row(1), "");
  EXPECT_EQ(run.console.cursor(), (Cursor{25, 80}));
  EXPECT_EQ(run.terminal().program_screens_adopted, std::vector<Cursor>{(Cursor{25, 80})});
  run.screen.write("\r\nnext");  // the whole screen scrolls, cursor on the bottom row
  EXPECT_EQ(run.row(25), "next");
  // Without an answer (piped keys), a fresh line at the bottom, the screen
  // scrolled, wherever the runner's own cursor stood.
  run.screen.write("\x1b[3;1H");
  const auto scrolls = run.console.screen().scroll_count();
  run.terminal().cursor_report.reset();
  run.screen.before_program();
  run.screen.after_program();
  EXPECT_EQ(run.console.cursor(), (Cursor{25, 1}));
  EXPECT_EQ(run.console.screen().scroll_count(), scrolls + 1);
  EXPECT_EQ(run.terminal().program_screens_adopted.back(), (Cursor{25, 1}));
}

// The model never held what a program drew, so a clear after one starts the
// whole screen afresh (cleared and drawn whole); without a program, a clear
// is only the model's.
TEST(ConsoleScreen, AClearAfterAProgramClearsTheTerminalAgain) {
  for (const bool by_sequence : {false, true}) {
    Runner run;
    run.screen.clear();
    run.screen.before_program();
    run.screen.after_program();
    if (by_sequence) {
      run.screen.write("\x1b[2J");
    } else {
      run.screen.clear();
    }
    run.screen.clear();
    ASSERT_EQ(run.terminal().display_switches.size(), 2u) << by_sequence;
    EXPECT_EQ(run.terminal().display_switches[1].mode.kind, DisplayMode::Kind::full_screen);
  }
}

}  // namespace
}  // namespace runbat
