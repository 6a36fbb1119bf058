// The clock episode writes like a line-oriented program: at the terminal's
// cursor, scrolling by line feeds, never clearing or placing the cursor on
// an absolute row.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "e2e/harness/pty_session.h"

namespace e2e {
namespace {

// Whether `out` holds a cursor placement on an absolute row (CSI ... H or f).
bool places_cursor_absolutely(const std::string& out) {
  for (size_t i = out.find("\x1b["); i != std::string::npos; i = out.find("\x1b[", i + 1)) {
    size_t j = i + 2;
    while (j < out.size() && (std::isdigit(static_cast<unsigned char>(out[j])) || out[j] == ';')) ++j;
    if (j < out.size() && (out[j] == 'H' || out[j] == 'f')) return true;
  }
  return false;
}

// " N Ostrel Hours Remain" at the start of `row`, for any number N.
bool announces_hours(const std::string& row) {
  size_t i = 1;
  while (i < row.size() && std::isdigit(static_cast<unsigned char>(row[i]))) ++i;
  return row[0] == ' ' && i > 1 && row.compare(i, 20, " Ostrel Hours Remain") == 0;
}

TEST(Inline, AnnouncementIsWrittenAtTheTerminalsCursor) {
  ScratchFolder folder;
  SessionOptions options{10, 80, {"20"}, folder.path(), {{"DIEH", "3"}, {"DIEM", "10"}, {"SND", "0"}}, {}};
  options.clock_speed = 10;
  PtySession s(episode_binary("countdown"), options);
  ASSERT_EQ(s.wait_for_exit(), 0);
  // The terminal's cursor started on its top row: one line feed, then the text.
  EXPECT_EQ(s.row_text(1), std::string(80, ' '));
  EXPECT_TRUE(announces_hours(s.row_text(2))) << s.screen_text();
  const std::string& out = s.output();
  EXPECT_FALSE(places_cursor_absolutely(out)) << testing::PrintToString(out);
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[1;24r"), std::string::npos);
}

// Started on a full terminal taller than the PC's screen, at its bottom row
// or in the middle: the announcement takes the line below the cursor from
// column 1 (the terminal scrolling at the bottom, as for any line-oriented
// program), and not one other cell changes.
TEST(Inline, AnnouncementTakesTheLineBelowTheCursorAndTouchesNothingElse) {
  constexpr int rows = 40;
  const std::string announcement = " 5 Ostrel Hours Remain";
  const auto fill = [](int row) {
    return "row " + std::to_string(100 + row).substr(1) + " " + std::string(60, static_cast<char>('a' + row % 26));
  };
  const struct {
    int start_row;
    int announcement_row;
    int scrolled;  // lines the terminal scrolled up
  } cases[] = {{rows, rows, 1}, {20, 21, 0}};
  for (const auto& c : cases) {
    ScratchFolder folder;
    // A shell fills the screen and places the cursor, then becomes the episode.
    std::string script = "printf '";
    for (int r = 1; r <= rows; ++r) script += fill(r) + (r < rows ? "\\n" : "");
    script += "'; printf '\\033[" + std::to_string(c.start_row) + ";1H'; exec \"$0\" 10";
    SessionOptions options;
    options.rows = rows;
    options.columns = 80;
    options.folder = folder.path();
    options.arguments = {"-c", script, episode_binary("countdown").string()};
    options.environment = {{"DIEH", "5"}, {"DIEM", "5"}, {"SND", "0"}};
    options.clock_speed = 10;
    PtySession s("/bin/sh", options);
    ASSERT_EQ(s.wait_for_exit(), 0) << s.screen_text();

    for (int r = 1; r <= rows; ++r) {
      std::string expected = r + c.scrolled <= rows ? fill(r + c.scrolled) : "";
      if (r == c.announcement_row) expected.replace(0, std::min(expected.size(), announcement.size()), announcement);
      expected.resize(80, ' ');
      EXPECT_EQ(s.row_text(r), expected) << "start " << c.start_row << ", row " << r;
    }
    EXPECT_EQ(s.cursor(), std::make_pair(c.announcement_row, 23)) << c.start_row;
    EXPECT_FALSE(places_cursor_absolutely(
        s.output().substr(s.output().find("\x1b[" + std::to_string(c.start_row) + ";1H") + 6)));
  }
}

// Keys typed during the announcement are not the clock's: they stay in the
// terminal's buffer for whatever reads it next (here a shell's `dd`, which
// would wait for ever had the clock taken them).
TEST(Inline, KeysTypedDuringTheAnnouncementAreLeftForTheShell) {
  ScratchFolder folder;
  SessionOptions options;
  options.folder = folder.path();
  options.arguments = {"-c", "\"$0\" 10; printf '[after:'; dd bs=16 count=1 2>/dev/null; printf ']'",
                       episode_binary("countdown").string()};
  options.environment = {{"DIEH", "5"}, {"DIEM", "5"}, {"SND", "0"}};
  PtySession s("/bin/sh", options);
  ASSERT_TRUE(s.wait_for_text(" 5 ")) << s.screen_text();
  s.type("xyz");
  ASSERT_EQ(s.wait_for_exit(15s), 0) << s.screen_text();
  EXPECT_NE(s.screen_text().find("[after:xyz]"), std::string::npos) << s.screen_text();
}

}  // namespace
}  // namespace e2e
