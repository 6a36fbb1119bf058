// The clock episode writes like a line-oriented program: at the terminal's
// cursor, scrolling by line feeds, never clearing or placing the cursor on
// an absolute row.

#include <gtest/gtest.h>

#include <regex>

#include "e2e/harness/pty_session.h"

namespace e2e {
namespace {

TEST(Inline, AnnouncementIsWrittenAtTheTerminalsCursor) {
  ScratchFolder folder;
  PtySession s(episode_binary("countdown"),
               SessionOptions{10, 80, {"20"}, folder.path(), {{"DIEH", "3"}, {"DIEM", "10"}, {"SND", "0"}}, {}});
  ASSERT_EQ(s.wait_for_exit(), 0);
  // The terminal's cursor started on its top row: one line feed, then the text.
  EXPECT_EQ(s.row_text(1), std::string(80, ' '));
  EXPECT_TRUE(std::regex_search(s.row_text(2), std::regex("^ [0-9]+ Ostrel Hours Remain"))) << s.screen_text();
  const std::string& out = s.output();
  EXPECT_FALSE(std::regex_search(out, std::regex("\x1b\\[[0-9;]*[Hf]"))) << testing::PrintToString(out);
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[1;24r"), std::string::npos);
}

}  // namespace
}  // namespace e2e
