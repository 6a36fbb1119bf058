// The real countdown binary in a pseudo-terminal: the environment read-back
// through the real interpreter, the announcement as the user sees it, and the
// hand-off file. The chimes' run lasts as long as the program waits (about
// 5 s): the bells are counted, and a faster clock would merge some of them.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "e2e/harness/pty_session.h"

namespace {

using namespace std::chrono_literals;

const std::filesystem::path demo_bin = std::filesystem::path(__FILE__).parent_path().parent_path() / "demo" / "bin";

TEST(CountdownEndToEnd, AnnouncesTheOldHourWithChimesAndWritesTheNewTime) {
  e2e::ScratchFolder folder;
  e2e::SessionOptions options;
  options.folder = folder.path();
  options.arguments = {"10"};
  options.environment = {{"DIEH", "5"}, {"DIEM", "5"}, {"SND", "1"}, {"EPISODES_SOUND", "bell"}};
  e2e::PtySession session(e2e::episode_binary("countdown"), options);

  ASSERT_EQ(session.wait_for_exit(20s), 0) << session.screen_text();
  const std::string screen = session.screen_text();
  const size_t at = screen.find(" 5 Ostrel Hours Remain");
  ASSERT_NE(at, std::string::npos) << screen;
  // On the row below the one the cursor started on, in light red.
  const auto [row, column] = session.cursor();
  EXPECT_EQ(session.row_text(row).rfind(" 5 Ostrel Hours Remain", 0), 0u) << screen;
  EXPECT_EQ(column, 23);  // right after "Remain"
  EXPECT_EQ(session.cell(row, 4).text, "O");
  EXPECT_EQ(session.cell(row, 4).foreground, 12);
  // One bell per chime note: four chimes of two notes.
  size_t bells = 0;
  for (char c : session.output()) bells += c == '\a' ? 1 : 0;
  EXPECT_EQ(bells, 8u);

  EXPECT_EQ(folder.file("TEMP.BAT"), "@echo off\r\nset DIEH= 4\r\nset DIEM=55");
  EXPECT_EQ(folder.file("TEMP.SET"), "5 \r\n");  // DIEH, the last one read back
}

TEST(CountdownEndToEnd, RunsTheAdventuresQuitWhenTimeIsUp) {
  e2e::ScratchFolder folder;
  e2e::SessionOptions options;
  options.folder = folder.path();
  options.arguments = {"5"};
  options.environment = {
      {"DIEH", "0"}, {"DIEM", "5"}, {"EPISODES_SOUND", "none"}, {"PATH", demo_bin.string() + ":/usr/bin:/bin"}};
  options.clock_speed = 10;
  e2e::PtySession session(e2e::episode_binary("countdown"), options);

  ASSERT_EQ(session.wait_for_exit(10s), 0) << session.screen_text();
  EXPECT_NE(session.screen_text().find("time ran out"), std::string::npos) << session.screen_text();
  EXPECT_EQ(folder.file("QUIT.TXT"), "timeover\n");
  EXPECT_FALSE(folder.file("TEMP.BAT").has_value());
}

}  // namespace
