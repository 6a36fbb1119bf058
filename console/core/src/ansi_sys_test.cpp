#include "console/ansi_sys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace con {
namespace {

// A screen with the teletype's start: the bottom row, column 1, grey on black.
struct Screen {
  ScreenModel model;
  Cursor cursor{screen_rows, 1};
  std::uint8_t attribute = default_attribute;
  AnsiSys ansi;
  int bells = 0;

  DosOutputEffects write(std::string_view bytes) {
    return ansi.write(bytes, TextScreen{model, cursor, attribute, screen_rows}, [this] { ++bells; });
  }
  std::string row(int r) const {
    std::string text = model.row_text(r);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

// ---- The table: bytes written from the top-left cell, and the cursor and
// attribute they leave, with the text of row 1 ----

struct Case {
  const char* name;
  std::string bytes;
  Cursor cursor;
  std::uint8_t attribute;
  std::string row1;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> table{
      {"plain text", "AB", {1, 3}, 7, "AB"},
      {"CR returns, text overwrites", "ABC\rx", {1, 2}, 7, "xBC"},
      {"LF keeps the column", "AB\n", {2, 3}, 7, "AB"},
      {"BS moves back without erasing", "AB\b", {1, 2}, 7, "AB"},
      {"BS at column 1 stays", "\b", {1, 1}, 7, ""},
      {"TAB to the next stop", "A\tB", {1, 10}, 7, "A       B"},
      {"TAB on a stop goes a whole stop", "12345678\tX", {1, 18}, 7, "12345678        X"},
      {"ESC not before [ is a glyph", "\x1bX", {1, 3}, 7, "\x1bX"},
      {"CUP", "\x1b[3;10H", {3, 10}, 7, ""},
      {"CUP with f, one parameter", "\x1b[4f", {4, 1}, 7, ""},
      {"CUP with zeros is home", "\x1b[0;0H", {1, 1}, 7, ""},
      {"CUP clamped to the screen", "\x1b[99;200H", {25, 80}, 7, ""},
      {"CUP column only", "\x1b[;5H", {1, 5}, 7, ""},
      {"CUD, CUF", "\x1b[2B\x1b[3C", {3, 4}, 7, ""},
      {"CUU and CUB clamped", "\x1b[5;5H\x1b[9A\x1b[9D", {1, 1}, 7, ""},
      {"CUD and CUF clamped", "\x1b[99B\x1b[99C", {25, 80}, 7, ""},
      {"a move of 0 is 1", "\x1b[0C", {1, 2}, 7, ""},
      {"save and restore", "\x1b[2;3H\x1b[s\x1b[9;9H\x1b[u", {2, 3}, 7, ""},
      {"SGR foreground and background, PC order", "\x1b[31;44m", {1, 1}, Attribute::make(4, 1, false), ""},
      {"SGR bold is bright", "\x1b[1;32m", {1, 1}, Attribute::make(10, 0, false), ""},
      {"SGR blink", "\x1b[5m", {1, 1}, Attribute::make(7, 0, true), ""},
      {"SGR reverse", "\x1b[7m", {1, 1}, Attribute::make(0, 7, false), ""},
      {"SGR concealed", "\x1b[36;41;8m", {1, 1}, Attribute::make(4, 4, false), ""},
      {"SGR 0 resets", "\x1b[1;5;31m\x1b[0m", {1, 1}, 7, ""},
      {"SGR alone resets", "\x1b[33m\x1b[m", {1, 1}, 7, ""},
      {"SGR bright survives a colour", "\x1b[1m\x1b[34m", {1, 1}, Attribute::make(9, 0, false), ""},
      {"SGR ignores what ANSI.SYS lacks", "\x1b[39;49;38m", {1, 1}, 7, ""},
      {"text takes the colour", "\x1b[32mA", {1, 2}, Attribute::make(2, 0, false), "A"},
      {"report request ignored", "\x1b[6nA", {1, 2}, 7, "A"},
      {"mode sets ignored", "\x1b[=7h\x1b[?7l\x1b[=3hA", {1, 2}, 7, "A"},
      {"key reassignment ignored, string and all", "\x1b[0;59;\"DIR\";13pA", {1, 2}, 7, "A"},
      {"key reassignment with a ; in its string", "\x1b[\"a;b\"pA", {1, 2}, 7, "A"},
      {"unknown final byte swallowed", "\x1b[5ZA", {1, 2}, 7, "A"},
      {"a control byte breaks a sequence off", "\x1b[3\rA", {1, 2}, 7, "A"},
  };
  return table;
}

TEST(AnsiSys, TableOfBytesAndWhatTheyLeave) {
  for (const Case& c : cases()) {
    Screen s;
    s.cursor = Cursor{1, 1};
    s.write(c.bytes);
    EXPECT_EQ(s.cursor, c.cursor) << c.name;
    EXPECT_EQ(s.attribute, c.attribute) << c.name;
    EXPECT_EQ(s.row(1), c.row1) << c.name;
  }
}

TEST(AnsiSys, EverySplitOfASequenceActsAsTheWhole) {
  const std::string bytes = "\x1b[1;33;44m\x1b[12;40HX\x1b[\"k\"p\x1b[2AY";
  Screen whole;
  whole.write(bytes);
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    Screen split;
    split.write(bytes.substr(0, cut));
    split.write(bytes.substr(cut));
    EXPECT_EQ(split.cursor, whole.cursor) << cut;
    EXPECT_EQ(split.attribute, whole.attribute) << cut;
    for (int r = 1; r <= screen_rows; ++r) EXPECT_EQ(split.model.row_text(r), whole.model.row_text(r)) << cut;
  }
}

TEST(AnsiSys, EraseOfTheScreenFillsInTheColourAndHomes) {
  Screen s;
  s.write("junk\x1b[44m");
  const DosOutputEffects effects = s.write("\x1b[2J");
  EXPECT_TRUE(effects.screen_erased);
  EXPECT_EQ(s.cursor, (Cursor{1, 1}));
  EXPECT_EQ(s.model.at(25, 1), (Cell{' ', Attribute::make(7, 1, false)}));
  EXPECT_EQ(s.model.at(1, 80), (Cell{' ', Attribute::make(7, 1, false)}));
  // Only the whole screen: ED 0 and 1 are not ANSI.SYS's.
  s.write("AB\x1b[J\x1b[1J");
  EXPECT_EQ(s.row(1), "AB");
}

TEST(AnsiSys, EraseOfTheLineFromTheCursorOn) {
  Screen s;
  s.cursor = Cursor{1, 1};
  s.write("ABCDEF\x1b[1;3H\x1b[41m\x1b[K");
  EXPECT_EQ(s.row(1), "AB");
  EXPECT_EQ(s.model.at(1, 3).attr, Attribute::make(7, 4, false));
  EXPECT_EQ(s.model.at(1, 80).attr, Attribute::make(7, 4, false));
  EXPECT_EQ(s.model.at(1, 2).attr, default_attribute);
  EXPECT_EQ(s.cursor, (Cursor{1, 3}));
}

TEST(AnsiSys, EffectsSayWhatTheDisplayMustKnow) {
  Screen s;
  EXPECT_FALSE(s.write("plain\x1b[0m\x1b[m\x1b[5;5H").colour_set);
  EXPECT_TRUE(s.write("\x1b[37;40m").colour_set);  // real grey on black, asked for
  EXPECT_FALSE(s.write("\x1b[2").screen_erased);
  EXPECT_TRUE(s.write("J").screen_erased);
}

TEST(AnsiSys, TheWholeScreenScrollsAndTheCursorWrapsAtOnce) {
  Screen s;
  s.cursor = Cursor{1, 1};
  s.write("top\r\n");
  s.write("\x1b[25;1Hbottom");
  s.write(std::string(80 - 6, '.'));  // the last cell: the teletype scrolls at once
  EXPECT_EQ(s.cursor, (Cursor{25, 1}));
  EXPECT_EQ(s.row(1), "");  // "top" went off the screen
  EXPECT_EQ(s.row(24).substr(0, 6), "bottom");
  EXPECT_EQ(s.row(25), "");
  EXPECT_EQ(s.model.scroll_count(), 1u);
}

TEST(AnsiSys, TheEpisodesWindowKeepsRow25) {
  Screen s;
  s.model.at(25, 1) = Cell{'K', default_attribute};
  s.cursor = Cursor{24, 1};
  s.ansi.write("a\r\nb", TextScreen{s.model, s.cursor, s.attribute, window_rows}, nullptr);
  EXPECT_EQ(s.row(23), "a");
  EXPECT_EQ(s.row(24), "b");
  EXPECT_EQ(s.row(25), "K");
}

TEST(AnsiSys, BellIsCalledAfterTheTextBeforeIt) {
  Screen s;
  std::string seen;
  s.ansi.write("AB\aC", TextScreen{s.model, s.cursor, s.attribute, screen_rows}, [&] { seen = s.row(screen_rows); });
  EXPECT_EQ(seen, "AB");
  EXPECT_EQ(s.row(screen_rows), "ABC");
}

// A sequence that never ends (a key string without its closing quote) is
// given up at the cap: what follows is text again, and sequences work.
TEST(AnsiSys, AnOverlongSequenceIsGivenUpAndTheDriverRecovers) {
  Screen s;
  s.cursor = Cursor{1, 1};
  s.write("\x1b[\"" + std::string(AnsiSys::longest_sequence * 4, 'x'));
  s.write("\x1b[32mOK");
  EXPECT_EQ(s.attribute, Attribute::make(2, 0, false));
  EXPECT_EQ(s.model.at(s.cursor.row, s.cursor.column - 2).ch, 'O');
  EXPECT_EQ(s.model.at(s.cursor.row, s.cursor.column - 1), (Cell{'K', Attribute::make(2, 0, false)}));
}

}  // namespace
}  // namespace con
