// What the duel looks like on terminals that differ from the usual one: true
// colour, and blinking that the terminal cannot do itself.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "e2e/harness/pty_session.h"

namespace e2e {
namespace {

using Rgb = std::array<int, 3>;

struct Duel {
  using Env = std::map<std::string, std::string>;
  explicit Duel(Env env)
      : session(episode_binary("shootout"), SessionOptions{25, 80, {}, folder.path(), std::move(env), {}}) {}
  ScratchFolder folder;
  PtySession session;
};

bool first_screen(const PtySession& s) { return s.row_text(18).rfind(" E) End Turn", 0) == 0; }

TEST(Display, TrueColourTerminalGetsTheExactVgaColours) {
  Duel d(Duel::Env{{"COLORTERM", "truecolor"}});
  PtySession& s = d.session;
  ASSERT_TRUE(s.wait_for([&] { return first_screen(s); }));
  s.type("C\r");  // Pelm crouches: "(ducked)" beside his marker, in brown
  ASSERT_TRUE(s.wait_for([&] { return s.cell(7, 2).text == "("; })) << s.screen_text();
  const struct {
    int row, column;
    Rgb foreground;
  } cells[] = {
      {7, 2, {0xAA, 0x55, 0x00}},   // brown
      {7, 24, {0xFF, 0xFF, 0x55}},  // yellow marker
      {3, 30, {0xFF, 0x55, 0x55}},  // light red marker
      {2, 10, {0x55, 0x55, 0x55}},  // dark grey arena
      {5, 24, {0xAA, 0xAA, 0xAA}},  // light grey table
      {12, 2, {0x00, 0xAA, 0x00}},  // green menu
  };
  for (const auto& c : cells) {
    const ScreenCell cell = s.cell(c.row, c.column);
    EXPECT_EQ(cell.foreground_rgb, c.foreground) << c.row << "," << c.column;
    EXPECT_EQ(cell.background_rgb, (Rgb{0, 0, 0})) << c.row << "," << c.column;
  }
  s.type("47\r");
  EXPECT_EQ(s.wait_for_exit(), 0);
}

// Drawn blinking: the markers vanish and come back at about 2 Hz while the
// duel waits for a line, each change sending those cells alone, never SGR 5.
TEST(Display, DrawnBlinkingTurnsTheMarkersOffAndOnByItself) {
  Duel d(Duel::Env{{"EPISODES_BLINK", "drawn"}});
  PtySession& s = d.session;
  const auto markers_shown = [&] { return s.cell(3, 30).text == "-" && s.cell(7, 24).text == "-"; };
  const auto markers_hidden = [&] {
    for (int c = 30; c < 36; ++c)
      if (s.cell(3, c).text != " ") return false;
    for (int c = 24; c < 30; ++c)
      if (s.cell(7, c).text != " ") return false;
    return true;
  };
  ASSERT_TRUE(s.wait_for([&] { return first_screen(s) && markers_shown(); }));
  for (int change = 0; change < 2; ++change) {
    const size_t before = s.output().size();
    ASSERT_TRUE(s.wait_for(markers_hidden, 3s)) << s.screen_text();
    ASSERT_TRUE(s.wait_for(markers_shown, 3s)) << s.screen_text();
    // Two six-cell markers, twice, with their moves: far from a repaint.
    EXPECT_LT(s.output().size() - before, 120u) << testing::PrintToString(s.output().substr(before));
    EXPECT_EQ(s.row_text(1).substr(14, 23), "      Orun is Excellent");
    EXPECT_EQ(s.cursor(), std::make_pair(19, 3));
  }
  EXPECT_FALSE(s.cell(3, 30).blink);
  EXPECT_EQ(s.cell(3, 30).foreground, 12);
  s.type("47\r");
  EXPECT_EQ(s.wait_for_exit(), 0);
}

TEST(Display, BlinkingIsTheTerminalsOwnByDefaultAndSteadyWhenOff) {
  const struct {
    std::string setting;
    bool blink;
  } cases[] = {{"", true}, {"native", true}, {"off", false}};
  for (const auto& c : cases) {
    Duel d(Duel::Env{{"EPISODES_BLINK", c.setting}});
    PtySession& s = d.session;
    ASSERT_TRUE(s.wait_for([&] { return first_screen(s); })) << c.setting;
    EXPECT_EQ(s.cell(3, 30).text, "-") << c.setting;
    EXPECT_EQ(s.cell(3, 30).blink, c.blink) << c.setting;
    EXPECT_EQ(s.cell(7, 24).blink, c.blink) << c.setting;
    s.type("47\r");
    EXPECT_EQ(s.wait_for_exit(), 0) << c.setting;
  }
}

}  // namespace
}  // namespace e2e
