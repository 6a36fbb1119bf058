#include "console/vt/plain_lines.h"

#include <gtest/gtest.h>

#include "console/vt/renderer.h"

namespace con {
namespace {

void write_text(ScreenModel& model, int row, int column, std::string_view text) {
  for (char c : text) model.at(row, column++) = Cell{static_cast<std::uint8_t>(c), Attribute::make(12, 0, false)};
}

// The way a line-oriented program writes: text at the bottom row of the
// window, a line end scrolling it up.
struct Lines {
  ScreenModel model;
  Renderer renderer{DisplayMode::inline_lines(), RenderStyle{.plain_text = true}};
  std::string frame(Cursor cursor) {
    std::string out;
    renderer.render(model, cursor, out);
    return out;
  }
  void new_line() { model.scroll_window(Attribute::make(7, 0, false)); }
};

TEST(PlainLines, TheCountdownsWordsAsPlainText) {
  Lines l;
  l.new_line();
  EXPECT_EQ(l.frame({24, 1}), "\r\n");
  write_text(l.model, 24, 1, " 3 ");
  EXPECT_EQ(l.frame({24, 4}), " 3 ");
  write_text(l.model, 24, 4, "Ostrel ");
  EXPECT_EQ(l.frame({24, 11}), "Ostrel ");
  EXPECT_EQ(l.frame({24, 11}), "");
  write_text(l.model, 24, 11, "Hours");
  l.new_line();
  write_text(l.model, 24, 1, "Error");
  EXPECT_EQ(l.frame({24, 6}), "Hours\r\nError");
  std::string end;
  l.renderer.release({24, 6}, end);
  EXPECT_EQ(end, "");
  EXPECT_EQ(Renderer::emergency_reset(DisplayMode::inline_lines(), RenderStyle{.plain_text = true}), "");
}

TEST(PlainLines, SeveralLinesInOneFrameAndARewrittenLine) {
  Lines l;
  write_text(l.model, 24, 1, "one");
  EXPECT_EQ(l.frame({24, 4}), "one");
  write_text(l.model, 24, 4, " more");
  l.new_line();
  write_text(l.model, 24, 1, "two");
  l.new_line();
  write_text(l.model, 24, 1, "three");
  EXPECT_EQ(l.frame({24, 6}), " more\r\ntwo\r\nthree");
  // A change to what the row already shows sends it again from column 1,
  // blanks over the old text's tail.
  write_text(l.model, 24, 1, "T    ");
  EXPECT_EQ(l.frame({24, 2}), "\rT    ");
}

TEST(PlainLines, NeverAnEscapeSequenceWhateverTheColours) {
  Lines l;
  for (int i = 0; i < 30; ++i) {
    l.model.at(24, 1) = Cell{0xDB, Attribute::make(i % 16, i % 8, i % 2 == 0)};
    l.new_line();
  }
  const std::string out = l.frame({24, 1});
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_NE(out.find("\xe2\x96\x88\r\n"), std::string::npos);
}

// The batch runner's console: the whole 25 rows scroll, a clear puts the
// cursor at the top, and what it writes there comes line by line all the
// same, the clear itself sending nothing.
struct RunnerLines {
  ScreenModel model;
  Cursor cursor{screen_rows, 1};
  Renderer renderer{DisplayMode::inline_lines(ScrollRule::whole_screen), RenderStyle{.plain_text = true}};
  std::string frame() {
    std::string out;
    renderer.render(model, cursor, out);
    return out;
  }
  // ECHO: the text at the cursor, then CR LF, which scrolls on the bottom row.
  void echo(std::string_view text) {
    write_text(model, cursor.row, cursor.column, text);
    if (cursor.row == screen_rows) {
      model.scroll_up(screen_rows, Attribute::make(7, 0, false));
    } else {
      ++cursor.row;
    }
    cursor.column = 1;
  }
  void clear() {
    model.fill(Cell{});
    cursor = Cursor{1, 1};
  }
};

TEST(PlainLines, TheRunnersLinesOnItsBottomRowAndAfterAClear) {
  RunnerLines r;
  r.echo("== OSTREL STATION ==");
  r.echo("");
  EXPECT_EQ(r.frame(), "== OSTREL STATION ==\r\n\r\n");
  r.clear();
  EXPECT_EQ(r.frame(), "");
  r.echo("The boards burn out.");
  r.echo("The repair took twenty minutes.");
  write_text(r.model, r.cursor.row, 1, "Press any key to continue . . .");
  r.cursor.column = 32;
  EXPECT_EQ(r.frame(), "The boards burn out.\r\nThe repair took twenty minutes.\r\nPress any key to continue . . .");
  r.cursor = Cursor{r.cursor.row + 1, 1};
  EXPECT_EQ(r.frame(), "\r\n");
  // Cleared in the middle of a line: the text goes on on a fresh one.
  write_text(r.model, r.cursor.row, 1, "half");
  r.cursor.column = 5;
  EXPECT_EQ(r.frame(), "half");
  r.clear();
  r.echo("top");
  EXPECT_EQ(r.frame(), "\r\ntop\r\n");
  // Cleared after a prompt, then more lines than stood above it: all of them.
  r.clear();
  for (const char* line : {"1", "2", "3"}) r.echo(line);
  EXPECT_EQ(r.frame(), "1\r\n2\r\n3\r\n");
}

// After a program the runner's console starts over at the bottom row; the
// terminal's line is the program's, so nothing of the runner's old line is
// sent again, whether the runner had cleared the screen or not.
TEST(PlainLines, AfterAProgramTheRunnerGoesOnFromAFreshLine) {
  for (const bool cleared : {false, true}) {
    RunnerLines r;
    if (cleared) {
      r.clear();
      r.renderer.switch_display(DisplayMode::full_screen(screen_rows, ScrollRule::whole_screen), 0, 1);
    }
    r.echo("before");
    EXPECT_EQ(r.frame(), "before\r\n") << cleared;
    r.model.fill(Cell{});
    r.cursor = Cursor{screen_rows, 1};
    if (cleared) {
      r.renderer.adopt_program_screen(r.model, r.cursor);
    } else {
      r.renderer.switch_display(DisplayMode::inline_lines(ScrollRule::whole_screen), r.model.scroll_count(), 0);
    }
    r.echo("");
    r.echo("after");
    EXPECT_EQ(r.frame(), "\r\nafter\r\n") << cleared;
  }
}

}  // namespace
}  // namespace con
