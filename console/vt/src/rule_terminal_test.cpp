// The tests' terminal model: the two rule sets part exactly where xterm and
// libvterm do, and agree on the rest the renderer relies on.
#include "rule_terminal.h"

#include <gtest/gtest.h>

#include <string>

namespace con::vt {
namespace {

// Each row feeds one byte string to a RuleCheck and states whether the two models must end up
// different. In the first row the region ends at row 24 of 25 and the cursor starts on row 23: two
// down stops at 24 under the strict rules but reaches 25 under libvterm's, so the x lands on
// different rows.
TEST(RuleTerminal, TheRuleSetsPartWhereTerminalsDo) {
  const struct {
    const char* what;
    std::string bytes;
    bool bce;
    bool differ;
  } cases[] = {
      {"a move down stops at the region's bottom", "\x1b[1;24r\x1b[23;5H\x1b[2Bx", true, true},
      {"a move up from below the region is free", "\x1b[1;24r\x1b[25;5H\x1b[3Ax", true, false},
      {"a move up stops at the region's top", "\x1b[5;24r\x1b[6;1H\x1b[3Ax", true, true},
      {"a move down from below the region is free", "\x1b[5;20r\x1b[21;1H\x1b[2Bx", true, false},
      {"a line feed scrolls at the bottom in both", "\x1b[1;24r\x1b[24;1Hx\n", true, false},
      {"a repeat right after its glyph", "ab\x1b[5b", true, false},
      {"a repeat after a move", "ab\x1b[5G\x1b[3b", true, true},
      {"an erase in the pen's background, with bce", "\x1b[41m\x1b[K\x1b[2;1H\x1b[5X", true, false},
      {"an erase in the pen's background, without", "\x1b[41m\x1b[K", false, true},
      {"a scroll's new row, without bce", "\x1b[41m\x1b[25;1H\n", false, true},
      {"origin mode: rows count from the region's top", "\x1b[3;20r\x1b[?6h\x1b[2;1Hx\x1b[?6l", true, false},
  };
  for (const auto& c : cases) {
    // A new pair for each case, so margins, pen and cursor don't carry over; both cursors start at
    // the top left and the whole screen is compared.
    RuleCheck check(25, 80, c.bce, false, 25, 80);
    check.feed(c.bytes);
    EXPECT_EQ(!check.difference().empty(), c.differ) << c.what << ": " << check.difference();
  }
}

TEST(RuleTerminal, ReadsGlyphsColoursAndTheCursor) {
  RuleTerminal t(25, 80, TerminalRules::vt100_family(true));
  // The three UTF-8 bytes of the block make one glyph in column 2, so z, q and r follow in columns
  // 3 to 5 and the cursor ends in column 6.
  t.feed("\x1b[3;2H\x1b[5;91;44m\xe2\x96\x88z\x1b[0;38;5;130mq\x1b[48;2;170;85;0mr");
  EXPECT_EQ(t.at(3, 2).glyph, U'\u2588');
  EXPECT_TRUE(t.at(3, 2).pen.blink);
  // Bright colours are kept as palette indices: 91 - 90 + 8 = 9.
  EXPECT_EQ(t.at(3, 3).pen.foreground.value, 9);
  EXPECT_EQ(t.at(3, 3).pen.background.value, 4);
  EXPECT_EQ(t.at(3, 4).pen.foreground.value, 130);
  EXPECT_EQ(t.at(3, 5).pen.background.value, 0xAA5500);
  EXPECT_EQ(t.cursor_row(), 3);
  EXPECT_EQ(t.cursor_column(), 6);
  // Autowrap off: the last column is written over; the cursor stays.
  t.feed("\x1b[?7l\x1b[80Gxy");
  EXPECT_EQ(t.at(3, 80).glyph, U'y');
  // With autowrap still on, the y would have wrapped to this cell.
  EXPECT_EQ(t.at(4, 1).glyph, U' ');
  EXPECT_EQ(t.cursor_column(), 80);
}

}  // namespace
}  // namespace con::vt
