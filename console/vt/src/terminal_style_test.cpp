/*
 * Checks how a terminal type becomes capabilities, and how those, the user's settings and the kind
 * of output become a render style. terminal_capabilities takes its terminfo lookup as an argument,
 * so the tests hand it a small fixed table and the results don't depend on the machine's own
 * database. Types found in the table take the entry's values; the others are judged by their name.
 * The capabilities then go to render_style, where a colour depth or repeat set by the user wins
 * over the terminal's.
 */
#include "console/vt/terminal_style.h"

#include <gtest/gtest.h>

#include <map>

namespace con {
namespace {

// A terminfo database of a few entries, as the system's would answer.
std::optional<TerminfoEntry> fake_terminfo(const std::string& type) {
  static const std::map<std::string, TerminfoEntry> entries = {
      {"xterm-256color", {.cup = true, .rep = true, .bce = true, .colors = 256}},
      {"xterm", {.cup = true, .rep = true, .bce = true, .colors = 8}},
      {"rxvt-unicode-256color", {.cup = true, .rep = false, .bce = true, .colors = 256}},
      {"linux", {.cup = true, .rep = false, .bce = true, .colors = 8}},
      {"screen-256color", {.cup = true, .rep = false, .bce = false, .colors = 256}},
      {"xterm-direct", {.cup = true, .rep = true, .bce = true, .colors = 0x1000000}},
      {"dumb", {.cup = false, .rep = false, .bce = false, .colors = 0}},
  };
  const auto it = entries.find(type);
  // An empty result, not an entry with everything off, is what sends terminal_capabilities to its
  // known list.
  if (it == entries.end()) return std::nullopt;
  return it->second;
}

TEST(TerminalCapabilities, FromTheEntryOrTheKnownList) {
  const struct {
    const char* type;
    bool places_cursor, repeat, bce, palette256;
  } cases[] = {
      // From the entry.
      {"xterm-256color", true, true, true, true},
      {"xterm", true, true, true, false},
      {"rxvt-unicode-256color", true, false, true, true},
      {"linux", true, false, true, false},
      {"xterm-direct", true, true, true, true},
      {"dumb", false, false, false, false},
      // No entry: the known list, background-colour erase never guessed.
      {"alacritty", true, true, false, false},
      {"kitty-256color", true, true, false, true},
      {"tmux-256color", true, true, false, true},
      {"screen", true, false, false, false},
      {"", false, false, false, false},
  };
  // xterm-direct gets the 256-colour palette by its count, 0x1000000 >= 256, though its name lacks
  // "256color"; kitty-256color has no entry and gets the palette by name alone, and REP by its
  // prefix.
  for (const auto& c : cases) {
    const TerminalCapabilities t = terminal_capabilities(c.type, fake_terminfo);
    EXPECT_EQ(t.places_cursor, c.places_cursor) << c.type;
    EXPECT_EQ(t.repeat, c.repeat) << c.type;
    EXPECT_EQ(t.background_colour_erase, c.bce) << c.type;
    EXPECT_EQ(t.palette256, c.palette256) << c.type;
  }
}

TEST(TerminalCapabilities, SettingsOverTheTerminal) {
  const TerminalCapabilities xterm = terminal_capabilities("xterm-256color", fake_terminfo);
  const TerminalCapabilities linux_console = terminal_capabilities("linux", fake_terminfo);
  const struct {
    Settings settings;
    TerminalCapabilities terminal;
    ColourDepth colours;
    bool repeat;
  } cases[] = {
      {{}, xterm, ColourDepth::palette256, true},
      {{}, linux_console, ColourDepth::ansi16, false},
      {{.colours = ColourDepth::truecolor}, linux_console, ColourDepth::truecolor, false},
      {{.colours = ColourDepth::ansi16}, xterm, ColourDepth::ansi16, true},
      {{.repeat = false}, xterm, ColourDepth::palette256, false},  // a wrong TERM seen through by hand
      {{.repeat = true}, linux_console, ColourDepth::ansi16, true},
  };
  for (const auto& c : cases) {
    // Unset settings fall back to the terminal: the Linux console's 8 colours give ansi16. bce has
    // no setting to override it, so it must equal the terminal's in each row.
    const RenderStyle style = render_style(c.settings, c.terminal, true);
    EXPECT_EQ(style.colours, c.colours);
    EXPECT_EQ(style.repeat, c.repeat);
    EXPECT_EQ(style.bce, c.terminal.background_colour_erase);
  }
  const RenderStyle chosen = render_style({.blink = BlinkStyle::drawn, .utf8 = true}, xterm, true);
  EXPECT_EQ(chosen.blink, BlinkStyle::drawn);
  EXPECT_TRUE(chosen.utf8);
  EXPECT_FALSE(chosen.pc_screen);
  EXPECT_TRUE(render_style({.pc_screen = true}, xterm, true).pc_screen);
}

// Plain text on a terminal that cannot place the cursor and into any file
// or pipe, whatever TERM says; escape sequences only for a terminal that
// can place the cursor.
TEST(TerminalCapabilities, PlainTextOnADumbTerminalAndIntoFilesAndPipes) {
  const TerminalCapabilities dumb = terminal_capabilities("dumb", fake_terminfo);
  // The empty type isn't in the table, so the known list denies it cursor placement, while dumb is
  // denied it by its entry's cup.
  const TerminalCapabilities unset = terminal_capabilities("", fake_terminfo);
  const TerminalCapabilities xterm = terminal_capabilities("xterm", fake_terminfo);
  EXPECT_TRUE(render_style({}, dumb, true).plain_text);
  EXPECT_TRUE(render_style({}, unset, true).plain_text);
  EXPECT_TRUE(render_style({}, dumb, false).plain_text);
  // xterm can place the cursor, so here the output not being a terminal is enough by itself to
  // give plain text.
  EXPECT_TRUE(render_style({}, xterm, false).plain_text);
  EXPECT_FALSE(render_style({}, xterm, true).plain_text);
}

}  // namespace
}  // namespace con
