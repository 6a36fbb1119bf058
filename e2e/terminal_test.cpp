// The real terminal, seen from outside: a repair episode in a pseudo-terminal
// (its first screen waits two seconds, then it reads a line).

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <memory>
#include <vector>

#include "e2e/harness/pty_session.h"

namespace e2e {
namespace {

constexpr std::string_view menu_line = "4) POWER UP COMMUNICATOR.";

struct Repair {
  explicit Repair(int rows = 25, int columns = 80, std::map<std::string, std::string> env = {})
      : session(episode_binary("commrepair"), SessionOptions{rows, columns, {}, folder.path(), std::move(env), {}}) {}
  ScratchFolder folder;
  PtySession session;
};

bool raw(const termios& t) { return !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO); }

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

TEST(Terminal, FatalSignalsRestoreTheTerminalAndEndByTheSignal) {
  const struct {
    int sig;
    std::string keys;  // typed instead of sending, when set
  } cases[] = {{SIGINT, "\x03"}, {SIGQUIT, "\x1c"}, {SIGTERM, ""}, {SIGHUP, ""}};
  std::vector<std::unique_ptr<Repair>> runs;  // started together, to share the first wait
  for (size_t i = 0; i < std::size(cases); ++i) runs.push_back(std::make_unique<Repair>());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    Repair& r = *runs[i];
    ASSERT_TRUE(r.session.wait_for_text(menu_line));
    ASSERT_TRUE(raw(r.session.modes()));
    if (c.keys.empty()) {
      r.session.send_signal(c.sig);
    } else {
      r.session.type(c.keys);
    }
    EXPECT_EQ(r.session.wait_for_exit(), 128 + c.sig) << c.sig;
    EXPECT_FALSE(raw(r.session.modes())) << c.sig;
    const std::string& out = r.session.output();
    EXPECT_NE(out.find("\x18\x1b" "7\x1b[r\x1b" "8\x1b[0m\x1b[?7h\x1b[?25h"), std::string::npos) << c.sig;
    EXPECT_FALSE(r.folder.file("TEMP.BAT")) << c.sig;  // no hand-off
  }
}

TEST(Terminal, ResizeShowsTheSizeMessageAndThenTheScreenAgain) {
  Repair r;
  ASSERT_TRUE(r.session.wait_for_text(menu_line));
  r.session.resize(20, 60);
  ASSERT_TRUE(r.session.wait_for_text("This episode needs a terminal of at least 80x25;"));
  EXPECT_TRUE(r.session.wait_for_text("60x20."));
  r.session.resize(25, 80);
  ASSERT_TRUE(r.session.wait_for_text(menu_line));
  EXPECT_EQ(r.session.screen_text().find("This episode needs"), std::string::npos);
  // Still reading the same line, with the cursor after the prompt.
  EXPECT_EQ(r.session.row_text(21).substr(0, 2), "? ");
  EXPECT_EQ(r.session.cursor(), std::make_pair(21, 3));
  r.session.type("47\r");
  EXPECT_EQ(r.session.wait_for_exit(), 0);
}

TEST(Terminal, CtrlZGivesTheTerminalBackAndResumeRepaints) {
  Repair r;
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

TEST(Terminal, InputThatIsNotATerminalIsReadAsBytesUntilItEnds) {
  ScratchFolder folder;
  const auto input = folder.path() / "keys";
  {
    std::ofstream(input, std::ios::binary) << "9\n";  // a wrong choice, then the input ends
  }
  PtySession s(episode_binary("commrepair"), SessionOptions{25, 80, {}, folder.path(), {}, input});
  EXPECT_EQ(s.wait_for_exit(20s), 1);
  EXPECT_FALSE(folder.file("TEMP.BAT"));
  {
    std::ofstream(input, std::ios::binary) << "58\r\n";
  }
  PtySession t(episode_binary("commrepair"), SessionOptions{25, 80, {}, folder.path(), {}, input});
  EXPECT_EQ(t.wait_for_exit(20s), 0);
  EXPECT_TRUE(folder.file("TEMP.BAT"));
}

TEST(Terminal, AsciiStandInsInAPlainLocale) {
  Repair r(25, 80, {{"LANG", "C"}});
  ASSERT_TRUE(r.session.wait_for_text(menu_line));
  for (unsigned char c : r.session.output()) ASSERT_LT(c, 0x80);
}

}  // namespace
}  // namespace e2e
