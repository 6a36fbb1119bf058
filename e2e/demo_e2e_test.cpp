// The demo adventure, demo/ADVENT.BAT, played by the real runbat and the real
// episodes from a script of keys piped into runbat, the screen read in a
// pseudo-terminal: each program reads only the keys it uses, so every key
// reaches the program it is meant for. One path solves the repair honestly
// from what the screen shows; the others use the hidden inputs 47 and 58.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "e2e/harness/pty_session.h"

namespace {

using namespace std::chrono_literals;

const std::filesystem::path demo = std::filesystem::path(__FILE__).parent_path().parent_path() / "demo";

// The adventure's folder as scripts/play.sh makes it.
struct Adventure {
  e2e::ScratchFolder folder;
  e2e::PtySession session;

  Adventure() : session(e2e::episode_binary("runbat"), options(folder)) {}

  static e2e::SessionOptions options(const e2e::ScratchFolder& folder) {
    for (const char* name : {"ADVENT.BAT", "QUIT.BAT"}) std::filesystem::copy_file(demo / name, folder.path() / name);
    e2e::SessionOptions options;
    options.folder = folder.path();
    options.arguments = {"ADVENT.BAT"};
    options.environment = {{"EPISODES_SOUND", "none"}};
    options.input_pipe = true;
    // The waits of the repair and the hour's announcement, ten times as fast.
    options.clock_speed = 10;
    return options;
  }

  // The screen's rows, trailing blanks dropped, joined by newlines.
  std::string text() const {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += trimmed(session.row_text(row)) + "\n";
    return text;
  }
  // Whether a line of the story was ever written, on any of its screens.
  bool told(const std::string& line) const { return session.output().find(line) != std::string::npos; }

  static std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
};

// The keys that solve the repair from the subspace disturbance the first
// screen shows: the tachyon and photon boards always the same, the subspace
// chips the digits of the disturbance in balanced base 3.
std::string repair_keys(int offset) {
  std::string keys = "1\r1\r3\r0\r2\r1\r2\r0\r3\r";
  const char* fit[] = {"1\r", "3\r", "5\r"};
  const char* invert[] = {"2\r", "4\r", "6\r"};
  int value = offset;
  int i = 0;
  for (int place : {9, 3, 1}) {
    int digit = 0;
    if (value > place / 2) digit = 1;
    if (value < -(place / 2)) digit = -1;
    value -= digit * place;
    if (digit != 0) keys += fit[i];
    if (digit == -1) keys += invert[i];
    ++i;
  }
  return keys + "0\r4\r";
}

TEST(DemoEndToEnd, StraightToTheRepairAndTheDuelTheRescueComesInTime) {
  Adventure a;
  // No search; past the pause; the repair won at once, its last words read
  // at a pause; past the pause before the duel, won at once, and its end read.
  a.session.feed_input("n 47\r  47\r");
  ASSERT_TRUE(a.session.wait_for([&] { return a.text().find("ORUN IS STUNNED!") != std::string::npos; }, 60s))
      << a.text();
  ASSERT_TRUE(a.session.wait_for_text("Press any key", 10s)) << a.text();
  EXPECT_NE(a.text().find("ORUN IS STUNNED!"), std::string::npos) << a.text();
  a.session.feed_input(" ");
  ASSERT_EQ(a.session.wait_for_exit(60s), 0) << a.text();
  const std::string text = a.text();
  EXPECT_TRUE(a.told("The communicator crackles into life: a rescue ship answers.")) << text;
  EXPECT_NE(text.find("Orun falls. The way to the docking bay is open.\n"), std::string::npos) << text;
  EXPECT_NE(text.find("You are saved.\n\n== The end. ==\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("time ran out"), std::string::npos) << text;
  EXPECT_EQ(a.folder.names(), (std::set<std::string>{"ADVENT.BAT", "QUIT.BAT"}));
}

TEST(DemoEndToEnd, SearchingFirstAndRepairingByHandTheClockRunsOutInTheDuel) {
  Adventure a;
  a.session.feed_input("y ");
  const std::string instability = "Current Subspatial Instability is ";
  ASSERT_TRUE(a.session.wait_for([&] { return Adventure::trimmed(a.session.row_text(21)) == "?"; }, 30s)) << a.text();
  const std::string reading = Adventure::trimmed(a.session.row_text(5));
  ASSERT_EQ(reading.find(instability), 19u) << a.text();
  a.session.feed_input(repair_keys(std::stoi(reading.substr(19 + instability.size()))));
  ASSERT_TRUE(a.session.wait_for_text("Press any key", 60s)) << a.text();
  EXPECT_NE(a.text().find("Your communicator is fixed!"), std::string::npos) << a.text();  // read before cls
  a.session.feed_input("  47\r ");
  ASSERT_EQ(a.session.wait_for_exit(60s), 0) << a.text();
  EXPECT_TRUE(a.told("The communicator crackles into life: a rescue ship answers.")) << a.text();
  const std::string text = a.text();
  EXPECT_NE(text.find("*** The station clock has run down. The reactor goes critical. ***\n"
                      "*** Your adventure is over: time ran out.                      ***\n"
                      "\n== The end. ==\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("You are saved"), std::string::npos) << text;
  EXPECT_EQ(a.folder.file("QUIT.TXT"), "timeover\r\n");
  EXPECT_EQ(a.folder.names(), (std::set<std::string>{"ADVENT.BAT", "QUIT.BAT", "QUIT.TXT"}));
}

TEST(DemoEndToEnd, ABrokenCommunicatorAndALostDuelLeaveTheStationDrifting) {
  Adventure a;
  a.session.feed_input("n 58\r  58\r ");
  ASSERT_EQ(a.session.wait_for_exit(60s), 0) << a.text();
  const std::string text = a.text();
  EXPECT_TRUE(a.told("The boards burn out. No one will hear you call.")) << text;
  EXPECT_NE(text.find("Orun stands over you. The docking bay stays out of reach."), std::string::npos) << text;
  EXPECT_NE(text.find("The station drifts on without you."), std::string::npos) << text;
  EXPECT_EQ(a.folder.names(), (std::set<std::string>{"ADVENT.BAT", "QUIT.BAT"}));
}

// At the end of the script a PAUSE ends runbat (status 1); an episode ends
// itself (status 1), and the story says it was broken off.
TEST(DemoEndToEnd, TheEndOfTheScriptEndsTheAdventure) {
  struct Case {
    const char* keys;
    int status;
    bool broken_off;
  };
  for (const Case& c : {Case{"n", 1, false}, Case{"n ", 0, true}}) {
    Adventure a;
    a.session.feed_input(c.keys);
    a.session.close_input();
    EXPECT_EQ(a.session.wait_for_exit(60s), c.status) << c.keys << "\n" << a.text();
    EXPECT_TRUE(a.told("Press any key to continue . . .")) << a.text();
    EXPECT_EQ(a.told("The episode was broken off; the adventure stops here."), c.broken_off) << a.text();
    EXPECT_EQ(a.told("== The end. =="), c.broken_off) << a.text();
    if (c.broken_off) {
      EXPECT_FALSE(a.folder.file("TEMP.BAT")) << c.keys;
    }
  }
}

// Installed anywhere, the demo plays with one command in the player's own
// copy, made the first time and kept after: the player's files are never
// replaced by the installed ones.
TEST(DemoEndToEnd, InstalledTheDemoPlaysWithOneCommandInThePlayersOwnFolder) {
  e2e::ScratchFolder prefix;
  const std::string install = std::string("\"") + EPISODES_CMAKE_COMMAND + "\" --install \"" + EPISODES_BUILD_DIR +
                              "\" --prefix \"" + prefix.path().string() + "\" >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;
  const auto runbat = prefix.path() / EPISODES_PROGRAM_DIR / "runbat";
  e2e::ScratchFolder home;
  const auto copy = home.path() / ".local/share/episodes/demo";
  auto play = [&](const std::string& keys) {
    e2e::ScratchFolder elsewhere;
    e2e::SessionOptions options;
    options.folder = elsewhere.path();
    options.arguments = {"--demo"};
    options.environment = {{"EPISODES_SOUND", "none"}, {"HOME", home.path().string()}};
    options.input_pipe = true;
    options.clock_speed = 10;
    e2e::PtySession session(runbat, options);
    session.feed_input(keys);
    EXPECT_EQ(session.wait_for_exit(60s), 0) << session.screen_text();
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));  // nothing where it was started
    EXPECT_NE(session.output().find("played in\r\n  " + copy.string() + "\r\nRemove that folder to start it over."),
              std::string::npos)
        << session.output();
    return session.output();
  };
  EXPECT_NE(play("n 47\r  47\r ").find("You are saved."), std::string::npos);
  EXPECT_EQ(home.names(".local/share/episodes/demo"), (std::set<std::string>{"ADVENT.BAT", "QUIT.BAT"}));

  std::ofstream(copy / "ADVENT.BAT", std::ios::binary) << "@echo off\r\necho The player's own adventure.\r\n";
  std::filesystem::remove(copy / "QUIT.BAT");
  EXPECT_NE(play("").find("The player's own adventure."), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(copy / "QUIT.BAT"));  // what the player lacks comes back
}

}  // namespace
