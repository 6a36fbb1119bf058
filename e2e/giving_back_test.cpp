// The terminal is given back on every way out: closed descriptors, a reader
// that goes away, every ending signal, signals while the modes change or a
// command runs, a failure before the episode starts, and signal storms
// during repaints. Each is seen from outside, in a pseudo-terminal.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "e2e/harness/episode.h"

namespace e2e {
namespace {

std::string label_of(const std::string& program, int sig) { return program + " " + strsignal(sig); }

// ---- Standard descriptors ----

// Closed descriptors are /dev/null to the program: closed input is the end
// of input at the first line wanted, never the program's own pipe (where a
// resize's record would be read as a key).
TEST(GivingBack, ClosedStandardDescriptorsReadAsTheEndOfInput) {
  const struct {
    std::string program;
    std::vector<int> closed;
  } cases[] = {
      {"shootout", {0}},
      {"shootout", {0, 1}},
      {"commrepair", {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SessionOptions options;
    options.closed_descriptors = c.closed;
    Episode e(c.program, options);
    PtySession& s = e.session;
    const std::string label = c.program + " closing " + testing::PrintToString(c.closed);
    if (c.closed.size() == 1) {
      ASSERT_TRUE(s.wait_for_text(" E) End Turn")) << label;
      s.send_signal(SIGWINCH);
    }
    EXPECT_EQ(s.wait_for_exit(), 1) << label << "\n" << s.screen_text();
    EXPECT_FALSE(e.folder.file("TEMP.BAT")) << label;
    EXPECT_TRUE(same_modes(s.modes(), s.initial_modes())) << label;
  }
}

// ---- A reader that goes away ----

// Output into a pipe whose reader goes away: the terminal the keys come from
// gets its modes back and the program ends as SIGPIPE ends it, whether it
// was writing then (the duel, at once), waiting (the clock's announcement),
// or started with SIGPIPE ignored.
TEST(GivingBack, AClosedOutputEndsTheProgramAsSigpipeDoes) {
  const struct {
    std::string program;
    bool sigpipe_ignored;
    bool close_at_once;  // else once the announcement has begun
  } cases[] = {
      {"shootout", false, true},   {"shootout", true, true},   {"commrepair", true, true},
      {"countdown", false, false}, {"countdown", true, false},
  };
  for (const auto& c : cases) {
    SessionOptions options;
    options.output_pipe = true;
    options.sigpipe_ignored = c.sigpipe_ignored;
    options.arguments = {"10"};
    options.environment = {{"DIEH", "1"}, {"DIEM", "5"}, {"SND", "0"}, {"EPISODES_SOUND", "none"}};
    Episode e(c.program, options);
    PtySession& s = e.session;
    const std::string label = c.program + (c.sigpipe_ignored ? " ignoring SIGPIPE" : "");
    if (c.close_at_once) {
      s.close_output_reader();
    } else {
      std::string seen;
      ASSERT_TRUE(s.wait_for([&] {
        seen += s.read_piped_output();
        return seen.find("Ostrel") != std::string::npos;  // the announcement's second word
      })) << label;
      EXPECT_TRUE(raw(s.modes())) << label;
      s.close_output_reader();
    }
    EXPECT_EQ(s.wait_for_exit(), 128 + SIGPIPE) << label;
    EXPECT_TRUE(same_modes(s.modes(), s.initial_modes())) << label;
    EXPECT_FALSE(e.folder.file("TEMP.BAT")) << label;
  }
}

// ---- Every ending signal ----

// One case per signal whose default action ends the process, sent at the
// repair's menu: the terminal given back (the precomputed reset comes last),
// the screen kept, the program ended by that signal, no hand-off.
TEST(GivingBack, EveryEndingSignalGivesTheTerminalBackAndEndsByItself) {
  const int ending[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,   SIGBUS,   SIGFPE,  SIGILL,
                        SIGTRAP,   SIGSYS,  SIGXCPU, SIGSEGV, SIGABRT,   SIGUSR1,  SIGUSR2, SIGALRM,
                        SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMAX};
  std::vector<std::unique_ptr<Episode>> runs;
  for (size_t i = 0; i < std::size(ending); ++i) {
    SessionOptions options;
    options.clock_speed = 10;
    runs.push_back(std::make_unique<Episode>("commrepair", options));
  }
  for (size_t i = 0; i < std::size(ending); ++i) {
    PtySession& s = runs[i]->session;
    ASSERT_TRUE(s.wait_for_text(menu_line)) << strsignal(ending[i]);
    s.send_signal(ending[i]);
  }
  for (size_t i = 0; i < std::size(ending); ++i) {
    PtySession& s = runs[i]->session;
    const std::string label = label_of("commrepair", ending[i]);
    EXPECT_EQ(s.wait_for_exit(), 128 + ending[i]) << label;
    EXPECT_TRUE(same_modes(s.modes(), s.initial_modes())) << label;
    EXPECT_TRUE(given_back_last(s.output())) << label;
    EXPECT_NE(s.screen_text().find(menu_line), std::string::npos) << label;
    EXPECT_FALSE(runs[i]->folder.file("TEMP.BAT")) << label;
  }
}

// A file-size limit is an error the program reports, not an ending.
TEST(GivingBack, SigxfszIsIgnored) {
  SessionOptions options;
  options.clock_speed = 10;
  Episode e("commrepair", options);
  ASSERT_TRUE(e.session.wait_for_text(menu_line));
  e.session.send_signal(SIGXFSZ);
  e.session.type("47\r");
  EXPECT_EQ(e.session.wait_for_exit(), 0);
  EXPECT_EQ(e.folder.file("TEMP.BAT"), "set COMMUNICATOR=A \r\n");
}

// ---- While the modes change ----

// A preloaded shim holds one tcsetattr call of the program, before or after
// it takes effect, and a signal comes then: taking the terminal at start-up
// and after the hand-off command, giving it back for that command and for
// Ctrl-Z, and taking it again on resume.
TEST(GivingBack, ASignalWhileTheModesChangeStillGivesTheTerminalBack) {
  const struct {
    std::string name;
    std::string keys;  // typed at the duel's first menu, when set
    bool stop_first;   // Ctrl-Z at the menu, continued
    std::string hold;  // which call, and on which side of it
  } cases[] = {
      {"taking at start-up", "", false, "1:after"},
      {"giving back for the hand-off", "58\r", false, "2:before"},
      {"taking after the hand-off", "58\r", false, "3:after"},
      {"giving back for Ctrl-Z", "\x1a", false, "2:before"},
      {"taking on resume", "\x1a", true, "3:after"},
  };
  const std::string marker = "\x1b]0;tcsetattr held\x07";
  for (const auto& c : cases) {
    SessionOptions options;
    options.environment = {{"LD_PRELOAD", episode_binary("hold_tcsetattr.so").string()}, {"HOLD_TCSETATTR", c.hold}};
    Episode e("shootout", options);
    PtySession& s = e.session;
    if (!c.keys.empty()) {
      ASSERT_TRUE(s.wait_for_text(" E) End Turn")) << c.name;
      s.type(c.keys);
    }
    if (c.stop_first) {
      ASSERT_TRUE(s.wait_for_stop()) << c.name;
      s.resume();
    }
    ASSERT_TRUE(s.wait_for([&] { return s.output().find(marker) != std::string::npos; })) << c.name;
    s.send_signal(SIGINT);
    EXPECT_EQ(s.wait_for_exit(), 128 + SIGINT) << c.name;
    EXPECT_TRUE(same_modes(s.modes(), s.initial_modes())) << c.name;
  }
}

// ---- Ctrl-Z with piped keys ----

// Keys from a pipe, the duel drawn on the terminal: continued in the
// background (`bg`) it leaves the shell's screen alone, plays on from the
// pipe and hands off without drawing.
TEST(GivingBack, CtrlZWithPipedKeysStaysOffTheScreenInTheBackground) {
  SessionOptions options;
  options.job_control = true;
  options.input_pipe = true;
  Episode e("shootout", options);
  PtySession& s = e.session;
  ASSERT_TRUE(s.wait_for_text(" E) End Turn"));
  s.type("\x1a");
  ASSERT_TRUE(s.wait_for_stop());
  EXPECT_TRUE(same_modes(s.modes(), s.initial_modes()));
  // Everything it drew before the stop is in, up to its giving back.
  ASSERT_TRUE(s.wait_for([&] { return given_back_last(s.output()); })) << testing::PrintToString(s.output());
  const size_t stopped_at = s.output().size();
  s.resume(false);
  s.feed_input("47\n");
  s.close_input();
  EXPECT_EQ(s.wait_for_exit(), 0);
  EXPECT_EQ(e.folder.file("TEMP.BAT"), "set ORUN=F1 \r\n");
  EXPECT_EQ(s.output().substr(stopped_at), "") << s.screen_text();
  EXPECT_TRUE(same_modes(s.modes(), s.initial_modes()));
}

// ---- While a command runs ----

// The clock's `quit timeover`, a stand-in that notes the signals it gets.
// Ctrl-C and Ctrl-\ reach the command from the terminal and the program
// goes on, as under system(); SIGTERM and SIGHUP, sent to the program
// alone, are passed on to the command, waited for, and then end the program.
TEST(GivingBack, SignalsWhileACommandRunsReachTheCommand) {
  ScratchFolder bin;
  {
    std::ofstream quit(bin.path() / "quit");
    quit << "#!/bin/sh\n"
            "for s in INT QUIT TERM HUP; do trap \"echo $s >> SIGNALS.TXT; exit 0\" $s; done\n"
            "echo COMMAND RUNNING\n"
            "for i in $(seq 200); do sleep 0.05; done\n";  // gone by itself, should it be left behind
  }
  std::filesystem::permissions(bin.path() / "quit", std::filesystem::perms::owner_all);
  const struct {
    std::string name;
    std::string keys;  // typed, else `sig` sent to the program
    int sig;
    int status;
  } cases[] = {
      {"Ctrl-C", "\x03", SIGINT, 0},
      {"Ctrl-\\", "\x1c", SIGQUIT, 0},
      {"SIGTERM", "", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", "", SIGHUP, 128 + SIGHUP},
  };
  std::vector<std::unique_ptr<Episode>> runs;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SessionOptions options;
    options.arguments = {"5"};
    options.environment = {
        {"DIEH", "0"}, {"DIEM", "5"}, {"EPISODES_SOUND", "none"}, {"PATH", bin.path().string() + ":/usr/bin:/bin"}};
    runs.push_back(std::make_unique<Episode>("countdown", options));
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    PtySession& s = runs[i]->session;
    ASSERT_TRUE(s.wait_for_text("COMMAND RUNNING")) << cases[i].name << "\n" << s.screen_text();
    if (cases[i].keys.empty()) {
      s.send_signal(cases[i].sig);
    } else {
      s.type(cases[i].keys);
    }
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    PtySession& s = runs[i]->session;
    EXPECT_EQ(s.wait_for_exit(), c.status) << c.name;
    // The command got the signal and ended by it, not left behind; the
    // shell's own process may end before the stand-in has written the note.
    const auto noted = [&] { return ends_with(runs[i]->folder.file("SIGNALS.TXT").value_or(""), "\n"); };
    for (int tries = 0; tries < 500 && !noted(); ++tries) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(runs[i]->folder.file("SIGNALS.TXT"), std::string(sigabbrev_np(c.sig)) + "\n") << c.name;
    EXPECT_TRUE(same_modes(s.modes(), s.initial_modes())) << c.name;
  }
}

// ---- Failing before the episode ----

// Too few descriptors for the program's own: one plain line and status 70,
// the terminal as it was.
TEST(GivingBack, AFailureBeforeTheEpisodeIsOnePlainLine) {
  // The sanitizers check an object's type through a pipe of their own, for
  // which this case leaves no descriptors: they would report every object.
  if (std::getenv("UBSAN_OPTIONS")) GTEST_SKIP() << "the sanitizers need descriptors of their own";
  SessionOptions options;
  options.open_files_limit = 4;
  Episode e("shootout", options);
  EXPECT_EQ(e.session.wait_for_exit(), 70);
  EXPECT_EQ(e.session.output(), "shootout: no signal pipe: Too many open files\r\n");
  EXPECT_TRUE(same_modes(e.session.modes(), e.session.initial_modes()));
}

// ---- Resizes ----

// A SIGWINCH that changes nothing sends nothing: the next bytes are the
// echo of the key typed after it.
TEST(GivingBack, AResizeSignalWithoutAChangeSendsNothing) {
  SessionOptions options;
  options.clock_speed = 10;
  Episode e("commrepair", options);
  PtySession& s = e.session;
  ASSERT_TRUE(s.wait_for_text(menu_line));
  const size_t before = s.output().size();
  s.send_signal(SIGWINCH);
  s.type("4");
  ASSERT_TRUE(s.wait_for_text("? 4"));
  EXPECT_LT(s.output().size() - before, 16u) << testing::PrintToString(s.output().substr(before));
  s.type("7\r");
  EXPECT_EQ(s.wait_for_exit(), 0);
}

// Two thousand resizes, with stops, continues and a Ctrl-C among them, sent
// faster than the repaints can be read: the Ctrl-C lets the repaint it
// interrupts finish, so the screen left is the whole menu.
TEST(GivingBack, ARepaintInterruptedBySignalsEndsComplete) {
  SessionOptions options;
  options.clock_speed = 10;
  Episode e("commrepair", options);
  PtySession& s = e.session;
  ASSERT_TRUE(s.wait_for_text(menu_line));
  s.type("4");
  ASSERT_TRUE(s.wait_for_text("? 4"));
  const std::string menu = s.screen_text();
  for (int i = 1; i <= 2000; ++i) {
    if (i % 2) {
      s.resize(26, 82);
    } else {
      s.resize(25, 80);
    }
    if (i % 250 == 100) s.send_signal(SIGTSTP);
    if (i % 250 == 110) s.send_signal(SIGCONT);
  }
  s.send_signal(SIGINT);
  s.send_signal(SIGCONT);  // should the last stop have come after the last continue
  EXPECT_EQ(s.wait_for_exit(30s), 128 + SIGINT);
  EXPECT_EQ(s.screen_text(), menu);
}

}  // namespace
}  // namespace e2e
