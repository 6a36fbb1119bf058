// runbat's Ctrl-C as its own key, under a calling shell script: every press
// between, during or after an episode reaches "Terminate batch job (Y/N)?",
// the answer typed next is read, and the shell above goes on after N. And an
// episode that cannot be started is said so on a terminal too, the terminal
// given back to runbat.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/harness/pty_session.h"

namespace {

using namespace std::chrono_literals;

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The question's end: its blanks may be sent as cursor moves over blank cells.
constexpr const char* question_end = "(Y/N)?";

// runbat under `sh -c`, in the shell's own process group, as a script runs it.
e2e::SessionOptions under_a_shell(const e2e::ScratchFolder& folder, const std::string& batch) {
  e2e::SessionOptions options;
  options.folder = folder.path();
  options.arguments = {"-c", e2e::episode_binary("runbat").string() + " " + batch + "; echo shell went on $?"};
  options.environment = {{"EPISODES_SOUND", "none"}, {"DIEH", "9"}, {"DIEM", "30"}, {"SND", "0"}};
  return options;
}

TEST(RunbatInterrupt, CtrlCAtAPauseAnsweredNLeavesTheCallingShellRunning) {
  e2e::ScratchFolder folder;
  write_file(folder.path() / "MAIN.BAT", "@ECHO OFF\r\nPAUSE\r\nECHO batch went on\r\n");
  e2e::PtySession s("/bin/sh", under_a_shell(folder, "MAIN.BAT"));
  ASSERT_TRUE(s.wait_for_text("Press any key to continue")) << s.screen_text();
  s.type("\x03");
  ASSERT_TRUE(s.wait_for_text(question_end)) << s.screen_text();
  s.type("n");
  ASSERT_TRUE(s.wait_for_text("shell went on 0")) << s.screen_text();
  EXPECT_NE(s.screen_text().find("batch went on"), std::string::npos) << s.screen_text();
  EXPECT_EQ(s.wait_for_exit(), 0);
  EXPECT_TRUE(e2e::same_modes(s.modes(), s.initial_modes()));
}

// Presses at every phase of the loop: while runbat reads its lines, while
// countdown starts, runs and has just ended. Each one asks, and its answer
// is the key typed next; the last, Y, ends the batch job and the shell goes on.
TEST(RunbatInterrupt, EveryCtrlCInALoopOverAnEpisodeAsksAndTheAnswerIsRead) {
  e2e::ScratchFolder folder;
  write_file(folder.path() / "LOOP.BAT", "@ECHO OFF\r\n:A\r\nCOUNTDOWN 0\r\nGOTO A\r\n");
  e2e::PtySession s("/bin/sh", under_a_shell(folder, "LOOP.BAT"));
  // Looping: a countdown has ended and runbat has asked where it left the cursor.
  ASSERT_TRUE(s.wait_for([&] { return s.output().find("\x1b[6n") != std::string::npos; })) << s.screen_text();
  constexpr int presses = 16;
  for (int i = 1; i <= presses; ++i) {
    // Spread over the loop's few milliseconds, so some land in each phase.
    std::this_thread::sleep_for(std::chrono::microseconds(1300 * i));
    s.type("\x03");
    ASSERT_TRUE(s.wait_for([&] { return occurrences(s.output(), question_end) >= static_cast<size_t>(i); }))
        << "press " << i << "\n"
        << s.screen_text();
    s.type(i < presses ? "n" : "y");
  }
  ASSERT_TRUE(s.wait_for_text("shell went on 130")) << s.screen_text();
  EXPECT_EQ(occurrences(s.output(), question_end), static_cast<size_t>(presses));
  EXPECT_EQ(s.wait_for_exit(), 0);
  EXPECT_TRUE(e2e::same_modes(s.modes(), s.initial_modes()));
}

// A file named countdown beside runbat that is no program: the batch is told
// and goes on, and runbat has the terminal's foreground back (PAUSE reads).
TEST(RunbatInterrupt, AnEpisodeThatCannotStartIsSaidOnATerminalAndTheBatchGoesOn) {
  e2e::ScratchFolder folder;
  std::filesystem::create_directory(folder.path() / "bin");
  std::filesystem::copy_file(e2e::episode_binary("runbat"), folder.path() / "bin" / "runbat");
  write_file(folder.path() / "bin" / "countdown", "not a program\n");
  chmod((folder.path() / "bin" / "countdown").c_str(), 0755);
  write_file(folder.path() / "CLOCK.BAT", "@ECHO OFF\r\nCOUNTDOWN 5\r\nECHO went on\r\nPAUSE\r\nECHO ended\r\n");
  e2e::SessionOptions options;
  options.folder = folder.path();
  options.arguments = {"CLOCK.BAT"};
  options.environment = {{"EPISODES_SOUND", "none"}};
  e2e::PtySession s(folder.path() / "bin" / "runbat", options);
  ASSERT_TRUE(s.wait_for_text("Press any key to continue")) << s.screen_text();
  EXPECT_NE(s.screen_text().find("Bad command or file name"), std::string::npos) << s.screen_text();
  EXPECT_NE(s.screen_text().find("(countdown could not be started)"), std::string::npos) << s.screen_text();
  EXPECT_NE(s.screen_text().find("went on"), std::string::npos) << s.screen_text();
  s.type(" ");
  ASSERT_TRUE(s.wait_for_text("ended")) << s.screen_text();
  EXPECT_EQ(s.wait_for_exit(), 0);
  EXPECT_TRUE(e2e::same_modes(s.modes(), s.initial_modes()));
}

}  // namespace
