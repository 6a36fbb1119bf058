// The runner in the usual default window of 80x24: its 25-row screen shows
// the top rows until text reaches the bottom, then the lowest ones as text
// scrolls up; the repair alone asks for its 25th row.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "e2e/harness/pty_session.h"

namespace e2e {
namespace {

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(RunbatWindow, PlaysInAWindowOf80x24) {
  ScratchFolder folder;
  std::string batch = "@ECHO OFF\r\nCLS\r\nECHO first\r\nPAUSE > NUL\r\n";
  for (int n = 2; n <= 30; ++n) batch += "ECHO line " + std::to_string(n) + "\r\n";
  batch += "PAUSE\r\nCOMMREPA\r\nECHO done\r\n";
  std::ofstream(folder.path() / "WINDOW.BAT", std::ios::binary) << batch;
  SessionOptions options;
  options.rows = 24;
  options.folder = folder.path();
  options.arguments = {"WINDOW.BAT"};
  options.environment = {{"EPISODES_SOUND", "none"}};
  options.clock_speed = 10;
  PtySession s(episode_binary("runbat"), options);

  // After the clear the top row shows: nothing is cut off yet.
  ASSERT_TRUE(s.wait_for([&] { return trimmed(s.row_text(1)) == "first"; })) << s.screen_text();
  s.type(" ");
  ASSERT_TRUE(s.wait_for_text("Press any key to continue")) << s.screen_text();
  EXPECT_EQ(trimmed(s.row_text(23)), "line 30") << s.screen_text();
  EXPECT_EQ(trimmed(s.row_text(24)).rfind("Press any key to continue", 0), 0u) << s.screen_text();
  EXPECT_EQ(s.screen_text().find("needs a terminal"), std::string::npos);
  EXPECT_EQ(s.output().find("\x1b[8;"), std::string::npos);  // the runner never asks for a 25th row

  // The repair needs 25 rows: it says so and asks the window for them.
  s.type(" ");
  ASSERT_TRUE(s.wait_for_text("This episode needs a terminal of at least 80x25; this one is 80x24."))
      << s.screen_text();
  s.resize(25, 80);
  ASSERT_TRUE(s.wait_for([&] { return trimmed(s.row_text(21)) == "?"; }, 20s)) << s.screen_text();
  s.type("47\r");
  ASSERT_TRUE(s.wait_for_text("done", 20s)) << s.screen_text();
  EXPECT_EQ(s.wait_for_exit(20s), 0);
}

}  // namespace
}  // namespace e2e
