// The clock inside the runner's screen: once a batch has cleared the screen
// (black, the PC's), the announcement and the lines it feeds in are black
// too, never the terminal's own theme; and so are the lines of the
// adventure's QUIT.BAT, which the clock runs through runbat /C.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>

#include "e2e/harness/pty_session.h"

namespace e2e {
namespace {

TEST(RunbatColours, ALineOrientedEpisodeFollowsTheRunnersPcScreen) {
  ScratchFolder folder;
  std::ofstream(folder.path() / "CLOCK.BAT", std::ios::binary) << "@ECHO OFF\r\nCLS\r\nECHO before\r\n"
                                                                  "COUNTDOWN 10\r\nPAUSE > NUL\r\n";
  SessionOptions options;
  options.folder = folder.path();
  options.arguments = {"CLOCK.BAT"};
  options.environment = {{"EPISODES_SOUND", "none"}, {"DIEH", "5"}, {"DIEM", "5"}, {"SND", "0"}};
  options.clock_speed = 10;
  PtySession s(episode_binary("runbat"), options);
  ASSERT_TRUE(s.wait_for_text("Hours", 20s)) << s.screen_text();
  ASSERT_TRUE(s.wait_until_typed_keys_read());
  int row = 0;
  for (int r = 1; r <= 25; ++r)
    if (s.row_text(r).find("Hours") != std::string::npos) row = r;
  ASSERT_GT(row, 0);
  const int column = static_cast<int>(s.row_text(row).find("Hours")) + 1;
  EXPECT_EQ(s.cell(row, column).background, 0) << s.screen_text();
  EXPECT_EQ(s.cell(row, column).foreground, 12);
  // The rest of its row, and the rows below, fed in by line feeds.
  EXPECT_EQ(s.cell(row, 80).background, 0);
  EXPECT_EQ(s.cell(25, 80).background, 0);
  s.type(" ");
  EXPECT_EQ(s.wait_for_exit(20s), 0);
}

TEST(RunbatColours, TheQuitCommandsLinesFollowItToo) {
  ScratchFolder folder;
  std::ofstream(folder.path() / "OVER.BAT", std::ios::binary) << "@ECHO OFF\r\nCLS\r\nCOUNTDOWN 10\r\nPAUSE > NUL\r\n";
  std::ofstream(folder.path() / "QUIT.BAT", std::ios::binary) << "@ECHO OFF\r\nECHO *** time ran out ***\r\n";
  SessionOptions options;
  options.folder = folder.path();
  options.arguments = {"OVER.BAT"};
  options.environment = {{"EPISODES_SOUND", "none"}, {"DIEH", "0"}, {"DIEM", "5"}, {"SND", "0"}};
  options.clock_speed = 10;
  PtySession s(episode_binary("runbat"), options);
  ASSERT_TRUE(s.wait_for_text("*** time ran out ***", 20s)) << s.screen_text();
  ASSERT_TRUE(s.wait_until_typed_keys_read());
  int row = 0;
  for (int r = 1; r <= 25; ++r)
    if (s.row_text(r).find("time ran out") != std::string::npos) row = r;
  ASSERT_GT(row, 0);
  EXPECT_EQ(s.cell(row, 1).background, 0) << s.screen_text();
  EXPECT_EQ(s.cell(row, 1).foreground, 7);
  EXPECT_EQ(s.cell(row, 80).background, 0);
  s.type(" ");
  EXPECT_EQ(s.wait_for_exit(20s), 0);
}

// cmd.exe's COLOR recolours what is already shown, not only what follows.
TEST(RunbatColours, ColorRecoloursTheWholeScreenAtOnce) {
  ScratchFolder folder;
  std::ofstream(folder.path() / "PAINT.CMD", std::ios::binary) << "@echo off\r\ncls\r\necho before\r\n"
                                                                  "color 1e\r\necho after\r\npause >nul\r\n";
  SessionOptions options;
  options.folder = folder.path();
  options.arguments = {"PAINT.CMD"};
  PtySession s(episode_binary("runbat"), options);
  ASSERT_TRUE(s.wait_for_text("after", 20s)) << s.screen_text();
  ASSERT_TRUE(s.wait_until_typed_keys_read());
  // Blanks show only their background.
  for (const auto& [row, column] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{1, 80}, std::pair{25, 80}}) {
    EXPECT_EQ(s.cell(row, column).background, 1) << row << "," << column;
  }
  EXPECT_EQ(s.cell(1, 1).foreground, 14) << s.screen_text();
  EXPECT_EQ(s.cell(2, 1).foreground, 14);
  s.type(" ");
  EXPECT_EQ(s.wait_for_exit(20s), 0);
}

// Before the first CLS the runner writes at the terminal's cursor: the rows
// above its first line are the shell's, and COLOR paints none of them.
TEST(RunbatColours, ColorAtTheCursorLeavesTheShellsRowsAlone) {
  ScratchFolder folder;
  std::ofstream(folder.path() / "PAINT.CMD", std::ios::binary) << "@echo off\r\necho before\r\n"
                                                                  "color 1e\r\necho after\r\npause >nul\r\n";
  SessionOptions options;
  options.folder = folder.path();
  // A shell's line stands above where the runner starts.
  options.arguments = {"-c", "printf 'shell line\\n'; exec \"$0\" PAINT.CMD", episode_binary("runbat")};
  PtySession s("/bin/sh", options);
  ASSERT_TRUE(s.wait_for_text("after", 20s)) << s.screen_text();
  ASSERT_TRUE(s.wait_until_typed_keys_read());
  EXPECT_EQ(s.row_text(1).rfind("shell line", 0), 0u) << s.screen_text();
  int row = 0;
  for (int r = 1; r <= 25; ++r)
    if (s.row_text(r).rfind("before", 0) == 0) row = r;
  ASSERT_GT(row, 1) << s.screen_text();
  EXPECT_EQ(s.cell(row, 1).background, 1);
  EXPECT_EQ(s.cell(row, 80).background, 1);
  EXPECT_NE(s.cell(row - 1, 1).background, 1);
  s.type(" ");
  EXPECT_EQ(s.wait_for_exit(20s), 0);
}

}  // namespace
}  // namespace e2e
