#include "console/vt/renderer.h"

#include <gtest/gtest.h>

#include "rule_terminal.h"

#ifdef EPISODES_VTERM
#include "vterm_view.h"
#endif

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace con {
namespace {

constexpr std::uint8_t green = Attribute::make(2, 0, false);

void write_text(ScreenModel& model, int row, int column, std::string_view text, std::uint8_t attr = green) {
  for (char c : text) model.at(row, column++) = Cell{static_cast<std::uint8_t>(c), attr};
}

// Every frame also goes through a terminal of the VT100 family's rules and
// one of libvterm's: a frame that shows differently under the two fails.
struct Frames {
  explicit Frames(DisplayMode mode, RenderStyle style = {}, int rows = 25, int columns = 80)
      : renderer(mode, style),
        rules(line_oriented(mode) ? mode.bottom_row() : rows, columns, style.bce, line_oriented(mode), screen_rows,
              screen_columns) {
    renderer.set_terminal_size(rows, columns);
  }
  std::string frame(const ScreenModel& model, Cursor cursor = {1, 1}) {
    std::string out;
    renderer.render(model, cursor, out);
    checked(out);
    return out;
  }
  std::string release(Cursor cursor) {
    std::string out;
    renderer.release(cursor, out);
    checked(out);
    return out;
  }
  void resize(int rows, int columns) {
    renderer.set_terminal_size(rows, columns);
    rules.resize(rows, columns);
  }
  static bool line_oriented(DisplayMode mode) { return mode.kind == DisplayMode::Kind::inline_lines; }
  void checked(const std::string& out) {
    rules.feed(out);
    const std::string wrong = rules.difference();
    EXPECT_EQ(wrong, "") << "the VT100 family's rules show this frame otherwise; its last bytes: "
                         << testing::PrintToString(out.substr(out.size() - std::min<size_t>(out.size(), 200)));
  }
  Renderer renderer;
  vt::RuleCheck rules;
};

RenderStyle style_with(BlinkStyle blink) {
  RenderStyle style;
  style.blink = blink;
  return style;
}

RenderStyle ascii_style() {
  RenderStyle style;
  style.utf8 = false;
  return style;
}

RenderStyle with_bce(bool repeat) {
  RenderStyle style;
  style.bce = true;
  style.repeat = repeat;
  return style;
}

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
  EXPECT_NE(out.find("\x1b[2J\x1b[40m"), std::string::npos);
  EXPECT_NE(out.find("bottom"), std::string::npos);
  EXPECT_GE(out.size(), 2000u);  // 80x25 cells
}

TEST(Renderer, UnchangedFrameSendsNothingAndOneCellSendsAFewBytes) {
  Frames f(DisplayMode::full_screen(24));
  ScreenModel model = filled(green);
  f.frame(model);
  EXPECT_EQ(f.frame(model), "");
  model.at(5, 10).ch = 'X';
  EXPECT_EQ(f.frame(model), "\x1b[5;10H\x1b[32mX\x1b[H");
  model.at(5, 11) = Cell{'Y', Attribute::make(14, 0, false)};
  EXPECT_EQ(f.frame(model, {5, 12}), "\x1b[5;11H\x1b[93mY");
}

// The last frame again costs a comparison; the cursor alone still moves, in
// both displays.
TEST(Renderer, TheSameCellsWithTheCursorMovedSendOnlyTheMove) {
  for (const DisplayMode mode : {DisplayMode::full_screen(24), DisplayMode::inline_lines()}) {
    Frames f(mode);
    ScreenModel model = filled(green);
    write_text(model, 24, 1, "text");
    f.frame(model, {24, 5});
    EXPECT_EQ(f.frame(model, {24, 5}), "");
    EXPECT_EQ(f.frame(model, {24, 2}), "\x1b[2G");
    EXPECT_EQ(f.frame(model, {24, 2}), "");
  }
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
  EXPECT_EQ(f.frame(model, {2, 13}), "\r\n\x1b[9C\x1b[32m\u2588\x1b[11G\u2588\x1b[12Ga");
}

TEST(Renderer, TheLastCellOfARowLeavesTheCursorPlacedAgain) {
  Frames f(DisplayMode::full_screen(24));
  ScreenModel model = filled(green);
  f.frame(model);
  model.at(4, 80).ch = 'Z';
  EXPECT_EQ(f.frame(model, {4, 80}), "\x1b[4;80H\x1b[32mZ\x1b[80G");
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
  // A line feed from row 23 to 24, then the one that scrolls.
  EXPECT_EQ(out.rfind("\r\n\n", 0), 0u) << out;
  EXPECT_EQ(out.find("row"), std::string::npos);
  EXPECT_EQ(out.find("kept"), std::string::npos);
  EXPECT_NE(out.find("new"), std::string::npos);
  EXPECT_LT(out.size(), 120u);
  // Two more scrolls at once: two line feeds.
  model.scroll_window(green);
  model.scroll_window(green);
  const std::string two = f.frame(model, {24, 1});
  EXPECT_EQ(two.rfind("\n\n\x1b[23H", 0), 0u) << testing::PrintToString(two);
  EXPECT_LT(two.size(), 200u);
}

TEST(Renderer, AScrollOfTheWholeWindowRedrawsInstead) {
  Frames f(DisplayMode::full_screen(25));
  ScreenModel model = filled(green);
  f.frame(model);
  for (int i = 0; i < 30; ++i) model.scroll_window(green);
  write_text(model, 25, 1, "x");
  const std::string out = f.frame(model);
  // Line feeds only as moves down, one a row at most: nothing scrolls.
  EXPECT_LE(std::count(out.begin(), out.end(), '\n'), 24);
  EXPECT_GE(out.size(), 24u * 80u);
}

// ---- Colours ----

// The SGR that draws one glyph in `attr` after a frame of black blanks.
std::string sgr_for(RenderStyle style, std::uint8_t attr) {
  Frames f(DisplayMode::full_screen(24), style);
  ScreenModel model = filled(Attribute::make(7, 0, false));
  f.frame(model);
  model.at(1, 1) = Cell{'x', attr};
  std::string out = f.frame(model, {1, 2});
  if (out.size() < 4 || out.back() != 'x') return "unexpected: " + out;
  return out.substr(2, out.size() - 4);
}

TEST(Renderer, EachColourDepthHasItsEncoder) {
  const auto depth = [](ColourDepth d) {
    RenderStyle style;
    style.colours = d;
    return style;
  };
  const struct {
    ColourDepth depth;
    std::uint8_t attr;
    std::string params;
  } cases[] = {
      // The 16 ANSI colours: bits 0 and 2 swap, the bright ones as 90-97.
      {ColourDepth::ansi16, Attribute::make(0, 0, false), "30"},
      {ColourDepth::ansi16, Attribute::make(1, 0, false), "34"},
      {ColourDepth::ansi16, Attribute::make(2, 0, false), "32"},
      {ColourDepth::ansi16, Attribute::make(3, 0, false), "36"},
      {ColourDepth::ansi16, Attribute::make(4, 0, false), "31"},
      {ColourDepth::ansi16, Attribute::make(5, 0, false), "35"},
      {ColourDepth::ansi16, Attribute::make(6, 0, false), "33"},
      {ColourDepth::ansi16, Attribute::make(7, 0, false), "37"},
      {ColourDepth::ansi16, Attribute::make(8, 0, false), "90"},
      {ColourDepth::ansi16, Attribute::make(9, 0, false), "94"},
      {ColourDepth::ansi16, Attribute::make(12, 0, false), "91"},
      {ColourDepth::ansi16, Attribute::make(14, 0, false), "93"},
      {ColourDepth::ansi16, Attribute::make(15, 0, false), "97"},
      {ColourDepth::ansi16, Attribute::make(7, 1, false), "37;44"},
      {ColourDepth::ansi16, Attribute::make(7, 4, false), "37;41"},
      {ColourDepth::ansi16, Attribute::make(7, 6, false), "37;43"},
      {ColourDepth::ansi16, Attribute::make(2, 0, true), "5;32"},
      // The nearest fixed entries of the 256-colour palette.
      {ColourDepth::palette256, Attribute::make(6, 1, false), "38;5;130;48;5;19"},
      {ColourDepth::palette256, Attribute::make(7, 0, false), "38;5;248"},
      {ColourDepth::palette256, Attribute::make(15, 4, true), "5;38;5;231;48;5;124"},
      // The exact VGA values.
      {ColourDepth::truecolor, Attribute::make(6, 1, false), "38;2;170;85;0;48;2;0;0;170"},
      {ColourDepth::truecolor, Attribute::make(8, 0, false), "38;2;85;85;85"},
  };
  for (const auto& c : cases) EXPECT_EQ(sgr_for(depth(c.depth), c.attr), c.params) << int(c.attr);
}

TEST(Renderer, ColourChangesSendOnlyWhatDiffersAndBlinkGoesOffAgain) {
  Frames f(DisplayMode::full_screen(24));
  ScreenModel model = filled(green);
  f.frame(model);
  model.at(1, 1) = Cell{'a', Attribute::make(2, 0, true)};
  model.at(1, 2) = Cell{'b', Attribute::make(2, 0, false)};
  model.at(1, 3) = Cell{'c', Attribute::make(12, 1, false)};
  EXPECT_EQ(f.frame(model, {1, 4}), "\x1b[5;32ma\x1b[25mb\x1b[91;44mc");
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
  Frames f(DisplayMode::full_screen(24), style_with(BlinkStyle::drawn));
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
  EXPECT_EQ(f.frame(model, {10, 1}), "\x1b[3;30H\x1b[44m   \x1b[10H");
  EXPECT_EQ(f.frame(model, {10, 1}), "");
  f.renderer.set_blink_phase(true);
  EXPECT_EQ(f.frame(model, {10, 1}), "\x1b[3;30H\x1b[91m-O-\x1b[10H");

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
    Frames f(DisplayMode::full_screen(24), style_with(c.style));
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
  EXPECT_EQ(f.frame(model), "\x1b[3;6H=\x1b[H");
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

TEST(Renderer, AsciiStandInsOutsideUtf8) {
  Frames f(DisplayMode::full_screen(24), ascii_style());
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
  f.resize(24, 80);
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
  EXPECT_EQ(joined,
            "This episode needs a terminal of at least 80x25; this one is 30x20. The game goes on once the window "
            "is 5 rows taller and 50 columns wider.");
}

TEST(Renderer, SizeMessageSaysWhatIsMissing) {
  EXPECT_EQ(Renderer::size_message(25, 24, 80),
            "This episode needs a terminal of at least 80x25; this one is 80x24. The game goes on once the window "
            "is 1 row taller.");
  EXPECT_EQ(Renderer::size_message(24, 30, 79),
            "This episode needs a terminal of at least 80x24; this one is 79x30. The game goes on once the window "
            "is 1 column wider.");
}

// The window is asked for the rows the program needs, once, and never made
// narrower; too few columns alone ask nothing.
TEST(Renderer, TooFewRowsAskTheWindowOnceForTheRowsNeeded) {
  const struct {
    int rows_needed, rows, columns;
    const char* request;  // nullptr: none
  } cases[] = {
      {25, 24, 80, "\x1b[8;25;80t"},
      {25, 24, 132, "\x1b[8;25;132t"},
      {24, 20, 70, "\x1b[8;24;80t"},
      {24, 30, 79, nullptr},
  };
  for (const auto& c : cases) {
    Frames f(DisplayMode::full_screen(c.rows_needed), {}, c.rows, c.columns);
    const std::string first = f.frame(filled(green));
    const size_t at = first.find("\x1b[8;");
    if (c.request) {
      EXPECT_EQ(first.substr(at, std::string(c.request).size()), c.request) << c.rows << "x" << c.columns;
    } else {
      EXPECT_EQ(at, std::string::npos) << first;
    }
    // Unanswered, a resize that is still too small shows the message again
    // without asking again.
    f.resize(c.rows - 1, c.columns);
    const std::string again = f.frame(filled(green));
    EXPECT_NE(again.find("This episode needs"), std::string::npos);
    EXPECT_EQ(again.find("\x1b[8;"), std::string::npos) << again;
  }
}

TEST(Renderer, ResizeAndRequestRepaintFromTheModel) {
  Frames f(DisplayMode::full_screen(24));
  ScreenModel model = filled(green);
  write_text(model, 9, 9, "still here");
  f.frame(model);
  f.renderer.request_repaint();
  EXPECT_NE(f.frame(model).find("still here"), std::string::npos);
  f.resize(30, 100);
  const std::string out = f.frame(model);
  EXPECT_NE(out.find("\x1b[1;24r"), std::string::npos);
  EXPECT_NE(out.find("still here"), std::string::npos);
}

// ---- Giving the terminal back ----

TEST(Renderer, ReleaseResetsModesAndLeavesTheCursorAtTheConsoleCursor) {
  Frames f(DisplayMode::full_screen(24));
  ScreenModel model = filled(green);
  f.frame(model);
  const std::string out = f.release({12, 5});
  EXPECT_EQ(out, "\x1b[r\x1b[0m\x1b[?7h\x1b[?25h\x1b[12;5H");
  // After a command the modes are taken again, the cells are kept.
  f.renderer.forget_terminal_state();
  EXPECT_EQ(f.frame(model, {12, 5}), "\x1b[0m\x1b[?7l\x1b[?25h\x1b[1;24r\x1b[12;5H");
}

TEST(Renderer, EmergencyResetAbortsAnySequenceFirst) {
  const std::string full = Renderer::emergency_reset(DisplayMode::full_screen(24), {});
  EXPECT_EQ(full,
            "\x18\x1b"
            "7\x1b[r\x1b"
            "8\x1b[0m\x1b[?7h\x1b[?25h");
  EXPECT_EQ(Renderer::emergency_reset(DisplayMode::inline_lines(), {}), "\x18\x1b[0m\x1b[?7h\x1b[?25h");
}

// ---- Inline ----

TEST(Renderer, InlineTouchesNothingUntilItWritesAndThenWritesAtTheCursor) {
  Frames f(DisplayMode::inline_lines(), {}, 10, 80);
  ScreenModel model;
  EXPECT_EQ(f.frame(model, {24, 1}), "");
  write_text(model, 24, 1, "Hello", default_attribute);
  EXPECT_EQ(f.frame(model, {24, 6}), "\x1b[0m\x1b[?7l\x1b[?25hHello");
  const std::string out = f.release({24, 6});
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
  EXPECT_EQ(f.frame(model, {24, 12}), "\x1b[0m\x1b[?7l\x1b[?25h\n\r \x1b[91m5 Hours  x");
  EXPECT_EQ(f.frame(model, {24, 12}), "");
  // The line above, never written, stays untouched when one cell of it is.
  model.at(23, 3) = Cell{'y', light_red};
  EXPECT_EQ(f.frame(model, {24, 12}), "\x1b[1A\r  y\x1b[1B\x1b[8C");
}

// The blanks a word ends with are written with it, not moved over: the
// terminal may hold old text under them.
TEST(Renderer, InlineWritesTheBlanksBeforeTheCursor) {
  Frames f(DisplayMode::inline_lines());
  ScreenModel model;
  const std::uint8_t light_red = Attribute::make(12, 0, false);
  model.scroll_window(light_red);
  write_text(model, 24, 1, " 5 ", light_red);
  EXPECT_EQ(f.frame(model, {24, 4}), "\x1b[0m\x1b[?7l\x1b[?25h\n\r \x1b[91m5 ");
  write_text(model, 24, 4, "Ostrel ", light_red);
  EXPECT_EQ(f.frame(model, {24, 11}), "Ostrel ");
  write_text(model, 24, 11, "Hours ", light_red);
  EXPECT_EQ(f.frame(model, {24, 17}), "Hours ");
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
  f.resize(10, 40);
  f.renderer.request_repaint();
  EXPECT_EQ(f.frame(model, {24, 4}), "");
}

// ---- Cursor moves ----

TEST(Renderer, TheCursorTakesTheShortestMove) {
  const struct {
    Cursor from, to;
    std::string bytes;
  } cases[] = {
      {{5, 10}, {5, 10}, ""},         {{5, 10}, {6, 1}, "\r\n"},       // a line feed inside the region
      {{5, 10}, {7, 1}, "\r\n\n"},    {{5, 10}, {20, 1}, "\x1b[20H"},  // CUP, column left out
      {{5, 10}, {1, 1}, "\x1b[H"},    {{5, 10}, {5, 12}, "\x1b[2C"},  {{5, 10}, {5, 9}, "\b"},
      {{5, 10}, {5, 1}, "\r"},        {{5, 10}, {4, 10}, "\x1b[1A"},  {{5, 10}, {12, 40}, "\x1b[12;40H"},
      {{23, 5}, {25, 1}, "\x1b[25H"},  // no line feed out of the region
  };
  for (const auto& c : cases) {
    Frames f(DisplayMode::full_screen(25));
    const ScreenModel model = filled(green);
    f.frame(model, c.from);
    EXPECT_EQ(f.frame(model, c.to), c.bytes) << c.to.row << "," << c.to.column;
  }
}

// The window's scroll region ends at row 24: a relative move between it and
// row 25 stops at the margin in the VT100 family's terminals, so every move
// across is absolute (the frames' check above fails on any other).
TEST(Renderer, NoRelativeMoveCrossesTheScrollRegionsMargin) {
  for (const bool bce : {false, true})
    for (int from = 1; from <= screen_rows; ++from)
      for (int to = 1; to <= screen_rows; ++to) {
        RenderStyle style;
        style.bce = bce;
        Frames f(DisplayMode::full_screen(25), style);
        ScreenModel model = filled(green);
        f.frame(model, {from, 5});
        model.at(to, 5).ch = 'x';
        const std::string out = f.frame(model, {from, 5});
        const bool across = (from == screen_rows) != (to == screen_rows);
        if (across) {
          EXPECT_NE(out.find("\x1b[" + std::to_string(to) + ";5H"), std::string::npos) << from << "->" << to;
        }
      }
}

// As the repair's screen is cleared and drawn again: row 23's prompt erased,
// and the progress dots on row 25 below the region erased too.
TEST(Renderer, AClearedScreenErasesRow25FromInsideTheRegion) {
  Frames f(DisplayMode::full_screen(25), with_bce(true));
  ScreenModel model = filled(green);
  write_text(model, 23, 1, "?");
  write_text(model, 25, 1, "....");
  f.frame(model, {23, 2});
  const std::string out = f.frame(filled(green), {1, 1});
  EXPECT_EQ(out, "\r\x1b[K\x1b[25H\x1b[K\x1b[H") << testing::PrintToString(out);
  EXPECT_EQ(f.rules.strict().at(25, 1).glyph, U' ');
}

// ---- Background-colour erase ----

TEST(Renderer, WithBackgroundColourEraseARepaintErasesInTheCommonestBlank) {
  Frames f(DisplayMode::full_screen(24), with_bce(true));
  ScreenModel model = filled(Attribute::make(7, 1, false));
  write_text(model, 3, 5, "hi", Attribute::make(14, 1, false));
  const std::string out = f.frame(model);
  EXPECT_EQ(out, "\x1b[0m\x1b[?7l\x1b[?25h\x1b[1;24r\x1b[44m\x1b[2J\x1b[3;5H\x1b[93mhi\x1b[H");
  // Without it every blank is written.
  Frames plain(DisplayMode::full_screen(24));
  EXPECT_GE(plain.frame(model).size(), 2000u);
}

TEST(Renderer, WithBackgroundColourEraseBlanksToTheRowEndAreOneErase) {
  Frames f(DisplayMode::full_screen(24), with_bce(true));
  ScreenModel model = filled(green);
  write_text(model, 21, 1, "NOT AN OPTION, TRY AGAIN");
  f.frame(model, {22, 1});
  write_text(model, 21, 1, "                        ");
  EXPECT_EQ(f.frame(model, {22, 1}), "\x1b[1A\x1b[K\r\n");
  // Blanks in another background are erased in it.
  write_text(model, 5, 40, std::string(41, ' '), Attribute::make(2, 4, false));
  EXPECT_EQ(f.frame(model, {22, 1}), "\x1b[5;40H\x1b[41m\x1b[K\x1b[22H");
}

TEST(Renderer, WithoutRepeatALongRunOfBlanksIsOneEraseOfCells) {
  Frames f(DisplayMode::full_screen(24), with_bce(false));
  ScreenModel model = filled(green);
  write_text(model, 2, 1, "a-long-line-of-text-here|");
  f.frame(model, {1, 1});
  write_text(model, 2, 1, "a                       |");
  EXPECT_EQ(f.frame(model, {1, 1}), "\x1b[2;2H\x1b[23X\x1b[H");
}

TEST(Renderer, AScrollFillsTheNewLineWithTheModelsBackgroundWhereTheTerminalErasesInIt) {
  const std::uint8_t on_blue = Attribute::make(15, 1, false);
  Frames f(DisplayMode::full_screen(25), with_bce(true));
  ScreenModel model = filled(on_blue);
  f.frame(model, {24, 1});
  model.scroll_window(on_blue);
  // The pen is already blue: one line feed, and the new line needs no drawing.
  EXPECT_EQ(f.frame(model, {24, 1}), "\n\r");
  model.scroll_window(Attribute::make(15, 4, false));
  EXPECT_EQ(f.frame(model, {24, 1}), "\x1b[41m\n\r");
}

// ---- Line-oriented colours ----

TEST(Renderer, LineOrientedSendsGreyAndBlackAsTheTerminalsDefaults) {
  Frames f(DisplayMode::inline_lines());
  ScreenModel model;
  write_text(model, 24, 1, "ab", default_attribute);
  write_text(model, 24, 3, "c", Attribute::make(12, 0, false));
  write_text(model, 24, 4, "d", Attribute::make(7, 1, false));
  write_text(model, 24, 5, "e", Attribute::make(7, 0, false));
  EXPECT_EQ(f.frame(model, {24, 6}), "\x1b[0m\x1b[?7l\x1b[?25hab\x1b[91mc\x1b[0;44md\x1b[0me");

  // Switched off, grey and black are real colours.
  Frames real(DisplayMode::inline_lines());
  real.renderer.set_pc_defaults_as_terminal_defaults(false);
  EXPECT_EQ(real.frame(model, {24, 6}), "\x1b[0m\x1b[?7l\x1b[?25h\x1b[37;40mab\x1b[91mc\x1b[37;44md\x1b[40me");
}

TEST(Renderer, LineOrientedLineFeedsTakeTheTerminalsOwnBackground) {
  for (const bool defaults : {true, false}) {
    Frames f(DisplayMode::inline_lines());
    f.renderer.set_pc_defaults_as_terminal_defaults(defaults);
    ScreenModel model;
    write_text(model, 24, 1, "Error", Attribute::make(15, 1, false));
    f.frame(model, {24, 6});
    model.scroll_window(Attribute::make(15, 0, false));
    const std::string out = f.frame(model, {24, 1});
    EXPECT_EQ(out, "\x1b[49m\n\r") << defaults;
  }
}

#ifdef EPISODES_VTERM
// Inside a batch runner's PC screen, a line-oriented program's grey and
// black are real colours, and the lines it feeds in are the PC's black
// (read back through the emulator, which the web build has not).
TEST(Renderer, LineOrientedOnAPcScreenFollowsItsColours) {
  for (const bool bce : {false, true}) {
    RenderStyle style;
    style.pc_screen = true;
    style.bce = bce;
    Frames f(DisplayMode::inline_lines(), style);
    vt::VtermView view(24, 80, style, true);
    view.pc_defaults_as_terminal = false;
    ScreenModel model;
    write_text(model, 24, 1, "5 Hours", default_attribute);
    const std::string first = f.frame(model, {24, 8});
    EXPECT_EQ(first, "\x1b[0m\x1b[?7l\x1b[?25h\x1b[37;40m5 Hours");
    view.feed(first);
    model.scroll_window(default_attribute);
    // Where line feeds fill with the pen's background, the pen's black
    // already; elsewhere the terminal's own, as the lines fed in will be.
    const std::string fed = f.frame(model, {24, 1});
    EXPECT_EQ(fed, bce ? "\n\r" : "\x1b[49m\n\r");
    view.feed(fed);
    EXPECT_EQ(view.difference(model, 24, {24, 1}, true), "");
    if (bce) {
      EXPECT_EQ(view.at(24, 80).background, 0);
    }
  }
}
#endif

// ---- Giving the terminal back with drawn blinking ----

TEST(Renderer, GivingTheTerminalBackShowsDrawnBlinkingCellsLit) {
  for (const DisplayMode mode : {DisplayMode::full_screen(24), DisplayMode::inline_lines()}) {
    Frames f(mode, style_with(BlinkStyle::drawn));
    ScreenModel model;
    write_text(model, 7, 24, "-PELM-", Attribute::make(14, 0, true));
    f.frame(model, {24, 1});
    f.renderer.set_blink_phase(false);
    EXPECT_EQ(f.frame(model, {24, 1}).find("PELM"), std::string::npos);
    const std::string out = f.release({24, 1});
    EXPECT_NE(out.find("-PELM-"), std::string::npos) << testing::PrintToString(out);
    // Lit already: nothing to draw again.
    f.renderer.forget_terminal_state();
    f.frame(model, {24, 1});
    const std::string again = f.release({24, 1});
    EXPECT_EQ(again.find("PELM"), std::string::npos);
  }
}

#ifdef EPISODES_VTERM
// ---- What the terminal shows ----

// A sequence of frames that uses every kind of change: colours of every
// depth, blinking, glyphs that may draw wide, runs, erases, scrolls.
std::vector<std::pair<ScreenModel, Cursor>> varied_frames() {
  std::vector<std::pair<ScreenModel, Cursor>> frames;
  ScreenModel model = filled(Attribute::make(7, 1, false));
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; c += 7)
      model.at(r, c) = Cell{static_cast<std::uint8_t>(r * 7 + c), static_cast<std::uint8_t>(r * 13 + c)};
  write_text(model, 3, 30, "-O-", Attribute::make(12, 1, true));
  write_text(model, 10, 1, std::string(60, '='), Attribute::make(10, 0, false));
  frames.push_back({model, {5, 5}});
  write_text(model, 10, 1, std::string(80, ' '), Attribute::make(7, 2, false));
  for (int c = 1; c <= 80; ++c) model.at(12, c) = Cell{0xDB, Attribute::make(c % 16, c % 8, false)};
  frames.push_back({model, {24, 0}});
  model.scroll_window(Attribute::make(7, 4, false));
  write_text(model, 24, 1, "scrolled", Attribute::make(15, 4, false));
  frames.push_back({model, {24, 9}});
  for (int i = 0; i < 3; ++i) model.scroll_window(Attribute::make(7, 0, false));
  write_text(model, 24, 70, "end", Attribute::make(8, 0, false));
  frames.push_back({model, {22, 3}});
  return frames;
}

TEST(Renderer, EveryEncoderAndPolicyShowsTheModelOnATerminal) {
  for (const bool line : {false, true})
    for (const bool utf8 : {true, false})
      for (const ColourDepth depth : {ColourDepth::ansi16, ColourDepth::palette256, ColourDepth::truecolor})
        for (const bool repeat : {false, true})
          for (const bool bce : {false, true})
            for (const BlinkStyle blink : {BlinkStyle::native, BlinkStyle::drawn, BlinkStyle::off}) {
              RenderStyle style;
              style.utf8 = utf8;
              style.colours = depth;
              style.repeat = repeat;
              style.bce = bce;
              style.blink = blink;
              const DisplayMode mode = line ? DisplayMode::inline_lines() : DisplayMode::full_screen(25);
              Frames f(mode, style);
              vt::VtermView view(line ? 24 : 25, 80, style, line);
              const int rows = line ? 24 : 25;
              int n = 0;
              for (const auto& [model, cursor] : varied_frames()) {
                f.renderer.set_blink_phase(n % 2 == 0);
                view.feed(f.frame(model, cursor));
                EXPECT_EQ(view.difference(model, rows, cursor, n % 2 == 0), "")
                    << "line " << line << " utf8 " << utf8 << " depth " << int(depth) << " repeat " << repeat << " bce "
                    << bce << " blink " << int(blink) << " frame " << n;
                ++n;
              }
              const std::string out = f.release(varied_frames().back().second);
              view.feed(out);
              EXPECT_EQ(view.difference(varied_frames().back().first, rows, varied_frames().back().second, true), "");
            }
}

TEST(Renderer, ALineOrientedScrollShowsNothingBeyondTheCellsItWrites) {
  Frames f(DisplayMode::inline_lines());
  vt::VtermView view(24, 80, RenderStyle{}, true);
  ScreenModel model;
  write_text(model, 24, 1, "Error 6", Attribute::make(15, 1, false));
  view.feed(f.frame(model, {24, 8}));
  model.scroll_window(Attribute::make(15, 0, false));
  view.feed(f.frame(model, {24, 1}));
  // The line fed in has the terminal's own background, not the pen's.
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(view.at(24, c).background, -1) << c;
  EXPECT_EQ(view.at(23, 1).background, 1);
  // A line the model fills with a colour shows it.
  model.scroll_window(Attribute::make(15, 1, false));
  view.feed(f.frame(model, {24, 1}));
  EXPECT_EQ(view.difference(model, 24, {24, 1}, true), "");
  EXPECT_EQ(view.at(24, 80).background, 1);
}
// ---- DOS's output: the whole screen scrolls, and the display policy switches ----

TEST(Renderer, TheWholeScreenRuleScrollsRow25InsideARegionOfAll25Rows) {
  const DisplayMode mode = DisplayMode::full_screen(25, ScrollRule::whole_screen);
  Frames f(mode, RenderStyle{}, 30, 90);
  vt::VtermView view(30, 90, RenderStyle{}, false);
  ScreenModel model;
  write_text(model, 1, 1, "first");
  write_text(model, 25, 1, "last");
  const std::string first = f.frame(model, {25, 5});
  EXPECT_NE(first.find("\x1b[1;25r"), std::string::npos);
  view.feed(first);
  view.feed(
      "\x1b"
      "7\x1b[27;1Hbeyond\x1b"
      "8");
  model.scroll_up(screen_rows, default_attribute);
  write_text(model, 25, 1, "new");
  const std::string scrolled = f.frame(model, {25, 4});
  EXPECT_NE(scrolled.find('\n'), std::string::npos);
  EXPECT_EQ(scrolled.find("last"), std::string::npos);  // moved by the scroll, not drawn again
  view.feed(scrolled);
  EXPECT_EQ(view.difference(model, 25, {25, 4}, true), "");
  EXPECT_EQ(view.at(27, 1).glyph, U'b');  // beyond the 80x25 nothing moved
}

TEST(Renderer, LineOrientedWithTheWholeScreenRuleWritesOnTheCursorsLineAsRow25) {
  const DisplayMode mode = DisplayMode::inline_lines(ScrollRule::whole_screen);
  Frames f(mode);
  vt::VtermView view(25, 80, RenderStyle{}, true);
  ScreenModel model;
  write_text(model, 25, 1, "C:\\>", default_attribute);
  view.feed(f.frame(model, {25, 4}));
  model.scroll_up(screen_rows, default_attribute);
  write_text(model, 25, 1, "next", default_attribute);
  view.feed(f.frame(model, {25, 5}));
  EXPECT_EQ(view.difference(model, 25, {25, 5}, true), "");
}

TEST(Renderer, SwitchedToFullScreenTheNextFrameClearsAndDrawsWhole) {
  Frames f(DisplayMode::inline_lines(ScrollRule::whole_screen));
  vt::VtermView view(25, 80, RenderStyle{}, false);
  view.feed("\x1b[25;1H");
  ScreenModel model;
  write_text(model, 25, 1, "before", default_attribute);
  view.feed(f.frame(model, {25, 7}));
  f.renderer.switch_display(DisplayMode::full_screen(25, ScrollRule::whole_screen), model.scroll_count(), 1);
  ScreenModel cleared = filled(Attribute::make(7, 1, false));
  write_text(cleared, 1, 1, "title", Attribute::make(14, 1, false));
  const std::string out = f.frame(cleared, {2, 1});
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(out.find("\x1b[1;25r"), std::string::npos);
  view.feed(out);
  EXPECT_EQ(view.difference(cleared, 25, {2, 1}, true), "");
}

// ---- The whole screen in a window of fewer rows ----

DisplayMode runner_screen() { return DisplayMode::full_screen(24, ScrollRule::whole_screen); }

// The runner's 25 rows in a 24-row window: the top ones while text stays
// above the bottom row, then the lowest ones, pushed up as text scrolls; a
// clear shows the top again.
TEST(Renderer, AWholeScreenInAShorterWindowShowsItsLowestRowsInUse) {
  for (const bool bce : {false, true}) {
    RenderStyle style;
    style.bce = bce;
    Frames f(runner_screen(), style, 24, 80);
    vt::VtermView view(24, 80, style, false);
    ScreenModel model;
    write_text(model, 1, 1, "C:\\>", default_attribute);
    view.feed(f.frame(model, {1, 4}));
    EXPECT_EQ(f.renderer.rows_out_of_view(), 0);
    EXPECT_EQ(view.difference(model, 24, {1, 4}, true), "") << bce;
    for (int r = 2; r <= 25; ++r) write_text(model, r, 1, "line " + std::to_string(r), default_attribute);
    view.feed(f.frame(model, {25, 8}));
    EXPECT_EQ(f.renderer.rows_out_of_view(), 1);
    EXPECT_EQ(view.difference(model, 24, {25, 8}, true, 1), "") << bce;
    EXPECT_EQ(view.at(1, 6).glyph, U'2');
    // The whole screen scrolls: one line feed at the window's bottom.
    model.scroll_up(screen_rows, default_attribute);
    write_text(model, 25, 1, "next", default_attribute);
    const std::string scrolled = f.frame(model, {25, 5});
    EXPECT_EQ(scrolled.find("line"), std::string::npos) << testing::PrintToString(scrolled);
    view.feed(scrolled);
    EXPECT_EQ(view.difference(model, 24, {25, 5}, true, 1), "") << bce;
    model.fill(Cell{});
    view.feed(f.frame(model, {1, 1}));
    EXPECT_EQ(f.renderer.rows_out_of_view(), 0);
    EXPECT_EQ(view.difference(model, 24, {1, 1}, true), "") << bce;
  }
}

// Only a window below 80x24 is too small for it, and it never asks the
// window for a 25th row.
TEST(Renderer, AWholeScreenNeedsOnly24Rows) {
  Frames fits(runner_screen(), {}, 24, 80);
  const std::string out = fits.frame(filled(green));
  EXPECT_EQ(out.find("This episode needs"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[8;"), std::string::npos);
  Frames small(runner_screen(), {}, 23, 80);
  EXPECT_NE(small.frame(filled(green)).find("This episode needs a terminal of at least 80x24; this one is 80x23."),
            std::string::npos);
}

// A program's screen stands where the runner's lowest rows were shown: the
// runner's next lines go on in the same rows, never drawn whole over it.
TEST(Renderer, AProgramsScreenKeepsTheRowsInView) {
  Frames f(runner_screen(), {}, 24, 80);
  ScreenModel model;
  write_text(model, 25, 1, "C:\\>", default_attribute);
  f.frame(model, {25, 4});
  ASSERT_EQ(f.renderer.rows_out_of_view(), 1);
  f.release({25, 4});
  f.renderer.forget_terminal_state();
  model.fill(Cell{});
  f.renderer.adopt_program_screen(model, {11, 1});  // terminal row 10
  write_text(model, 11, 1, "after", default_attribute);
  const std::string out = f.frame(model, {12, 1});
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos) << testing::PrintToString(out);
  EXPECT_EQ(f.rules.strict().at(10, 1).glyph, U'a') << testing::PrintToString(out);
  EXPECT_EQ(f.renderer.rows_out_of_view(), 1);
}

// A window made taller while a program ran (the repair asks for its 25th
// row): the program's screen stays, and the runner's rows are the window's.
TEST(Renderer, AProgramsScreenStaysAfterTheWindowGrewUnderIt) {
  Frames f(runner_screen(), {}, 24, 80);
  ScreenModel model;
  write_text(model, 25, 1, "C:\\>", default_attribute);
  f.frame(model, {25, 4});
  ASSERT_EQ(f.renderer.rows_out_of_view(), 1);
  f.release({25, 4});
  f.resize(25, 80);
  f.rules.feed("\x1b[2J\x1b[10;1Hexplode!");  // the program's last words
  f.renderer.forget_terminal_state();
  EXPECT_EQ(f.renderer.rows_out_of_view(), 0);
  model.fill(Cell{});
  f.renderer.adopt_program_screen(model, {11, 1});
  write_text(model, 11, 1, "Press", default_attribute);
  const std::string out = f.frame(model, {11, 6});
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos) << testing::PrintToString(out);
  EXPECT_EQ(f.rules.strict().at(10, 1).glyph, U'e') << testing::PrintToString(out);
  EXPECT_EQ(f.rules.strict().at(11, 1).glyph, U'P') << testing::PrintToString(out);
}

// After a program on the whole screen: what it drew stays until the
// runner's own text reaches it, and scrolls with the screen.
TEST(Renderer, AnAdoptedProgramScreenStaysUnderTheRunnersLines) {
  const DisplayMode mode = DisplayMode::full_screen(25, ScrollRule::whole_screen);
  Frames f(mode);
  vt::VtermView view(25, 80, RenderStyle{}, false);
  ScreenModel model;
  write_text(model, 1, 1, "runner's title", default_attribute);
  view.feed(f.frame(model, {2, 1}));
  const std::string out = f.release({2, 1});
  view.feed(out);
  // The program clears, draws a picture and leaves the cursor after its text.
  view.feed("\x1b[2J\x1b[3;20HPICTURE ROW\x1b[10;1Hfixed!");
  f.renderer.forget_terminal_state();
  model.fill(Cell{});
  f.renderer.adopt_program_screen(model, {10, 7});
  EXPECT_EQ(f.frame(model, {10, 7}).find("PICTURE"), std::string::npos);
  // The runner goes on: its line ends the program's, the next starts a row.
  write_text(model, 11, 1, "a b", default_attribute);
  view.feed(f.frame(model, {12, 1}));
  EXPECT_EQ(view.at(3, 20).glyph, U'P');
  EXPECT_EQ(view.at(1, 1).glyph, U' ');  // the runner's old title is gone, not drawn again
  EXPECT_EQ(view.at(10, 1).glyph, U'f');
  EXPECT_EQ(view.at(11, 1).glyph, U'a');
  EXPECT_EQ(view.at(11, 3).glyph, U'b');
  // A scroll of the whole screen takes the picture with it.
  model.scroll_up(screen_rows, default_attribute);
  view.feed(f.frame(model, {11, 1}));
  EXPECT_EQ(view.at(2, 20).glyph, U'P');
  EXPECT_EQ(view.at(10, 1).glyph, U'a');
}

TEST(Renderer, AFreshLineDisplayGoesOnFromTheColumnItIsGiven) {
  const DisplayMode mode = DisplayMode::inline_lines(ScrollRule::whole_screen);
  Frames f(mode);
  ScreenModel model;
  model.scroll_up(screen_rows, default_attribute);  // scrolls before the switch are shown already
  f.renderer.switch_display(mode, model.scroll_count(), 7);
  write_text(model, 25, 7, "ab", default_attribute);
  // What the program left before column 7 stays; a scroll region it left
  // is reset, the cursor kept.
  EXPECT_EQ(f.frame(model, {25, 9}),
            "\x1b"
            "7\x1b[r\x1b"
            "8\x1b[0m\x1b[?7l\x1b[?25hab");
  // The column not known: the caller blanks its model (nothing on the
  // terminal is its own now) and starts a fresh line.
  f.renderer.switch_display(mode, model.scroll_count(), 0);
  model.fill(Cell{});
  model.scroll_up(screen_rows, default_attribute);
  write_text(model, 25, 1, "c", default_attribute);
  EXPECT_EQ(f.frame(model, {25, 2}),
            "\x1b"
            "7\x1b[r\x1b"
            "8\x1b[0m\x1b[?7l\x1b[?25h\r\n\rc");
}
#endif

}  // namespace
}  // namespace con
