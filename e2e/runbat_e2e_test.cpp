// The real runbat in a pseudo-terminal: ANSI.SYS sequences drawn as cells,
// the whole screen taken at the first clear, the cursor learnt after a
// program, Ctrl-C asking to terminate the batch job (never lost, never
// reaching a shell above), a program that cannot start, and the modes a
// program leaves put right.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness/pty_session.h"

namespace {

using namespace std::chrono_literals;

void write_batch(const e2e::ScratchFolder& folder, const std::string& name, const std::string& text) {
  std::ofstream(folder.path() / name, std::ios::binary) << text;
}

e2e::SessionOptions batch_options(const e2e::ScratchFolder& folder, const std::string& batch) {
  e2e::SessionOptions options;
  options.folder = folder.path();
  options.arguments = {batch};
  options.environment = {{"EPISODES_SOUND", "none"}};
  return options;
}

TEST(RunbatEndToEnd, AnsiColoursAtTheCursorThenTheWholeScreenAfterCls) {
  e2e::ScratchFolder folder;
  write_batch(folder, "TITLE.BAT",
              "@ECHO OFF\r\n"
              "ECHO \x1b[1;31mRED\x1b[0m plain\r\n"
              "PAUSE > NUL\r\n"
              "CLS\r\n"
              "ECHO \x1b[44m\x1b[2J\x1b[12;30H\x1b[1;33mGOLD\x1b[s\x1b[1;1Htop\x1b[u!\r\n"
              "PAUSE > NUL\r\n");
  e2e::PtySession s(e2e::episode_binary("runbat"), batch_options(folder, "TITLE.BAT"));
  // Shown as it is written: the line, then the cursor below it at the PAUSE.
  ASSERT_TRUE(s.wait_for([&] {
    return s.screen_text().find("RED plain") != std::string::npos && s.cursor().second == 1;
  })) << s.screen_text();
  // Line-oriented: on the cursor's line, bright red, and, once the batch has
  // set a colour, the plain text in real grey.
  const auto [row, column] = s.cursor();
  EXPECT_EQ(s.row_text(row - 1).rfind("RED plain", 0), 0u) << s.screen_text();
  EXPECT_EQ(s.cell(row - 1, 1).foreground, 12);
  EXPECT_EQ(s.cell(row - 1, 5).foreground, 7);
  EXPECT_EQ(column, 1);
  s.type(" ");
  // The whole frame is in once the cursor stands below the line: the erase's
  // last row comes after GOLD in it.
  ASSERT_TRUE(s.wait_for([&] {
    return s.screen_text().find("GOLD!") != std::string::npos && s.cursor() == std::make_pair(13, 1);
  })) << s.screen_text();
  EXPECT_EQ(s.row_text(12).substr(29, 5), "GOLD!");
  EXPECT_EQ(s.cell(12, 30).foreground, 14);
  EXPECT_EQ(s.cell(12, 30).background, 1);
  EXPECT_EQ(s.row_text(1).substr(0, 3), "top");
  EXPECT_EQ(s.cell(25, 80).background, 1);                      // the erase filled the whole 80x25 in blue
  EXPECT_EQ(s.output().find("\x1b[1;31m"), std::string::npos);  // nothing passed through raw
  s.type(" ");
  EXPECT_EQ(s.wait_for_exit(), 0);
}

TEST(RunbatEndToEnd, AfterAnEpisodeTheBatchGoesOnWhereItLeftTheCursor) {
  e2e::ScratchFolder folder;
  write_batch(folder, "CLOCK.BAT",
              "@ECHO OFF\r\n"
              "ECHO before\r\n"
              "COUNTDOWN 10\r\n"
              "ECHO after\r\n");
  e2e::SessionOptions options = batch_options(folder, "CLOCK.BAT");
  options.environment = {{"EPISODES_SOUND", "none"}, {"DIEH", "5"}, {"DIEM", "5"}, {"SND", "0"}};
  options.clock_speed = 10;
  e2e::PtySession s(e2e::episode_binary("runbat"), options);
  ASSERT_EQ(s.wait_for_exit(20s), 0) << s.screen_text();
  EXPECT_NE(s.output().find("\x1b[6n"), std::string::npos);
  // countdown leaves the cursor after its announcement; ECHO goes on there.
  EXPECT_NE(s.screen_text().find(" 5 Ostrel Hours Remainafter"), std::string::npos) << s.screen_text();
  EXPECT_NE(s.screen_text().find("before"), std::string::npos);
}

// On the whole screen, as DOS did: the batch goes on where the episode left
// the cursor, over what it drew, and a CLS clears all of that.
TEST(RunbatEndToEnd, OnTheWholeScreenTheBatchGoesOnOverTheEpisodesScreenAndClsClearsIt) {
  e2e::ScratchFolder folder;
  write_batch(folder, "STORY.BAT",
              "@ECHO OFF\r\n"
              "CLS\r\n"
              "ECHO title\r\n"
              "COUNTDOWN 10\r\n"
              "ECHO after\r\n"
              "PAUSE > NUL\r\n"
              "COMMREPAIR\r\n"
              "ECHO back\r\n"
              "PAUSE > NUL\r\n"
              "CLS\r\n"
              "ECHO clean\r\n"
              "PAUSE > NUL\r\n");
  e2e::SessionOptions options = batch_options(folder, "STORY.BAT");
  options.environment = {{"EPISODES_SOUND", "none"}, {"DIEH", "1"}, {"DIEM", "5"}, {"SND", "0"}};
  options.clock_speed = 10;
  e2e::PtySession s(e2e::episode_binary("runbat"), options);
  ASSERT_TRUE(s.wait_for_text("after", 20s)) << s.screen_text();
  EXPECT_EQ(s.row_text(1).rfind("title", 0), 0u) << s.screen_text();
  EXPECT_EQ(s.row_text(3).rfind(" 1 Ostrel Hours Remainafter", 0), 0u) << s.screen_text();
  // The repair's keys once it reads them: typed with the space, they would be
  // taken by the runner's look for Ctrl-C between lines wherever a loaded
  // machine let 100 ms pass between the PAUSE and the next line.
  s.type(" ");
  ASSERT_TRUE(s.wait_for_text("1) FIX TACHYON BOARD.", 20s)) << s.screen_text();
  s.type("47\r");
  ASSERT_TRUE(s.wait_for_text("back", 30s)) << s.screen_text();
  EXPECT_EQ(s.row_text(22).rfind("Your communicator is fixed!", 0), 0u) << s.screen_text();
  EXPECT_EQ(s.row_text(23).rfind("back", 0), 0u) << s.screen_text();
  EXPECT_NE(s.screen_text().find("1) FIX TACHYON BOARD."), std::string::npos);
  s.type(" ");
  ASSERT_TRUE(s.wait_for_text("clean")) << s.screen_text();
  EXPECT_EQ(s.row_text(1).rfind("clean", 0), 0u) << s.screen_text();
  for (int row = 2; row <= 25; ++row)
    EXPECT_EQ(s.row_text(row), std::string(80, ' ')) << row << "\n" << s.screen_text();
  s.type(" ");
  EXPECT_EQ(s.wait_for_exit(), 0);
}

TEST(RunbatEndToEnd, CtrlCAsksToTerminateTheBatchJob) {
  e2e::ScratchFolder folder;
  write_batch(folder, "WAIT.BAT", "@ECHO OFF\r\nPAUSE\r\nECHO went on\r\nPAUSE\r\nECHO never\r\n");
  e2e::PtySession s(e2e::episode_binary("runbat"), batch_options(folder, "WAIT.BAT"));
  ASSERT_TRUE(s.wait_for_text("Press any key to continue")) << s.screen_text();
  s.type("\x03");
  ASSERT_TRUE(s.wait_for_text("Terminate batch job (Y/N)?")) << s.screen_text();
  s.type("n");
  ASSERT_TRUE(s.wait_for_text("went on")) << s.screen_text();
  s.type("\x03");
  ASSERT_TRUE(s.wait_for([&] {
    return s.screen_text().find("Terminate batch job (Y/N)?") != s.screen_text().rfind("Terminate batch job (Y/N)?");
  })) << s.screen_text();
  s.type("y");
  EXPECT_EQ(s.wait_for_exit(), 130);
  EXPECT_EQ(s.screen_text().find("never"), std::string::npos);
  EXPECT_TRUE(e2e::same_modes(s.modes(), s.initial_modes()));
}

// An episode runs as a job of its own: Ctrl-C reaches it alone, and runbat,
// seeing it end by SIGINT, asks to terminate the batch job; SIGTERM and
// SIGHUP sent to runbat alone are passed on to the episode, waited for, and
// then end runbat by the same signal.
TEST(RunbatEndToEnd, SignalsWhileAnEpisodeRunsReachTheEpisode) {
  const struct {
    std::string name;
    int sig;  // sent to runbat, or 0 to type Ctrl-C
    int status;
  } cases[] = {
      {"Ctrl-C", 0, 130},
      {"SIGTERM", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", SIGHUP, 128 + SIGHUP},
  };
  for (const auto& c : cases) {
    e2e::ScratchFolder folder;
    write_batch(folder, "DUEL.BAT", "@ECHO OFF\r\nSHOOTOUT\r\nECHO after\r\n");
    e2e::PtySession s(e2e::episode_binary("runbat"), batch_options(folder, "DUEL.BAT"));
    ASSERT_TRUE(s.wait_for_text(" E) End Turn")) << c.name << "\n" << s.screen_text();
    if (c.sig == 0) {
      s.type("\x03");
      ASSERT_TRUE(s.wait_for_text("Terminate batch job (Y/N)?")) << c.name << "\n" << s.screen_text();
      s.type("y");
    } else {
      s.send_signal(c.sig);
    }
    EXPECT_EQ(s.wait_for_exit(), c.status) << c.name << "\n" << s.screen_text();
    EXPECT_EQ(s.screen_text().find("after"), std::string::npos) << c.name;
    EXPECT_FALSE(folder.file("TEMP.BAT")) << c.name;
    EXPECT_TRUE(e2e::same_modes(s.modes(), s.initial_modes())) << c.name;
  }
}

// A batch that waits for a key between two lines.
constexpr const char* waiting_batch = "@ECHO OFF\r\nECHO waiting\r\nPAUSE\r\nECHO never\r\n";

// Started as the episodes are: closed standard input is /dev/null, so PAUSE
// meets the end of input (status 1), the terminal as it was.
TEST(RunbatEndToEnd, StartsAsTheEpisodesDo) {
  e2e::ScratchFolder folder;
  write_batch(folder, "WAIT.BAT", waiting_batch);
  e2e::SessionOptions options = batch_options(folder, "WAIT.BAT");
  options.closed_descriptors = {0};
  e2e::PtySession s(e2e::episode_binary("runbat"), options);
  EXPECT_EQ(s.wait_for_exit(), 1) << s.screen_text();
  EXPECT_NE(s.screen_text().find("waiting"), std::string::npos) << s.screen_text();
  EXPECT_EQ(s.screen_text().find("never"), std::string::npos) << s.screen_text();
  EXPECT_TRUE(e2e::same_modes(s.modes(), s.initial_modes()));
}

// A failure before the batch (no descriptor left for the signal pipe) is
// one plain line and status 70, the terminal as it was.
TEST(RunbatEndToEnd, AFailureBeforeTheBatchIsOnePlainLine) {
  if (std::getenv("UBSAN_OPTIONS")) GTEST_SKIP() << "the sanitizers need descriptors of their own";
  e2e::ScratchFolder folder;
  write_batch(folder, "WAIT.BAT", waiting_batch);
  e2e::SessionOptions options = batch_options(folder, "WAIT.BAT");
  options.open_files_limit = 4;
  e2e::PtySession s(e2e::episode_binary("runbat"), options);
  EXPECT_EQ(s.wait_for_exit(), 70);
  EXPECT_EQ(s.output(), "runbat: no signal pipe: Too many open files\r\n");
  EXPECT_TRUE(e2e::same_modes(s.modes(), s.initial_modes()));
}

// runbat's own command line: a wrong one is runbat's error with a status of
// its own, never a batch that ran; the terminal is left as it was.
TEST(RunbatEndToEnd, CommandLineErrorsHaveTheirOwnStatus) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string text;
  };
  const Case cases[] = {
      {{"--bogus"}, 2, "runbat: unknown option --bogus"},
      {{"-x", "ADVENT.BAT"}, 2, "runbat: unknown option -x"},
      {{"ADVENT.BA"}, 3, "Bad command or file name"},
      {{"NOSUCH"}, 3, "Bad command or file name"},
      {{"NOWHERE/ADVENT.BAT"}, 3, "Bad command or file name"},
      {{"../ADVENT.BAT"}, 2, "is outside the current folder"},
      {{"advent"}, 0, "ran"},
      {{"./ADVENT.BAT"}, 0, "ran"},
      {{"--help"}, 0, "See man 6 runbat.\r\n"},
  };
  for (const Case& c : cases) {
    e2e::ScratchFolder folder;
    write_batch(folder, "ADVENT.BAT", "@ECHO OFF\r\nECHO ran\r\n");
    e2e::SessionOptions options = batch_options(folder, "");
    options.arguments = c.arguments;
    e2e::PtySession s(e2e::episode_binary("runbat"), options);
    const std::string label = c.arguments[0];
    EXPECT_EQ(s.wait_for_exit(), c.status) << label << ": " << s.output();
    const size_t at = s.output().find(c.text);
    EXPECT_NE(at, std::string::npos) << label << ": " << s.output();
    if (c.arguments[0] == "--help") {
      EXPECT_EQ(at + c.text.size(), s.output().size()) << "the last line";
    }
    EXPECT_TRUE(e2e::same_modes(s.modes(), s.initial_modes())) << label;
  }
}

// ---- Ctrl-C as runbat's own key, programs that cannot start, modes after a program ----
//
// Under a calling shell script every press between, during or after an
// episode reaches "Terminate batch job (Y/N)?", the answer typed next is
// read, and the shell above goes on after N.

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

TEST(RunbatEndToEnd, CtrlCAtAPauseAnsweredNLeavesTheCallingShellRunning) {
  e2e::ScratchFolder folder;
  write_batch(folder, "MAIN.BAT", "@ECHO OFF\r\nPAUSE\r\nECHO batch went on\r\n");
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

// A loop that runs no command and reads no key still looks for Ctrl-C now
// and then.
TEST(RunbatEndToEnd, CtrlCInALoopOfLinesAloneAsks) {
  e2e::ScratchFolder folder;
  write_batch(folder, "SPIN.BAT", "@ECHO OFF\r\nECHO spinning\r\n:A\r\nGOTO A\r\n");
  e2e::PtySession s("/bin/sh", under_a_shell(folder, "SPIN.BAT"));
  ASSERT_TRUE(s.wait_for_text("spinning")) << s.screen_text();
  s.type("\x03");
  ASSERT_TRUE(s.wait_for_text(question_end)) << s.screen_text();
  s.type("y");
  ASSERT_TRUE(s.wait_for_text("shell went on 130")) << s.screen_text();
  EXPECT_EQ(s.wait_for_exit(), 0);
}

// The lines of a batch that run no command need no system call: the look
// for Ctrl-C and the screen's flush go by the clock, which costs none. 10,000
// turns of a GOTO loop (100 CALLs of a 100-turn loop, output into a file)
// make fewer system calls than they have turns, counted by strace.
TEST(RunbatEndToEnd, AGotoLoopMakesFewerSystemCallsThanItHasTurns) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot trace here";
  e2e::ScratchFolder folder;
  std::string hundred;
  for (int i = 1; i <= 100; ++i) hundred += " " + std::to_string(i);
  write_batch(folder, "LOOP.BAT", "@ECHO OFF\r\nFOR %%I IN (" + hundred + ") DO CALL INNER.BAT\r\nECHO done\r\n");
  write_batch(folder, "INNER.BAT",
              "@ECHO OFF\r\nSET C=\r\n:A\r\nIF \"%C%\"==\"" + std::string(100, 'x') +
                  "\" GOTO END\r\nSET C=%C%x\r\nGOTO A\r\n:END\r\n");
  write_batch(folder, "EMPTY.BAT", "@ECHO OFF\r\nECHO done\r\n");
  const auto system_calls = [&](const std::string& batch) {
    // A leak check cannot run under a tracer; the sanitizer build keeps the rest.
    const std::string command = "cd '" + folder.path().string() +
                                "' && ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -c -o COUNTS '" +
                                e2e::episode_binary("runbat").string() + "' " + batch + " >OUT </dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << batch;
    EXPECT_EQ(folder.file("OUT"), "done\r\n") << batch;
    std::ifstream counts(folder.path() / "COUNTS");
    long total = -1;
    for (std::string line; std::getline(counts, line);) {
      if (line.size() < 5 || line.substr(line.size() - 5) != "total") continue;
      std::istringstream fields(line);
      std::string percent, seconds, per_call;
      fields >> percent >> seconds >> per_call >> total;
    }
    return total;
  };
  const long loop = system_calls("LOOP.BAT");
  const long empty = system_calls("EMPTY.BAT");
  ASSERT_GT(empty, 0);
  EXPECT_LT(loop - empty, 10000) << "the loop " << loop << ", an empty batch " << empty;
}

// Presses at every phase of the loop: while runbat reads its lines, while
// countdown starts, runs and has just ended. Each one asks, and its answer
// is the key typed next; the last, Y, ends the batch job and the shell goes on.
TEST(RunbatEndToEnd, EveryCtrlCInALoopOverAnEpisodeAsksAndTheAnswerIsRead) {
  e2e::ScratchFolder folder;
  write_batch(folder, "LOOP.BAT", "@ECHO OFF\r\n:A\r\nCOUNTDOWN 0\r\nGOTO A\r\n");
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

// Ctrl-Z during an episode stops the episode and runbat with it, as one job
// for the shell above; `fg` continues both, and Ctrl-C still asks.
TEST(RunbatEndToEnd, CtrlZDuringAnEpisodeStopsTheWholeJobAndFgGoesOn) {
  e2e::ScratchFolder folder;
  write_batch(folder, "DUEL.BAT", "@ECHO OFF\r\nSHOOTOUT\r\nECHO after\r\n");
  e2e::SessionOptions options = batch_options(folder, "DUEL.BAT");
  options.job_control = true;
  e2e::PtySession s(e2e::episode_binary("runbat"), options);
  ASSERT_TRUE(s.wait_for_text(" E) End Turn")) << s.screen_text();
  s.type("\x1a");
  ASSERT_TRUE(s.wait_for_stop()) << s.screen_text();
  const size_t stopped_at = s.output().size();
  s.resume(true);
  // Drawn again once it runs, so the Ctrl-C is typed at the episode.
  ASSERT_TRUE(s.wait_for([&] { return s.output().find("End Turn", stopped_at) != std::string::npos; }))
      << s.screen_text();
  s.type("\x03");
  ASSERT_TRUE(s.wait_for_text(question_end)) << s.screen_text();
  s.type("y");
  EXPECT_EQ(s.wait_for_exit(), 130) << s.screen_text();
  EXPECT_TRUE(e2e::same_modes(s.modes(), s.initial_modes()));
}

// Ctrl-Z under a script in runbat's group: the script stops at once and its
// shell takes the terminal before runbat has given it back, so giving it back
// stops runbat on SIGTTOU. The `fg` that continues it from there is the only
// one it needs: it repaints and reads, without stopping again.
TEST(RunbatEndToEnd, CtrlZAfterTheShellHasTakenTheTerminalNeedsOneFg) {
  e2e::ScratchFolder folder;
  write_batch(folder, "ASK.BAT", "@ECHO OFF\r\nCHOICE /C:YN Go on\r\nIF ERRORLEVEL 2 ECHO answered no\r\n");
  e2e::SessionOptions options = batch_options(folder, "ASK.BAT");
  options.job_control = true;
  e2e::PtySession s(e2e::episode_binary("runbat"), options);
  ASSERT_TRUE(s.wait_for_text("[Y,N]?")) << s.screen_text();
  s.take_terminal();
  s.send_signal(SIGTSTP);
  ASSERT_TRUE(s.wait_for_stop()) << s.screen_text();
  s.resume(true);
  ASSERT_TRUE(s.wait_for([&] { return (s.modes().c_lflag & ICANON) == 0; })) << s.screen_text();
  s.type("n");
  ASSERT_TRUE(s.wait_for_text("answered no")) << s.screen_text();
  EXPECT_EQ(s.wait_for_exit(), 0) << s.screen_text();
}

// A copy of runbat in the folder's bin/, with `episode` beside it as given.
std::filesystem::path runbat_beside(const e2e::ScratchFolder& folder, const std::string& episode,
                                    const std::string& text) {
  std::filesystem::create_directory(folder.path() / "bin");
  std::filesystem::copy_file(e2e::episode_binary("runbat"), folder.path() / "bin" / "runbat");
  std::ofstream(folder.path() / "bin" / episode, std::ios::binary) << text;
  chmod((folder.path() / "bin" / episode).c_str(), 0755);
  return folder.path() / "bin" / "runbat";
}

// A file named countdown beside runbat that is no program: the batch is told
// and goes on, and runbat has the terminal's foreground back (PAUSE reads).
TEST(RunbatEndToEnd, AnEpisodeThatCannotStartIsSaidOnATerminalAndTheBatchGoesOn) {
  e2e::ScratchFolder folder;
  const auto runbat = runbat_beside(folder, "countdown", "not a program\n");
  write_batch(folder, "CLOCK.BAT", "@ECHO OFF\r\nCOUNTDOWN 5\r\nECHO went on\r\nPAUSE\r\nECHO ended\r\n");
  e2e::PtySession s(runbat, batch_options(folder, "CLOCK.BAT"));
  ASSERT_TRUE(s.wait_for_text("Press any key to continue")) << s.screen_text();
  EXPECT_NE(s.screen_text().find("Bad command or file name"), std::string::npos) << s.screen_text();
  EXPECT_NE(s.screen_text().find("(countdown could not be started)"), std::string::npos) << s.screen_text();
  EXPECT_NE(s.screen_text().find("went on"), std::string::npos) << s.screen_text();
  s.type(" ");
  ASSERT_TRUE(s.wait_for_text("ended")) << s.screen_text();
  EXPECT_EQ(s.wait_for_exit(), 0);
  EXPECT_TRUE(e2e::same_modes(s.modes(), s.initial_modes()));
}

// A program that sets a small scroll region, autowrap, a hidden cursor and
// red, and leaves the cursor on the region's last row, then dies by
// SIGKILL: runbat's next line end there moves down a row, as on a terminal
// without a region, instead of scrolling the region, and its text is in
// the terminal's own colours.
TEST(RunbatEndToEnd, TheModesAProgramKilledLeavesArePutRightBeforeRunbatDraws) {
  e2e::ScratchFolder folder;
  const auto runbat = runbat_beside(folder, "shootout",
                                    "#!/bin/sh\n"
                                    "printf '\\033[1;5r\\033[?7h\\033[?25l\\033[31m\\033[5;1H'\n"
                                    "kill -KILL $$\n");
  write_batch(folder, "KILLED.BAT", "@ECHO OFF\r\nECHO TOP\r\nSHOOTOUT\r\nECHO AFTER\r\nPAUSE\r\n");
  e2e::PtySession s(runbat, batch_options(folder, "KILLED.BAT"));
  ASSERT_TRUE(s.wait_for_text("Press any key to continue")) << s.screen_text();
  EXPECT_EQ(s.row_text(1).rfind("TOP", 0), 0u) << s.screen_text();
  EXPECT_EQ(s.row_text(5).rfind("AFTER", 0), 0u) << s.screen_text();
  EXPECT_EQ(s.row_text(6).rfind("Press any key", 0), 0u) << s.screen_text();
  EXPECT_EQ(s.cell(5, 1).foreground, -1);
  s.type(" ");
  EXPECT_EQ(s.wait_for_exit(), 0);
}

// Started in a session of its own without a controlling terminal (as `su -c`
// starts a command), the runner has no foreground to wait for: after a
// program it goes on writing and reading at once.
TEST(RunbatEndToEnd, WithoutAControllingTerminalTheBatchGoesOnAfterAProgram) {
  const std::filesystem::path setsid = "/usr/bin/setsid";
  if (!std::filesystem::exists(setsid)) GTEST_SKIP() << "needs setsid to start without a controlling terminal";
  e2e::ScratchFolder folder;
  write_batch(folder, "AFTER.BAT", "@ECHO OFF\r\nshootout --version\r\nECHO after\r\nPAUSE\r\nECHO done\r\n");
  e2e::SessionOptions options = batch_options(folder, "");
  options.arguments = {"-w", e2e::episode_binary("runbat").string(), "AFTER.BAT"};
  e2e::PtySession s(setsid, options);
  ASSERT_TRUE(s.wait_for_text("Press any key", 10s)) << s.screen_text();
  EXPECT_NE(s.screen_text().find("after"), std::string::npos) << s.screen_text();
  s.type(" ");
  EXPECT_EQ(s.wait_for_exit(10s), 0) << s.screen_text();
  EXPECT_NE(s.screen_text().find("done"), std::string::npos) << s.screen_text();
}

// Keys typed ahead of a program are the program's, but a Ctrl-C among them,
// typed while runbat ran its lines, is runbat's: the program (a stand-in
// that reads one key) never gets it, and the key after it answers the
// question once the program has ended.
TEST(RunbatEndToEnd, ACtrlCTypedAheadOfAProgramIsTheRunnersAndOtherKeysThePrograms) {
  // The keys are put back where the terminal lets a program do so.
  std::ifstream legacy("/proc/sys/dev/tty/legacy_tiocsti");
  int allowed = 1;
  if (legacy >> allowed; allowed == 0 && geteuid() != 0) GTEST_SKIP() << "keys cannot be put back here";
  const struct {
    std::string typed;  // the first answers the PAUSE
    std::string program_read;
    int status;
  } cases[] = {
      {" x", "got x", 0},
      {" \x03y", "got  ", 130},
  };
  for (const auto& c : cases) {
    e2e::ScratchFolder folder;
    const auto runbat = runbat_beside(folder, "shootout",
                                      "#!/bin/sh\n"
                                      "printf 'got %s\\n' \"$(timeout --foreground 1 dd bs=1 count=1 2>/dev/null)\"\n");
    write_batch(folder, "AHEAD.BAT", "@ECHO OFF\r\nPAUSE\r\nSHOOTOUT\r\nECHO after\r\n");
    e2e::PtySession s(runbat, batch_options(folder, "AHEAD.BAT"));
    ASSERT_TRUE(s.wait_for_text("Press any key to continue")) << s.screen_text();
    s.type(c.typed);
    EXPECT_EQ(s.wait_for_exit(), c.status) << testing::PrintToString(c.typed) << "\n" << s.screen_text();
    EXPECT_NE(s.screen_text().find(c.program_read), std::string::npos) << s.screen_text();
    EXPECT_EQ(s.screen_text().find("(Y/N)?") != std::string::npos, c.status == 130) << s.screen_text();
  }
}

// A batch named through a symbolic link out of drive C: is not found there,
// by its DOS name or by its path on the machine: nothing of it runs.
TEST(RunbatEndToEnd, ABatchThroughALinkOutOfDriveCDoesNotRun) {
  e2e::ScratchFolder outside;
  write_batch(outside, "EVIL.BAT", "@ECHO OFF\r\nECHO evil> \\EVIL.TXT\r\n");
  e2e::ScratchFolder folder;
  std::filesystem::create_directory_symlink(outside.path(), folder.path() / "LINK");
  for (const std::string name : {"LINK\\EVIL.BAT", "LINK/EVIL.BAT"}) {
    e2e::PtySession s(e2e::episode_binary("runbat"), batch_options(folder, name));
    EXPECT_NE(s.wait_for_exit(), 0) << name;
    EXPECT_EQ(s.screen_text().find("evil"), std::string::npos) << name;
    EXPECT_FALSE(folder.file("EVIL.TXT")) << name;
    EXPECT_FALSE(outside.file("EVIL.TXT")) << name;
  }
}

}  // namespace
