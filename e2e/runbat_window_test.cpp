// The runner in the usual default window of 80x24: its 25-row screen shows
// the top rows until text reaches the bottom, then the lowest ones as text
// scrolls up; the repair alone asks for its 25th row.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <string_view>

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

size_t count_of(const std::string& text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// TITLE pushes the terminal's own title once, before the first title, and
// pops it at the end, whether the batch ends or a signal ends the runner.
// The title's own control bytes are blanks: they start no sequence. MODE
// asks the window for its size.
TEST(RunbatWindow, TitleAndModeGoToTheWindowAndTheTerminalsOwnTitleComesBack) {
  for (const bool by_signal : {false, true}) {
    ScratchFolder folder;
    std::ofstream(folder.path() / "NAMED.CMD", std::ios::binary)
        << "@echo off\r\ntitle Pelm\x1b]0;x\x07quest\r\necho shown\r\npause >nul\r\n"
           "title second\r\nmode 100,30\r\necho again\r\npause >nul\r\n";
    SessionOptions options;
    options.folder = folder.path();
    options.arguments = {"NAMED.CMD"};
    PtySession s(episode_binary("runbat"), options);
    ASSERT_TRUE(s.wait_for_text("shown", 20s)) << s.screen_text();
    ASSERT_TRUE(s.wait_until_typed_keys_read());
    s.type(" ");
    ASSERT_TRUE(s.wait_for_text("again", 20s)) << s.screen_text();
    ASSERT_TRUE(s.wait_until_typed_keys_read());
    if (by_signal) {
      s.send_signal(SIGTERM);
      EXPECT_EQ(s.wait_for_exit(20s), 128 + SIGTERM);
    } else {
      s.type(" ");
      EXPECT_EQ(s.wait_for_exit(20s), 0);
    }
    const std::string& out = s.output();
    const size_t first = out.find("\x1b]2;Pelm ]0;x quest\a");
    const size_t second = out.find("\x1b]2;second\a");
    ASSERT_NE(first, std::string::npos) << by_signal;
    ASSERT_NE(second, std::string::npos) << by_signal;
    EXPECT_EQ(count_of(out, "\x1b[22;0t"), 1u) << by_signal;
    EXPECT_LT(out.find("\x1b[22;0t"), first) << by_signal;
    EXPECT_EQ(count_of(out, "\x1b[23;0t"), 1u) << by_signal;
    EXPECT_GT(out.find("\x1b[23;0t"), second) << by_signal;
    EXPECT_EQ(count_of(out, "\x1b[8;30;100t"), 1u) << by_signal;
  }
}

}  // namespace
}  // namespace e2e
