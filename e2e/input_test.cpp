// Keys as the real binaries read them: glyphs and editing keys told apart at
// a terminal, pipes and files read as plain bytes, and nothing read past the
// key in hand, so what a program leaves unread is there for whatever runs
// next. The clocks run ten times as fast; no test waits on its own.

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "e2e/harness/pty_session.h"

namespace e2e {
namespace {

constexpr std::string_view repair_menu = "4) POWER UP COMMUNICATOR.";
constexpr std::string_view duel_menu = " E) End Turn";

struct Episode {
  Episode(const std::string& program, SessionOptions o) : session(episode_binary(program), with_folder(std::move(o))) {}
  SessionOptions with_folder(SessionOptions o) {
    o.folder = folder.path();
    if (o.clock_speed == 1) o.clock_speed = 10;
    return o;
  }
  ScratchFolder folder;
  PtySession session;
};

SessionOptions piped() {
  SessionOptions o;
  o.input_pipe = true;
  return o;
}

// A program, then a shell that takes whatever is left on standard input into
// the file "rest" (at a terminal, without waiting for more).
SessionOptions then_rest(const std::string& program, SessionOptions o) {
  const std::string take_rest = o.input_pipe || !o.input_file.empty()
                                    ? "cat > rest"
                                    : "stty -icanon min 0 time 0; dd bs=256 count=1 of=rest 2>/dev/null";
  // Built by appending: g++ 12 at -O3 warns of overlapping copies otherwise.
  std::string script = "\"";
  script += episode_binary(program).string();
  script += "\"; ";
  script += take_rest;
  o.arguments = {"-c", script};
  return o;
}

struct ShellRun {
  explicit ShellRun(const std::string& program, SessionOptions o = {})
      : session("/bin/sh", with_folder(then_rest(program, std::move(o)))) {}
  SessionOptions with_folder(SessionOptions o) {
    o.folder = folder.path();
    o.clock_speed = 10;
    return o;
  }
  ScratchFolder folder;
  PtySession session;
};

// ---- At a terminal ----

// Glyphs whose codes are the editing keys' (the note 13, the left arrow 27,
// the bullet 8), typed or pasted, are characters on the line; only the keys
// themselves erase.
TEST(Input, GlyphsWithTheEditingKeysCodesAreCharacters) {
  Episode r("shootout", {});
  ASSERT_TRUE(r.session.wait_for_text(duel_menu));
  r.session.type("4\u2190\u25d8\u266a");
  ASSERT_TRUE(r.session.wait_for_text("? 4\u2190\u25d8\u266a")) << r.session.screen_text();
  r.session.type(
      "\x7f\x7f\x7f"
      "7\r");
  EXPECT_EQ(r.session.wait_for_exit(), 0) << r.session.screen_text();
  EXPECT_EQ(r.folder.file("TEMP.BAT"), "set ORUN=F1 \r\n");
}

// Escape and Enter in one read are two keys: the line is erased and ended.
TEST(Input, EscapeThenEnterAtATerminalEndsTheErasedLine) {
  Episode r("commrepair", {});
  ASSERT_TRUE(r.session.wait_for_text(repair_menu));
  // Read together with Escape as one special key, the line would be 47.
  r.session.type(
      "47\x1b\r"
      "58\r");
  EXPECT_EQ(r.session.wait_for_exit(), 0);
  EXPECT_EQ(r.folder.file("TEMP.BAT"), "\r\n");
}

// Keys typed ahead came together, however long the program takes to read
// them: a pasted CR LF is one Enter and an arrow key's sequence stays one key,
// even read after the progress dots' wait.
TEST(Input, KeysTypedTogetherAreDecodedAsTheyCame) {
  Episode r("commrepair", {});
  ASSERT_TRUE(r.session.wait_for_text(repair_menu));
  r.session.type("1\r\n\x1b[D2\r");
  ASSERT_TRUE(r.session.wait_for_text("2) REMOVE THE MEDIUM TACHYON CHIP.")) << r.session.screen_text();
  r.session.type("58\r");
  EXPECT_EQ(r.session.wait_for_exit(), 0);
}

// Keys typed while the terminal is too small answer a screen nobody saw.
TEST(Input, KeysTypedAtTheSizeMessageAreDropped) {
  SessionOptions o;
  o.rows = 24;
  Episode r("commrepair", o);
  ASSERT_TRUE(r.session.wait_for_text("This episode needs a terminal of at least 80x25"));
  r.session.type("47\r");
  ASSERT_TRUE(r.session.wait_until_typed_keys_read());  // and dropped, while the message stands
  r.session.resize(25, 80);
  ASSERT_TRUE(r.session.wait_for_text(repair_menu)) << r.session.screen_text();
  r.session.type("58\r");
  EXPECT_EQ(r.session.wait_for_exit(), 0);
  EXPECT_EQ(r.folder.file("TEMP.BAT"), "\r\n");
}

// Keys typed during the last waits (the power-up test and the explosion) stay
// in the terminal's buffer for the shell.
TEST(Input, KeysTypedDuringTheLastWaitsStayForTheShell) {
  ShellRun r("commrepair");
  ASSERT_TRUE(r.session.wait_for_text(repair_menu));
  r.session.type("4\r");
  ASSERT_TRUE(r.session.wait_for_text("You power it up..."));
  r.session.type("dir\r");
  EXPECT_EQ(r.session.wait_for_exit(), 0) << r.session.screen_text();
  EXPECT_EQ(r.folder.file("TEMP.BAT"), "\r\n");
  EXPECT_EQ(r.folder.file("rest"), "dir\r");
}

// ---- From a pipe or a file ----

// Every byte is a key, ESC included: 9, Escape (erasing it), 1 and Enter open
// the tachyon board; an LF 200 ms after its CR is the same line end, so the
// 2 that follows is the board's choice.
TEST(Input, PipedBytesAreKeysAndALateLfEndsNoLine) {
  Episode r("commrepair", piped());
  r.session.feed_input(
      "9\x1b"
      "1\r");
  std::this_thread::sleep_for(200ms);
  r.session.feed_input("\n2\n");
  ASSERT_TRUE(r.session.wait_for_text("2) REMOVE THE MEDIUM TACHYON CHIP.")) << r.session.screen_text();
  r.session.feed_input("58\n");
  r.session.close_input();
  EXPECT_EQ(r.session.wait_for_exit(), 0);
  EXPECT_EQ(r.folder.file("TEMP.BAT"), "\r\n");
}

// Lines meant for the next program stay for it, the LF of a CR LF line end
// going with the line it ends.
TEST(Input, LinesAfterTheLastOneReadStayForTheNextProgram) {
  for (const bool from_file : {false, true}) {
    for (const std::string end : {"\n", "\r\n", "\r"}) {
      const std::string input = "47" + end + "next" + end + "last" + end;
      const std::string rest = "next" + end + "last" + end;
      ScratchFolder inputs;
      SessionOptions o = piped();
      if (from_file) {
        o.input_pipe = false;
        o.input_file = inputs.path() / "keys";
        std::ofstream(o.input_file, std::ios::binary) << input;
      }
      ShellRun r("shootout", o);
      if (!from_file) {
        r.session.feed_input(input);
        r.session.close_input();
      }
      const std::string what = std::string(from_file ? "file" : "pipe") + testing::PrintToString(end);
      EXPECT_EQ(r.session.wait_for_exit(), 0) << what;
      EXPECT_EQ(r.folder.file("TEMP.BAT"), "set ORUN=F1 \r\n") << what;
      EXPECT_EQ(r.folder.file("rest"), rest) << what;
    }
  }
}

// The repair's hidden input ends it at once; the LF of its CR LF goes with
// it, so what the next program reads first is the "x" after it.
TEST(Input, TheLfOfACrLfGoesWithTheLineItEnds) {
  for (const bool from_file : {false, true}) {
    ScratchFolder inputs;
    SessionOptions o = piped();
    if (from_file) {
      o.input_pipe = false;
      o.input_file = inputs.path() / "keys";
      std::ofstream(o.input_file, std::ios::binary) << "58\r\nx";
    }
    ShellRun r("commrepair", o);
    if (!from_file) {
      r.session.feed_input("58\r\nx");
      r.session.close_input();
    }
    EXPECT_EQ(r.session.wait_for_exit(), 0) << from_file;
    EXPECT_EQ(r.folder.file("TEMP.BAT"), "\r\n") << from_file;
    EXPECT_EQ(r.folder.file("rest"), "x") << from_file;
  }
}

}  // namespace
}  // namespace e2e
