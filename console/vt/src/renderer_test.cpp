#include "console/vt/renderer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace con {
namespace {

constexpr std::uint8_t green = Attribute::make(2, 0, false);

void write_text(ScreenModel& model, int row, int column, std::string_view text, std::uint8_t attr = green) {
  for (char c : text) model.at(row, column++) = Cell{static_cast<std::uint8_t>(c), attr};
}

struct Frames {
  explicit Frames(DisplayMode mode, RenderStyle style = {}, int rows = 25, int columns = 80) : renderer(mode, style) {
    renderer.set_terminal_size(rows, columns);
  }
  std::string frame(const ScreenModel& model, Cursor cursor = {1, 1}) {
    std::string out;
    renderer.render(model, cursor, out);
    return out;
  }
  Renderer renderer;
};

ScreenModel filled(std::uint8_t attr) {
  ScreenModel model;
  model.fill(Cell{' ', attr});
  return model;
}

// ---- Full screen: diffs ----

TEST(Renderer, FirstFrameTakesTheTerminalAndDrawsEveryCell) {
  Frames f(DisplayMode::full_screen(24));
  ScreenModel model = filled(green);
  write_text(model, 25, 1, "bottom");
  const std::string out = f.frame(model);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[?7l\x1b[?25h\x1b[1;24r\x1b[2J", 0), 0u) << out;
  EXPECT_NE(out.find("\x1b[0;32;40m"), std::string::npos);
  EXPECT_NE(out.find("bottom"), std::string::npos);
  EXPECT_GE(out.size(), 2000u);  // 80x25 cells
}

TEST(Renderer, UnchangedFrameSendsNothingAndOneCellSendsAFewBytes) {
  Frames f(DisplayMode::full_screen(24));
  ScreenModel model = filled(green);
  f.frame(model);
  EXPECT_EQ(f.frame(model), "");
  model.at(5, 10).ch = 'X';
  EXPECT_EQ(f.frame(model), "\x1b[5;10HX\x1b[1;1H");
  model.at(5, 11) = Cell{'Y', Attribute::make(14, 0, false)};
  EXPECT_EQ(f.frame(model, {5, 12}), "\x1b[5;11H\x1b[93mY");
}

TEST(Renderer, BlanksDifferingOnlyInForegroundAreNotSentAgain) {
  Frames f(DisplayMode::full_screen(24));
  f.frame(filled(green));
  EXPECT_EQ(f.frame(filled(Attribute::make(7, 0, false))), "");
  EXPECT_GE(f.frame(filled(Attribute::make(7, 1, false))).size(), 2000u);
}

TEST(Renderer, ShortGapsAreWrittenThroughInsteadOfMovedOver) {
  Frames f(DisplayMode::full_screen(24));
  ScreenModel model = filled(green);
  write_text(model, 3, 1, "abcdefghij");
  f.frame(model, {3, 10});
  write_text(model, 3, 1, "AbcDefghIj");
  // From column 10 back to 1 is a carriage return; two unchanged cells are
  // written through, four are moved over.
  EXPECT_EQ(f.frame(model, {3, 10}), "\rAbcD\x1b[9GI");
}

TEST(Renderer, CursorShowsAtTheConsoleCursorAndWrapPendingOnTheLastColumn) {
  Frames f(DisplayMode::full_screen(24));
  ScreenModel model = filled(green);
  f.frame(model);
  EXPECT_EQ(f.frame(model, {7, 33}), "\x1b[7;33H");
  EXPECT_EQ(f.frame(model, {24, 0}), "\x1b[24;80H");
  EXPECT_EQ(f.frame(model, {24, 0}), "");
}

TEST(Renderer, GlyphsThatMayDrawWidePlaceTheCursorAgain) {
  Frames f(DisplayMode::full_screen(24));
  ScreenModel model = filled(green);
  f.frame(model);
  model.at(2, 10).ch = 0xDB;
  model.at(2, 11).ch = 0xDB;
  model.at(2, 12).ch = 'a';
  EXPECT_EQ(f.frame(model, {2, 13}), "\x1b[2;10H\u2588\x1b[11G\u2588\x1b[12Ga");
}

TEST(Renderer, TheLastCellOfARowLeavesTheCursorPlacedAgain) {
  Frames f(DisplayMode::full_screen(24));
  ScreenModel model = filled(green);
  f.frame(model);
  model.at(4, 80).ch = 'Z';
  EXPECT_EQ(f.frame(model, {4, 80}), "\x1b[4;80HZ\x1b[80G");
}

// ---- Full screen: scrolling ----

TEST(Renderer, WindowScrollIsSentAsARealScrollInsideTheRegion) {
  Frames f(DisplayMode::full_screen(25));
  ScreenModel model = filled(green);
  for (int r = 1; r <= 24; ++r) write_text(model, r, 1, "row " + std::to_string(r));
  write_text(model, 25, 1, "kept");
  f.frame(model, {23, 1});
  model.scroll_window(green);
  write_text(model, 24, 1, "new");
  const std::string out = f.frame(model, {24, 4});
  EXPECT_EQ(out.rfind("\x1b[24;1H\n", 0), 0u) << out;
  EXPECT_EQ(out.find("row"), std::string::npos);
  EXPECT_EQ(out.find("kept"), std::string::npos);
  EXPECT_NE(out.find("new"), std::string::npos);
  EXPECT_LT(out.size(), 120u);
  // Two more scrolls at once: two line feeds.
  model.scroll_window(green);
  model.scroll_window(green);
  const std::string two = f.frame(model, {24, 1});
  EXPECT_EQ(two.rfind("\n\n\x1b[23;1H", 0), 0u) << testing::PrintToString(two);
  EXPECT_LT(two.size(), 200u);
}

TEST(Renderer, AScrollOfTheWholeWindowRedrawsInstead) {
  Frames f(DisplayMode::full_screen(25));
  ScreenModel model = filled(green);
  f.frame(model);
  for (int i = 0; i < 30; ++i) model.scroll_window(green);
  write_text(model, 25, 1, "x");
  const std::string out = f.frame(model);
  EXPECT_EQ(out.find('\n'), std::string::npos);
  EXPECT_GE(out.size(), 24u * 80u);
}

// ---- Colours ----

TEST(Renderer, PcColoursMapToAnsiWithEveryBackgroundSent) {
  const std::map<std::uint8_t, std::string> cases = {
      {Attribute::make(0, 0, false), "0;30;40"},  {Attribute::make(1, 0, false), "0;34;40"},
      {Attribute::make(2, 0, false), "0;32;40"},  {Attribute::make(3, 0, false), "0;36;40"},
      {Attribute::make(4, 0, false), "0;31;40"},  {Attribute::make(5, 0, false), "0;35;40"},
      {Attribute::make(6, 0, false), "0;33;40"},  {Attribute::make(7, 0, false), "0;37;40"},
      {Attribute::make(8, 0, false), "0;90;40"},  {Attribute::make(9, 0, false), "0;94;40"},
      {Attribute::make(12, 0, false), "0;91;40"}, {Attribute::make(14, 0, false), "0;93;40"},
      {Attribute::make(15, 0, false), "0;97;40"}, {Attribute::make(7, 1, false), "0;37;44"},
      {Attribute::make(7, 4, false), "0;37;41"},  {Attribute::make(7, 6, false), "0;37;43"},
      {Attribute::make(2, 0, true), "0;5;32;40"},
  };
  for (const auto& [attr, params] : cases) {
    Frames f(DisplayMode::full_screen(24));
    const std::string out = f.frame(filled(attr));
    EXPECT_NE(out.find("\x1b[" + params + "m"), std::string::npos) << int(attr) << " " << out.substr(0, 60);
  }
}

TEST(Renderer, ColourChangesSendOnlyWhatDiffersAndBlinkGoesOffAgain) {
  Frames f(DisplayMode::full_screen(24));
  ScreenModel model = filled(green);
  f.frame(model);
  model.at(1, 1) = Cell{'a', Attribute::make(2, 0, true)};
  model.at(1, 2) = Cell{'b', Attribute::make(2, 0, false)};
  model.at(1, 3) = Cell{'c', Attribute::make(12, 1, false)};
  EXPECT_EQ(f.frame(model, {1, 4}), "\x1b[5ma\x1b[25mb\x1b[91;44mc");
}

// Whether any SGR sequence in `out` turns blinking on (parameter 5).
bool turns_blink_on(const std::string& out) {
  for (size_t i = out.find("\x1b["); i != std::string::npos; i = out.find("\x1b[", i + 1)) {
    const size_t end = out.find_first_not_of("0123456789;", i + 2);
    if (end == std::string::npos || out[end] != 'm') continue;
    std::string params = ";";
    params.append(out, i + 2, end - i - 2);
    params += ';';
    if (params.find(";5;") != std::string::npos) return true;
  }
  return false;
}

TEST(Renderer, DrawnBlinkingSendsOnlyTheBlinkingCellsAtEachPhase) {
  Frames f(DisplayMode::full_screen(24), RenderStyle{true, false, BlinkStyle::drawn});
  ScreenModel model = filled(green);
  const std::uint8_t blinking_red = Attribute::make(12, 1, true);
  write_text(model, 3, 30, "-O-", blinking_red);
  write_text(model, 4, 1, "steady");
  const std::string first = f.frame(model, {10, 1});
  EXPECT_FALSE(turns_blink_on(first));
  EXPECT_NE(first.find("\x1b[91;44m-O-"), std::string::npos) << first.substr(0, 200);
  EXPECT_TRUE(f.renderer.draws_blinking());
  EXPECT_EQ(f.frame(model, {10, 1}), "");

  // The "off" half: the three cells show their background alone, and the
  // cursor goes back where the program left it.
  f.renderer.set_blink_phase(false);
  EXPECT_EQ(f.frame(model, {10, 1}), "\x1b[3;30H\x1b[91;44m   \x1b[10;1H");
  EXPECT_EQ(f.frame(model, {10, 1}), "");
  f.renderer.set_blink_phase(true);
  EXPECT_EQ(f.frame(model, {10, 1}), "\x1b[3;30H-O-\x1b[10;1H");

  // A frame with no blinking cell left has nothing to blink.
  write_text(model, 3, 30, "   ", green);
  f.frame(model);
  EXPECT_FALSE(f.renderer.draws_blinking());
}

TEST(Renderer, NativeAndOffBlinkingNeverChangeWithThePhase) {
  const struct {
    BlinkStyle style;
    bool sgr5;
  } cases[] = {{BlinkStyle::native, true}, {BlinkStyle::off, false}};
  for (const auto& c : cases) {
    Frames f(DisplayMode::full_screen(24), RenderStyle{true, false, c.style});
    ScreenModel model = filled(green);
    write_text(model, 7, 24, "-PELM-", Attribute::make(14, 0, true));
    const std::string first = f.frame(model);
    EXPECT_EQ(turns_blink_on(first), c.sgr5);
    EXPECT_NE(first.find("-PELM-"), std::string::npos);
    EXPECT_FALSE(f.renderer.draws_blinking());
    f.renderer.set_blink_phase(false);
    EXPECT_EQ(f.frame(model), "");
  }
}

TEST(Renderer, RunsOfEqualCellsAreRepeatedWhereTheTerminalCan) {
  RenderStyle style;
  style.repeat = true;
  Frames f(DisplayMode::full_screen(24), style);
  ScreenModel model = filled(green);
  write_text(model, 3, 1, "ab----------c");
  const std::string first = f.frame(model);
  // Each blank row is one blank and a repeat of 79; the hyphens repeat too.
  EXPECT_NE(first.find(" \x1b[79b"), std::string::npos) << first.substr(0, 120);
  EXPECT_NE(first.find("ab-\x1b[9bc \x1b[66b"), std::string::npos);
  EXPECT_LT(first.size(), 400u);
  EXPECT_EQ(f.frame(model), "");  // what was repeated is known to be shown
  model.at(3, 6).ch = '=';
  EXPECT_EQ(f.frame(model), "\x1b[3;6H=\x1b[1;1H");
}

TEST(Renderer, RepeatIsNotUsedAfterAGlyphThatMayDrawWideOrWhereTheTerminalLacksIt) {
  RenderStyle style;
  style.repeat = true;
  Frames wide(DisplayMode::full_screen(24), style);
  ScreenModel model = filled(green);
  for (int c = 1; c <= 20; ++c) model.at(2, c).ch = 0xDD;
  const std::string out = wide.frame(model);
  EXPECT_EQ(out.find("\xe2\x96\x8c\x1b[19b"), std::string::npos);

  Frames plain(DisplayMode::full_screen(24));  // no repeat: every cell written
  EXPECT_EQ(plain.frame(filled(green)).find('b'), std::string::npos);
}

TEST(Renderer, RepeatFollowsTheTerminalFamily) {
  const struct {
    const char* term;
    bool repeat;
  } cases[] = {{"xterm-256color", true}, {"tmux-256color", true}, {"alacritty", true}, {"foot", true},
               {"linux", false},         {"screen", false},       {"dumb", false},      {nullptr, false}};
  for (const auto& c : cases) {
    const auto style = RenderStyle::from_environment(
        [&](const char* name) -> const char* { return std::string_view(name) == "TERM" ? c.term : nullptr; });
    EXPECT_EQ(style.repeat, c.repeat) << (c.term ? c.term : "(unset)");
  }
}

TEST(Renderer, TrueColourSendsTheVgaPalette) {
  Frames f(DisplayMode::full_screen(24), RenderStyle{true, true});
  const std::string out = f.frame(filled(Attribute::make(6, 1, false)));
  EXPECT_NE(out.find("\x1b[0;38;2;170;85;0;48;2;0;0;170m"), std::string::npos) << out.substr(0, 80);
}

TEST(Renderer, StyleFollowsLocaleAndColorterm) {
  const struct {
    std::map<std::string, std::string> env;
    bool utf8, truecolor;
    BlinkStyle blink = BlinkStyle::native;
  } cases[] = {
      {{{"LANG", "en_GB.UTF-8"}}, true, false},
      {{{"LANG", "C.utf8"}, {"COLORTERM", "truecolor"}}, true, true},
      {{{"LC_ALL", "C"}, {"LANG", "en_GB.UTF-8"}, {"COLORTERM", "24bit"}}, false, true},
      {{{"LC_CTYPE", "de_DE.ISO-8859-1"}}, false, false},
      {{}, false, false},
      {{{"LANG", "C.UTF-8"}, {"EPISODES_BLINK", "drawn"}}, true, false, BlinkStyle::drawn},
      {{{"EPISODES_BLINK", "off"}}, false, false, BlinkStyle::off},
      {{{"EPISODES_BLINK", "native"}}, false, false, BlinkStyle::native},
      {{{"EPISODES_BLINK", "Drawn please"}}, false, false, BlinkStyle::native},
  };
  for (const auto& c : cases) {
    const auto style = RenderStyle::from_environment([&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(style.utf8, c.utf8);
    EXPECT_EQ(style.truecolor, c.truecolor);
    EXPECT_EQ(style.blink, c.blink);
  }
}

TEST(Renderer, AsciiStandInsOutsideUtf8) {
  Frames f(DisplayMode::full_screen(24), RenderStyle{false, false});
  ScreenModel model = filled(green);
  model.at(1, 1).ch = 0xC4;
  model.at(1, 2).ch = 0xDB;
  model.at(1, 3).ch = 0x82;
  model.at(1, 4).ch = 1;
  const std::string out = f.frame(model);
  for (char c : out) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  EXPECT_NE(out.find("-#eo"), std::string::npos);  // and no cursor placed between them
}

// ---- Size ----

TEST(Renderer, SmallTerminalGetsThePlainSizeMessageUntilItIsLargeEnough) {
  Frames f(DisplayMode::full_screen(24), {}, 20, 70);
  ScreenModel model = filled(green);
  write_text(model, 1, 1, "arena");
  const std::string out = f.frame(model);
  EXPECT_NE(out.find("This episode needs a terminal of at least 80x24; this one is 70x20."), std::string::npos) << out;
  EXPECT_EQ(out.find("arena"), std::string::npos);
  write_text(model, 2, 1, "more");
  EXPECT_EQ(f.frame(model), "");
  f.renderer.set_terminal_size(24, 80);
  const std::string back = f.frame(model);
  EXPECT_NE(back.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(back.find("arena"), std::string::npos);
  EXPECT_NE(back.find("more"), std::string::npos);
  EXPECT_EQ(f.frame(model), "");
}

TEST(Renderer, SizeMessageWrapsAtWordsOnANarrowTerminal) {
  Frames f(DisplayMode::full_screen(25), {}, 20, 30);
  const std::string out = f.frame(filled(green));
  const std::string text = out.substr(out.find("This"));
  size_t start = 0;
  std::string joined;
  while (start <= text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    EXPECT_LE(end - start, 30u);
    if (!joined.empty()) joined += ' ';
    joined.append(text, start, end - start);
    start = end + 2;
  }
  EXPECT_EQ(joined, "This episode needs a terminal of at least 80x25; this one is 30x20.");
}

TEST(Renderer, ResizeAndRequestRepaintFromTheModel) {
  Frames f(DisplayMode::full_screen(24));
  ScreenModel model = filled(green);
  write_text(model, 9, 9, "still here");
  f.frame(model);
  f.renderer.request_repaint();
  EXPECT_NE(f.frame(model).find("still here"), std::string::npos);
  f.renderer.set_terminal_size(30, 100);
  const std::string out = f.frame(model);
  EXPECT_NE(out.find("\x1b[1;24r"), std::string::npos);
  EXPECT_NE(out.find("still here"), std::string::npos);
}

// ---- Giving the terminal back ----

TEST(Renderer, ReleaseResetsModesAndLeavesTheCursorAtTheConsoleCursor) {
  Frames f(DisplayMode::full_screen(24));
  ScreenModel model = filled(green);
  f.frame(model);
  std::string out;
  f.renderer.release({12, 5}, out);
  EXPECT_EQ(out, "\x1b[r\x1b[0m\x1b[?7h\x1b[?25h\x1b[12;5H");
  // After a command the modes are taken again, the cells are kept.
  f.renderer.forget_terminal_state();
  EXPECT_EQ(f.frame(model, {12, 5}), "\x1b[0m\x1b[?7l\x1b[?25h\x1b[1;24r\x1b[12;5H");
}

TEST(Renderer, EmergencyResetAbortsAnySequenceFirst) {
  const std::string full = Renderer::emergency_reset(DisplayMode::full_screen(24));
  EXPECT_EQ(full, "\x18\x1b" "7\x1b[r\x1b" "8\x1b[0m\x1b[?7h\x1b[?25h");
  EXPECT_EQ(Renderer::emergency_reset(DisplayMode::inline_lines()), "\x18\x1b[0m\x1b[?7h\x1b[?25h");
}

// ---- Inline ----

TEST(Renderer, InlineTouchesNothingUntilItWritesAndThenWritesAtTheCursor) {
  Frames f(DisplayMode::inline_lines(), {}, 10, 80);
  ScreenModel model;
  EXPECT_EQ(f.frame(model, {24, 1}), "");
  write_text(model, 24, 1, "Hello", default_attribute);
  EXPECT_EQ(f.frame(model, {24, 6}), "\x1b[0m\x1b[?7l\x1b[?25h\x1b[0;37;40mHello");
  std::string out;
  f.renderer.release({24, 6}, out);
  EXPECT_EQ(out, "\x1b[0m\x1b[?7h\x1b[?25h");
}

// A line feed may land on the terminal's own text: a line is sent from its
// start up to its last glyph, the blanks it printed included, and the rest
// of the line is left as the terminal has it.
TEST(Renderer, InlineSendsALineUpToItsLastGlyphAndLeavesTheRest) {
  Frames f(DisplayMode::inline_lines());
  ScreenModel model;
  const std::uint8_t light_red = Attribute::make(12, 0, false);
  model.scroll_window(light_red);
  write_text(model, 24, 1, " 5 Hours", light_red);
  write_text(model, 24, 11, "x", light_red);
  EXPECT_EQ(f.frame(model, {24, 12}), "\x1b[0m\x1b[?7l\x1b[?25h\n\r\x1b[0;91;40m 5 Hours  x");
  EXPECT_EQ(f.frame(model, {24, 12}), "");
  // The line above, never written, stays untouched when one cell of it is.
  model.at(23, 3) = Cell{'y', light_red};
  EXPECT_EQ(f.frame(model, {24, 12}), "\x1b[1A\r\x1b[37m  \x1b[91my\x1b[1B\x1b[12G");
}

TEST(Renderer, InlineScrollsAreLineFeedsAndMovesAreRelative) {
  Frames f(DisplayMode::inline_lines());
  ScreenModel model;
  write_text(model, 24, 1, "one", default_attribute);
  f.frame(model, {24, 4});
  model.scroll_window(default_attribute);
  write_text(model, 24, 1, "two", default_attribute);
  EXPECT_EQ(f.frame(model, {24, 4}), "\n\rtwo");
  model.scroll_window(default_attribute);
  model.scroll_window(default_attribute);
  EXPECT_EQ(f.frame(model, {24, 1}), "\n\n\r");
  // A cell two lines up is reached by relative moves, and the cursor comes back.
  model.at(22, 2).ch = 'W';
  EXPECT_EQ(f.frame(model, {24, 1}), "\x1b[2A\x1b[2GW\x1b[2B\r");
  EXPECT_EQ(f.frame(model, {24, 1}), "");
}

TEST(Renderer, InlineNeverRepaintsOnResize) {
  Frames f(DisplayMode::inline_lines());
  ScreenModel model;
  write_text(model, 24, 1, "abc", default_attribute);
  f.frame(model, {24, 4});
  f.renderer.set_terminal_size(10, 40);
  f.renderer.request_repaint();
  EXPECT_EQ(f.frame(model, {24, 4}), "");
}

}  // namespace
}  // namespace con
