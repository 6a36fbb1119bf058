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

}  // namespace
}  // namespace con
