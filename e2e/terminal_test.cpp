// The real terminal, seen from outside: the episodes in a pseudo-terminal,
// given signals, stops, resizes and input that is not a terminal. The repair's
// first screen waits two seconds, then it reads a line; the duel reads a line
// at once and waits three seconds after a wrong choice.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "e2e/harness/episode.h"

namespace e2e {
namespace {

// The repair at a chosen clock speed: ten times as fast where a test only
// waits for the menu.
struct Repair {
  explicit Repair(int clock_speed = 1, int rows = 25, int columns = 80)
      : session(episode_binary("commrepair"), options(clock_speed, rows, columns)) {}
  SessionOptions options(int clock_speed, int rows, int columns) const {
    SessionOptions o{rows, columns, {}, folder.path(), {}, {}};
    o.clock_speed = clock_speed;
    return o;
  }
  ScratchFolder folder;
  PtySession session;
};

TEST(Terminal, KeysTypedDuringAWaitStayQueued) {
  Repair r;
  ASSERT_TRUE(r.session.wait_for_text("There sure are lots of parts here..."));
  r.session.type("47\r");  // still inside the two-second wait
  ASSERT_EQ(r.session.wait_for_exit(), 0);
  EXPECT_EQ(r.folder.file("TEMP.BAT"), "set COMMUNICATOR=A \r\n");
  // Given back: modes as found, scroll region, autowrap and cursor reset last.
  EXPECT_FALSE(raw(r.session.modes()));
  const std::string& out = r.session.output();
  EXPECT_NE(out.rfind("\x1b[r\x1b[0m\x1b[?7h\x1b[?25h"), std::string::npos);
  EXPECT_GT(out.rfind("\x1b[?7h"), out.rfind("\x1b[?7l"));
}

// Where a signal finds the program: reading a line at its menu, or inside
// one of its waits (the repair's first two seconds, the duel's three after a
// wrong choice). At the menu the clock runs ten times as fast, to get there
// sooner; in a wait it runs true, so the signal lands inside it.
enum class At { menu, wait };

struct SignalCase {
  int sig;
  std::string keys;  // typed instead of sending the signal, when set
  std::string program;
  At at;
};

// Starts the program and brings it to where the case wants it; returns the
// text then on the screen, which must stay there.
std::string bring_to(Episode& e, const SignalCase& c) {
  PtySession& s = e.session;
  if (c.program == "commrepair") {
    std::string text = c.at == At::menu ? std::string(menu_line) : "There sure are lots of parts here...";
    EXPECT_TRUE(s.wait_for_text(text)) << s.screen_text();
    return text;
  }
  EXPECT_TRUE(s.wait_for_text(" E) End Turn")) << s.screen_text();
  if (c.at == At::menu) return " E) End Turn";
  s.type("X\r");
  EXPECT_TRUE(s.wait_for_text("NOT AN OPTION, TRY AGAIN")) << s.screen_text();
  return "NOT AN OPTION, TRY AGAIN";
}

TEST(Terminal, FatalSignalsRestoreTheTerminalAndEndByTheSignal) {
  const SignalCase cases[] = {
      {SIGINT, "\x03", "commrepair", At::menu},
      {SIGINT, "\x03", "shootout", At::wait},
      {SIGQUIT, "\x1c", "commrepair", At::wait},
      {SIGQUIT, "\x1c", "shootout", At::menu},
      {SIGTERM, "", "commrepair", At::menu},
      {SIGTERM, "", "shootout", At::wait},
      {SIGHUP, "", "commrepair", At::wait},
      {SIGHUP, "", "shootout", At::menu},
      // Crashes: the same precomputed reset, written before the program dies.
      {SIGSEGV, "", "commrepair", At::menu},
      {SIGABRT, "", "shootout", At::wait},
  };
  std::vector<std::unique_ptr<Episode>> runs;
  std::vector<std::string> shown;
  for (const auto& c : cases) {
    SessionOptions options;
    options.clock_speed = c.at == At::menu ? 10 : 1;
    runs.push_back(std::make_unique<Episode>(c.program, options));
    shown.push_back(bring_to(*runs.back(), c));
    PtySession& s = runs.back()->session;
    EXPECT_TRUE(raw(s.modes()));
    if (c.keys.empty()) {
      s.send_signal(c.sig);
    } else {
      s.type(c.keys);
    }
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    PtySession& s = runs[i]->session;
    const std::string label = c.program + " signal " + std::to_string(c.sig);
    EXPECT_EQ(s.wait_for_exit(), 128 + c.sig) << label;
    EXPECT_TRUE(same_modes(s.modes(), s.initial_modes())) << label;
    EXPECT_TRUE(given_back_last(s.output())) << label;
    EXPECT_NE(s.screen_text().find(shown[i]), std::string::npos) << label << "\n" << s.screen_text();
    EXPECT_FALSE(runs[i]->folder.file("TEMP.BAT")) << label;  // no hand-off
  }
}

TEST(Terminal, ResizeShowsTheSizeMessageAndThenTheScreenAgain) {
  Repair r(10);
  ASSERT_TRUE(r.session.wait_for_text(menu_line));
  r.session.resize(20, 60);
  ASSERT_TRUE(r.session.wait_for_text("This episode needs a terminal of at least 80x25;"));
  EXPECT_TRUE(r.session.wait_for_text("60x20."));
  r.session.resize(25, 80);
  // The old lines survive the emulator's own resize: wait for the repaint.
  ASSERT_TRUE(r.session.wait_for([&] {
    const std::string screen = r.session.screen_text();
    return screen.find(menu_line) != std::string::npos && screen.find("This episode needs") == std::string::npos;
  }));
  // Still reading the same line, with the cursor after the prompt.
  EXPECT_EQ(r.session.row_text(21).substr(0, 2), "? ");
  EXPECT_EQ(r.session.cursor(), std::make_pair(21, 3));
  r.session.type("47\r");
  EXPECT_EQ(r.session.wait_for_exit(), 0);
}

TEST(Terminal, CtrlZGivesTheTerminalBackAndResumeRepaints) {
  Repair r(10);
  ASSERT_TRUE(r.session.wait_for_text(menu_line));
  r.session.type("4");
  ASSERT_TRUE(r.session.wait_for_text("? 4"));
  r.session.type("\x1a");
  ASSERT_TRUE(r.session.wait_for_stop());
  EXPECT_FALSE(raw(r.session.modes()));
  const size_t before = r.session.output().size();
  r.session.send_signal(SIGCONT);
  ASSERT_TRUE(r.session.wait_for([&] {
    return raw(r.session.modes()) && r.session.output().find("\x1b[2J", before) != std::string::npos &&
           r.session.screen_text().find(menu_line) != std::string::npos;
  }));
  r.session.type("7\r");  // the line typed before the stop goes on
  EXPECT_EQ(r.session.wait_for_exit(), 0);
  EXPECT_EQ(r.folder.file("TEMP.BAT"), "set COMMUNICATOR=A \r\n");
}

// Under a parent in the same session, as under a shell: Ctrl-Z stops the
// job, `bg` lets it run without touching the shell's terminal (its first
// read from the terminal then stops it again), and `fg` gives it raw mode
// and a whole repaint, the line typed so far still there.
TEST(Terminal, CtrlZUnderAShellGivesTheTerminalBackUntilTheJobIsInTheForeground) {
  SessionOptions options;
  options.job_control = true;
  options.clock_speed = 10;
  Episode e("commrepair", options);
  PtySession& s = e.session;
  ASSERT_TRUE(s.wait_for_text(menu_line));
  s.type("4");
  ASSERT_TRUE(s.wait_for_text("? 4"));
  s.type("\x1a");
  ASSERT_TRUE(s.wait_for_stop());
  EXPECT_TRUE(same_modes(s.modes(), s.initial_modes()));
  EXPECT_TRUE(ends_with(s.output(), "\x1b[r\x1b[0m\x1b[?7h\x1b[?25h\x1b[21;4H")) << testing::PrintToString(s.output());
  EXPECT_NE(s.screen_text().find(menu_line), std::string::npos);  // the screen stays

  // The rest of the line, typed in the terminal's normal mode, echoes there
  // and waits for the job.
  s.resume(false);
  s.type("7\r");
  ASSERT_TRUE(s.wait_for_stop());
  const std::string while_stopped = s.output();
  EXPECT_TRUE(ends_with(while_stopped, "7\r\n")) << testing::PrintToString(while_stopped);  // the echo alone
  EXPECT_TRUE(same_modes(s.modes(), s.initial_modes()));

  s.resume(true);
  EXPECT_EQ(s.wait_for_exit(), 0);
  EXPECT_NE(s.output().find("\x1b[2J", while_stopped.size()), std::string::npos);
  EXPECT_EQ(e.folder.file("TEMP.BAT"), "set COMMUNICATOR=A \r\n");
  EXPECT_TRUE(same_modes(s.modes(), s.initial_modes()));
}

// Ctrl-Z while a command runs stops the command and the program together;
// continued, the command goes on where it was and the program after it.
TEST(Terminal, CtrlZDuringACommandStopsTheWholeJob) {
  ScratchFolder bin;
  {
    std::ofstream quit(bin.path() / "quit");
    quit << "#!/bin/sh\necho COMMAND RUNNING\nread answer\necho \"$1 $answer\" > QUIT.TXT\n";
  }
  std::filesystem::permissions(bin.path() / "quit", std::filesystem::perms::owner_all);
  SessionOptions options;
  options.job_control = true;
  options.clock_speed = 10;
  options.arguments = {"5"};
  options.environment = {
      {"DIEH", "0"}, {"DIEM", "5"}, {"EPISODES_SOUND", "none"}, {"PATH", bin.path().string() + ":/usr/bin:/bin"}};
  Episode e("countdown", options);
  PtySession& s = e.session;
  ASSERT_TRUE(s.wait_for_text("COMMAND RUNNING")) << s.screen_text();
  s.type("\x1a");
  ASSERT_TRUE(s.wait_for_stop());
  EXPECT_TRUE(same_modes(s.modes(), s.initial_modes()));
  s.resume(true);
  s.type("yes\n");
  EXPECT_EQ(s.wait_for_exit(), 0) << s.screen_text();
  EXPECT_EQ(e.folder.file("QUIT.TXT"), "timeover yes\n");
  EXPECT_TRUE(same_modes(s.modes(), s.initial_modes()));
}

// A resize inside a wait: a larger terminal gets the screen drawn again whole
// from the model, a smaller one the plain message, and the right size the
// screen again; the wait then ends as it would have.
TEST(Terminal, ResizeDuringAWaitRepaintsFromTheModel) {
  const struct {
    std::string program;
    std::string keys;     // typed at the first line read, to reach a wait
    std::string in_wait;  // on the screen during the wait
    std::string after;    // on the screen once the wait is over
    std::string needs;
  } cases[] = {
      {"commrepair", "", "There sure are lots of parts here...", std::string(menu_line), "80x25"},
      {"shootout", "X\r", "NOT AN OPTION, TRY AGAIN", " E) End Turn", "80x24"},
  };
  for (const auto& c : cases) {
    Episode e(c.program);
    PtySession& s = e.session;
    if (!c.keys.empty()) {
      ASSERT_TRUE(s.wait_for_text(c.after));
      s.type(c.keys);
    }
    ASSERT_TRUE(s.wait_for_text(c.in_wait)) << c.program;
    size_t from = s.output().size();
    s.resize(30, 100);
    ASSERT_TRUE(s.wait_for([&] { return s.output().find("\x1b[2J", from) != std::string::npos; })) << c.program;
    ASSERT_TRUE(s.wait_for_text(c.in_wait)) << c.program;
    s.resize(24, 79);
    ASSERT_TRUE(s.wait_for_text("This episode needs a terminal of at least " + c.needs + "; this one is 79x24."))
        << c.program << "\n"
        << s.screen_text();
    from = s.output().size();
    s.resize(25, 80);
    ASSERT_TRUE(s.wait_for([&] {
      const std::string screen = s.screen_text();
      return s.output().find("\x1b[2J", from) != std::string::npos &&
             screen.find("This episode needs") == std::string::npos &&
             (screen.find(c.in_wait) != std::string::npos || screen.find(c.after) != std::string::npos);
    })) << c.program
        << "\n"
        << s.screen_text();
    ASSERT_TRUE(s.wait_for_text(c.after)) << c.program;
    s.type("47\r");
    EXPECT_EQ(s.wait_for_exit(), 0) << c.program;
  }
}

// Keys from a pipe, as a script plays: the duel's hidden choice hands off.
TEST(Terminal, PipedKeysPlayTheDuel) {
  SessionOptions options;
  options.input_pipe = true;
  Episode e("shootout", options);
  e.session.feed_input("47\n");
  e.session.close_input();
  EXPECT_EQ(e.session.wait_for_exit(), 0);
  EXPECT_EQ(e.folder.file("TEMP.BAT"), "set ORUN=F1 \r\n");
}

// At the end of piped input each program ends at once when it wants a line:
// exit status 1, no hand-off, and no spinning meanwhile, whether the input
// ended long before (the repair's two-second wait then runs on ended input)
// or while the program was blocked reading it.
TEST(Terminal, EndOfPipedInputEndsTheProgramWithoutSpinning) {
  const struct {
    std::string program;
    bool close_at_once;
    std::string typed;  // fed and awaited on the screen before closing
  } cases[] = {
      {"shootout", true, ""},
      {"commrepair", true, ""},
      {"commrepair", false, "4"},
      {"shootout", false, "4"},
  };
  std::vector<std::unique_ptr<Episode>> runs;
  for (const auto& c : cases) {
    SessionOptions options;
    options.input_pipe = true;
    runs.push_back(std::make_unique<Episode>(c.program, options));
    if (c.close_at_once) runs.back()->session.close_input();
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    PtySession& s = runs[i]->session;
    if (!c.close_at_once) {
      s.feed_input(c.typed);
      ASSERT_TRUE(s.wait_for_text("? " + c.typed)) << c.program << "\n" << s.screen_text();
      s.close_input();
    }
    EXPECT_EQ(s.wait_for_exit(), 1) << c.program;
    EXPECT_FALSE(runs[i]->folder.file("TEMP.BAT")) << c.program;
    // A busy loop would have used the whole of the waits, seconds of it.
    EXPECT_LT(s.cpu_time(), 400ms) << c.program;
    EXPECT_TRUE(same_modes(s.modes(), s.initial_modes())) << c.program;
  }
}

TEST(Terminal, InputThatIsNotATerminalIsReadAsBytesUntilItEnds) {
  ScratchFolder folder;
  const auto input = folder.path() / "keys";
  {
    std::ofstream(input, std::ios::binary) << "9\n";  // a wrong choice, then the input ends
  }
  SessionOptions options{25, 80, {}, folder.path(), {}, input};
  options.clock_speed = 10;
  PtySession s(episode_binary("commrepair"), options);
  EXPECT_EQ(s.wait_for_exit(20s), 1);
  EXPECT_FALSE(folder.file("TEMP.BAT"));
  { std::ofstream(input, std::ios::binary) << "58\r\n"; }
  PtySession t(episode_binary("commrepair"), options);
  EXPECT_EQ(t.wait_for_exit(20s), 0);
  EXPECT_TRUE(folder.file("TEMP.BAT"));
}

TEST(Terminal, AsciiStandInsInAPlainLocale) {
  const struct {
    std::string program;
    std::string shown;
  } cases[] = {{"commrepair", std::string(menu_line)}, {"shootout", " E) End Turn"}};
  for (const auto& c : cases) {
    SessionOptions options;
    options.environment = {{"LANG", "C"}};
    options.clock_speed = 10;
    Episode e(c.program, options);
    ASSERT_TRUE(e.session.wait_for_text(c.shown)) << c.program;
    for (char ch : e.session.output()) ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << c.program;
    if (c.program == "shootout") {
      // The arena's half-block wall and its corners, as plain characters.
      EXPECT_EQ(e.session.cell(3, 10).text.size(), 1u);
      EXPECT_NE(e.session.cell(3, 10).text, " ");
      EXPECT_EQ(e.session.cell(2, 10).text, "/");
    }
    e.session.type("47\r");
    EXPECT_EQ(e.session.wait_for_exit(), 0) << c.program;
  }
}

}  // namespace
}  // namespace e2e
