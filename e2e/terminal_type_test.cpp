// What the programs make of the terminal they are given: one that cannot
// place the cursor (TERM=dumb or none), and a window too small, which is
// asked for the rows the program needs.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/harness/pty_session.h"

namespace e2e {
namespace {

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t i = text.find(part); i != std::string::npos; i = text.find(part, i + 1)) ++n;
  return n;
}

TEST(TerminalType, FullScreenProgramsSayPlainlyTheyNeedACursorAndEnd) {
  const struct {
    const char* program;
    const char* term;  // "" removes TERM
    const char* which;
  } cases[] = {
      {"shootout", "dumb", "(TERM=dumb)"},
      {"commrepair", "dumb", "(TERM=dumb)"},
      {"commrepair", "", "(TERM is not set)"},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    PtySession s(episode_binary(c.program), SessionOptions{25, 80, {}, folder.path(), {{"TERM", c.term}}, {}});
    EXPECT_EQ(s.wait_for_exit(), 1) << c.program << " " << c.term;
    const std::string expected = std::string(c.program) + ": this terminal " + c.which +
                                 " cannot place the cursor; run it in one that can, such as xterm.\r\n";
    EXPECT_EQ(s.output(), expected);
    EXPECT_FALSE(folder.file("TEMP.BAT")) << c.program;
  }
}

TEST(TerminalType, CountdownWritesPlainTextOnADumbTerminal) {
  ScratchFolder folder;
  SessionOptions options{10, 80, {"20"}, folder.path(), {{"TERM", "dumb"}, {"DIEH", "3"}, {"DIEM", "10"}, {"SND", "0"}},
                         {}};
  options.clock_speed = 10;
  PtySession s(episode_binary("countdown"), options);
  ASSERT_EQ(s.wait_for_exit(), 0);
  EXPECT_EQ(s.output().find('\x1b'), std::string::npos) << testing::PrintToString(s.output());
  EXPECT_NE(s.output().find(" 3 Ostrel Hours Remain"), std::string::npos) << testing::PrintToString(s.output());
  EXPECT_TRUE(folder.file("TEMP.BAT"));
}

// The batch runner on a dumb terminal writes as countdown does: its lines
// alone, before and after a clear, and asks nothing; the repair it starts
// refuses, and the batch goes on with ERRORLEVEL 1.
TEST(TerminalType, RunbatWritesPlainTextOnADumbTerminal) {
  ScratchFolder folder;
  std::ofstream(folder.path() / "DUMB.BAT", std::ios::binary) << "@ECHO OFF\r\n"
                                                                 "ECHO \x1b[1;31mbefore\r\n"
                                                                 "PAUSE > NUL\r\n"
                                                                 "CLS\r\n"
                                                                 "ECHO one\r\n"
                                                                 "ECHO two\r\n"
                                                                 "COMMREPAIR\r\n"
                                                                 "IF ERRORLEVEL 1 ECHO refused\r\n"
                                                                 "PAUSE\r\n";
  PtySession s(episode_binary("runbat"),
               SessionOptions{25, 80, {"DUMB.BAT"}, folder.path(), {{"TERM", "dumb"}, {"EPISODES_SOUND", "none"}}, {}});
  ASSERT_TRUE(s.wait_for_text("before")) << testing::PrintToString(s.output());
  s.type(" ");
  ASSERT_TRUE(s.wait_for_text("Press any key")) << testing::PrintToString(s.output());
  s.type(" ");
  ASSERT_EQ(s.wait_for_exit(), 0);
  // The terminal's own output processing makes each LF a CR LF.
  std::string out = s.output();
  for (size_t at = out.find("\r\r\n"); at != std::string::npos; at = out.find("\r\r\n", at)) out.erase(at, 1);
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << testing::PrintToString(out);
  EXPECT_EQ(out,
            "before\r\n"
            "one\r\n"
            "two\r\n"
            "commrepair: this terminal (TERM=dumb) cannot place the cursor; run it in one that can, such as xterm.\r\n"
            "\r\n"
            "refused\r\n"
            "Press any key to continue . . .\r\n");
}

// cmd.exe's console commands ask nothing of a pipe: no title, size or
// colour sequence reaches it, only the text.
TEST(TerminalType, ConsoleCommandsSendNothingIntoAPipe) {
  ScratchFolder folder;
  std::ofstream(folder.path() / "WINDOW.CMD", std::ios::binary)
      << "@echo off\r\ntitle Quest\r\nmode con cols=100 lines=30\r\ncolor 1e\r\necho text\r\n";
  SessionOptions options{25, 80, {"WINDOW.CMD"}, folder.path(), {{"EPISODES_SOUND", "none"}}, {}};
  options.output_pipe = true;
  PtySession s(episode_binary("runbat"), options);
  ASSERT_EQ(s.wait_for_exit(), 0);
  EXPECT_EQ(s.read_piped_output(), "text\r\n");
}

// Into a pipe, whatever TERM says, the line-oriented programs write their
// text alone, every line of it as it is written: runbat a batch's 10,000
// lines (not only its last screen), countdown its announcement.
TEST(TerminalType, LineOrientedProgramsWritePlainTextIntoAPipe) {
  std::string batch = "@ECHO OFF\r\n";
  std::string expected;
  for (int i = 1; i <= 10000; ++i) {
    batch += "ECHO line " + std::to_string(i) + "\r\n";
    expected += "line " + std::to_string(i) + "\r\n";
  }
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    const char* term;
  } cases[] = {
      {"runbat", {"ECHO10K.BAT"}, "xterm-256color"},
      {"runbat", {"ECHO10K.BAT"}, "dumb"},
      {"countdown", {"20"}, "xterm-256color"},
      {"countdown", {"20"}, "dumb"},
  };
  for (const auto& c : cases) {
    const std::string label = std::string(c.program) + " TERM=" + c.term;
    ScratchFolder folder;
    std::ofstream(folder.path() / "ECHO10K.BAT", std::ios::binary) << batch;
    SessionOptions options{25,
                           80,
                           c.arguments,
                           folder.path(),
                           {{"TERM", c.term}, {"DIEH", "3"}, {"DIEM", "10"}, {"SND", "0"}, {"EPISODES_SOUND", "none"}},
                           {}};
    options.output_pipe = true;
    options.clock_speed = 10;
    PtySession s(episode_binary(c.program), options);
    std::string out;
    ASSERT_TRUE(s.wait_for([&] {
      out += s.read_piped_output();
      return out.find(c.program == std::string("runbat") ? "line 10000\r\n" : "Hours Remain") != std::string::npos;
    })) << label
        << " " << out.size();
    ASSERT_EQ(s.wait_for_exit(), 0) << label;
    out += s.read_piped_output();
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << label;
    if (c.program == std::string("runbat")) {
      EXPECT_EQ(out, expected) << label;
    } else {
      EXPECT_EQ(out, "\r\n 3 Ostrel Hours Remain") << label;
    }
  }
}

// 80x24 for the repair, which needs 25 rows: the window is asked once, the
// wide one keeping its columns; unanswered, the message says what is missing.
TEST(TerminalType, TooFewRowsAskTheWindowForThemOnce) {
  const struct {
    int columns;
    const char* request;
  } cases[] = {{80, "\x1b[8;25;80t"}, {100, "\x1b[8;25;100t"}};
  for (const auto& c : cases) {
    ScratchFolder folder;
    PtySession s(episode_binary("commrepair"), SessionOptions{24, c.columns, {}, folder.path(), {}, {}});
    ASSERT_TRUE(s.wait_for_text("1 row taller.")) << s.screen_text();
    s.resize(23, c.columns);
    ASSERT_TRUE(s.wait_for_text("2 rows taller.")) << s.screen_text();
    EXPECT_EQ(occurrences(s.output(), "\x1b[8;"), 1u) << testing::PrintToString(s.output());
    EXPECT_EQ(occurrences(s.output(), c.request), 1u) << testing::PrintToString(s.output());
  }
}

}  // namespace
}  // namespace e2e
