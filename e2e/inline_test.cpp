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
  PtySession s(episode_binary("countdown"),
               SessionOptions{10, 80, {"20"}, folder.path(), {{"DIEH", "3"}, {"DIEM", "10"}, {"SND", "0"}}, {}});
  ASSERT_EQ(s.wait_for_exit(), 0);
  // The terminal's cursor started on its top row: one line feed, then the text.
  EXPECT_EQ(s.row_text(1), std::string(80, ' '));
  EXPECT_TRUE(announces_hours(s.row_text(2))) << s.screen_text();
  const std::string& out = s.output();
  EXPECT_FALSE(places_cursor_absolutely(out)) << testing::PrintToString(out);
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[1;24r"), std::string::npos);
}

}  // namespace
}  // namespace e2e
