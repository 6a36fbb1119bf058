// The duel in a real pseudo-terminal: the first screen as a user sees it, the
// hidden success input's hand-off, and a terminal too small for the arena.

#include <gtest/gtest.h>

#include "e2e/harness/pty_session.h"

namespace e2e {
namespace {

constexpr int black = 0, green = 2, light_grey = 7, dark_grey = 8, light_red = 12, yellow = 14;

struct Duel {
  Duel(int rows, int columns)
      : session(episode_binary("shootout"), SessionOptions{rows, columns, {}, folder.path(), {}, {}}) {}
  ScratchFolder folder;
  PtySession session;
};

// The text of `length` cells from (row, column).
std::string text_at(const PtySession& s, int row, int column, int length) {
  std::string text;  // cell by cell: a glyph may take several bytes
  for (int c = column; c < column + length; ++c) {
    const std::string t = s.cell(row, c).text;
    text += t.empty() ? " " : t;
  }
  return text;
}

// Every non-blank cell of the run has the given colour and blinking.
void expect_colours(const PtySession& s, int row, int column, int length, int fg, bool blink) {
  for (int c = column; c < column + length; ++c) {
    const ScreenCell cell = s.cell(row, c);
    if (cell.text == " " || cell.text.empty()) continue;  // a blank (or an erased cell) shows only its background
    EXPECT_EQ(cell.foreground, fg) << row << "," << c;
    EXPECT_EQ(cell.blink, blink) << row << "," << c;
  }
}

TEST(Shootout, FirstScreenInAFullTerminal) {
  Duel d(25, 80);
  PtySession& s = d.session;
  ASSERT_TRUE(s.wait_for([&] {
    return s.row_text(18).rfind(" E) End Turn", 0) == 0 && s.cursor() == std::make_pair(19, 3);
  })) << s.screen_text();

  EXPECT_EQ(text_at(s, 3, 30, 6), "-ORUN-");
  expect_colours(s, 3, 30, 6, light_red, true);
  EXPECT_EQ(text_at(s, 7, 24, 6), "-PELM-");
  expect_colours(s, 7, 24, 6, yellow, true);
  EXPECT_EQ(text_at(s, 1, 15, 23), "      Orun is Excellent");
  expect_colours(s, 1, 15, 23, light_red, false);
  EXPECT_EQ(text_at(s, 9, 15, 27), "   Pelm's jersey is ruffled");
  expect_colours(s, 9, 15, 27, yellow, false);

  EXPECT_EQ(text_at(s, 2, 10, 40), "/--------------------------------------\\");
  EXPECT_EQ(s.cell(3, 10).text, "\u258C");
  EXPECT_EQ(s.cell(5, 11).text, "\u258C");
  EXPECT_EQ(text_at(s, 8, 10, 40), "\\-----------------DOOR-----------------/");
  expect_colours(s, 2, 10, 40, dark_grey, false);
  EXPECT_EQ(text_at(s, 5, 12, 6), "PILLAR");
  EXPECT_EQ(text_at(s, 5, 24, 12), "QUELMS TABLE");
  expect_colours(s, 5, 24, 12, light_grey, false);
  EXPECT_EQ(s.screen_text().find("(ducked)"), std::string::npos);

  EXPECT_EQ(text_at(s, 11, 2, 8), "You have");
  EXPECT_EQ(s.row_text(12).rfind(" L) Move Left", 0), 0u);
  EXPECT_EQ(text_at(s, 12, 29, 17), " 3 action points ");
  EXPECT_EQ(s.row_text(17).rfind(" D) Panicked Double Shot", 0), 0u);
  expect_colours(s, 12, 1, 13, green, false);
  EXPECT_EQ(text_at(s, 19, 1, 2), "? ");

  // Every cell of the duel's rows has a black background of its own, never
  // the terminal's default; nothing is bold.
  for (int r = 1; r <= 24; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const ScreenCell cell = s.cell(r, c);
      ASSERT_EQ(cell.background, black) << r << "," << c;
      ASSERT_FALSE(cell.bold) << r << "," << c;
    }
  }
}

TEST(Shootout, HiddenSuccessInputHandsOffAtOnce) {
  Duel d(25, 80);
  ASSERT_TRUE(d.session.wait_for_text(" E) End Turn"));
  d.session.type("47\r");
  EXPECT_EQ(d.session.wait_for_exit(), 0);
  EXPECT_EQ(d.folder.file("TEMP.BAT"), "set ORUN=F1 \r\n");
}

// A small stack limit (ulimit -s 112) leaves room for the whole duel: no
// large buffer of ours or of the terminfo library's stands on the stack.
TEST(Shootout, StartsAndPlaysUnderASmallStackLimit) {
  ScratchFolder folder;
  SessionOptions options{25, 80, {}, folder.path(), {}, {}};
  options.stack_limit_kib = 112;
  PtySession s(episode_binary("shootout"), options);
  ASSERT_TRUE(s.wait_for_text(" E) End Turn")) << s.screen_text();
  s.type("C\r");
  ASSERT_TRUE(s.wait_for_text("(ducked)")) << s.screen_text();
  s.type("47\r");
  EXPECT_EQ(s.wait_for_exit(), 0);
  EXPECT_EQ(folder.file("TEMP.BAT"), "set ORUN=F1 \r\n");
}

TEST(Shootout, SmallTerminalGetsThePlainSizeMessageUntilResized) {
  Duel d(20, 60);
  ASSERT_TRUE(d.session.wait_for_text("This episode needs a terminal of at least 80x24;"));
  EXPECT_TRUE(d.session.wait_for_text("60x20."));
  EXPECT_EQ(d.session.screen_text().find("-ORUN-"), std::string::npos);
  d.session.resize(24, 80);
  ASSERT_TRUE(d.session.wait_for_text(" E) End Turn"));
  EXPECT_EQ(text_at(d.session, 3, 30, 6), "-ORUN-");
}

}  // namespace
}  // namespace e2e
