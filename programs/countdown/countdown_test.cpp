// The countdown episode over the test platform. Where the adventure's quit
// runs or the files meet the machine, the commands are carried out for real by
// the command interpreter (/bin/sh for anything but echo) in a scratch folder,
// with the test's environment; elsewhere the read-backs' echoes go to files in
// memory.
#include "countdown/countdown.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/posix/command_interpreter.h"
#include "console/test_support/child_process.h"
#include "console/test_support/real_folder.h"
#include "console/testing/test_platform.h"

namespace countdown {
namespace {

using con::testing::RealFolder;
using con::testing::TestPlatform;

using Value = std::optional<std::string>;

// The environment the interpreter gives its commands: DIEH, DIEM and SND as
// the case has them (nullopt: unset), and a quiet stand-in for the adventure's
// quit on the PATH.
con::Environment environment_of(const Value& dieh, const Value& diem, const Value& snd) {
  const auto quit_folder = std::filesystem::path(__FILE__).parent_path() / "testdata";
  std::vector<std::pair<std::string, std::string>> variables = {{"PATH", quit_folder.string() + ":/usr/bin:/bin"}};
  if (dieh) variables.emplace_back("DIEH", *dieh);
  if (diem) variables.emplace_back("DIEM", *diem);
  if (snd) variables.emplace_back("SND", *snd);
  return con::Environment(std::move(variables));
}

struct Outcome {
  std::string announcement;             // the bottom row of the window, trailing blanks dropped
  std::optional<std::string> temp_bat;  // the whole file afterwards
  std::vector<std::string> commands;
  size_t tones = 0;
  std::optional<std::string> quit;  // what the adventure's quit command noted
  std::string screen;               // every row, for error reports
};

// Runs the episode once in a fresh scratch folder that holds an old TEMP.BAT.
Outcome run_once(const Value& dieh, const Value& diem, const Value& snd, const std::string& tail) {
  TestPlatform platform;
  RealFolder real(platform);
  platform.put_file("TEMP.BAT", "old");
  real.run_commands(environment_of(dieh, diem, snd));
  platform.tail = tail;
  con::Console console(platform, con::DisplayMode::inline_lines());
  con::run_episode(console, run_countdown);

  Outcome run;
  run.announcement = con::testing::trimmed_row(console.screen(), 24);
  run.temp_bat = platform.file_bytes("TEMP.BAT");
  run.commands = platform.commands().commands;
  run.tones = platform.tone_log().played.size();
  run.quit = platform.file_bytes("QUIT.TXT");
  for (int row = 1; row <= con::screen_rows; ++row)
    run.screen += con::testing::trimmed_row(console.screen(), row) + "\n";
  return run;
}

const std::vector<std::string> read_backs = {"echo %SND% > temp.set", "echo %DIEM% > temp.set",
                                             "echo %DIEH% > temp.set"};

std::string batch(const std::string& hours, const std::string& minutes) {
  return "@echo off\r\nset DIEH=" + hours + "\r\nset DIEM=" + minutes;
}

TEST(Countdown, TakesTheMinutesOffAndHandsTheTimeBack) {
  using V = Value;
  const V unset;
  struct Case {
    V dieh, diem, snd;
    std::string tail;
    std::optional<std::string> temp_bat;  // "old" when left alone
    std::string announcement;
    bool quits;
    size_t tones;
  };
  const Case cases[] = {
      {"5", "30", unset, "10", batch(" 5", "20"), "", false, 0},
      {"5", "5", unset, "10", batch(" 4", "55"), " 5 Ostrel Hours Remain", false, 0},
      {"0", "5", unset, "5", "old", "", true, 0},
      {"0", "5", "1", "7", "old", "", true, 0},
      {unset, unset, unset, "10", batch(" 0", " 0"), "", false, 0},  // not running: argument ignored
      {"", "", "", "-32768", batch(" 0", " 0"), "", false, 0},       // nor overflowed
      {"0", "-5", unset, "3", batch(" 0", "-5"), "", false, 0},
      {"2", "30", unset, "", batch(" 2", "30"), "", false, 0},
      {"1", "75", unset, "", batch(" 2", "15"), " 1 Ostrel Hours Remain", false, 0},
      {"125", "0", unset, "", batch("%125", " 0"), "", false, 0},
      {"3", "0", unset, "   15  ", batch(" 2", "45"), " 3 Ostrel Hours Remain", false, 0},
      {"3", "0", unset, "abc", batch(" 3", " 0"), "", false, 0},
      {"3", "0", unset, "60.5", batch(" 2", " 0"), " 3 Ostrel Hours Remain", false, 0},  // 60.5 rounds to 60
      {"1", "0", unset, "150", "old", "", true, 0},
      {"hours", "10", unset, "", batch(" 0", "10"), "", false, 0},  // a value that is no number reads as 0
      // The sound switch: only a value that reads as 1 chimes (4 chimes of 2 notes, tone and gap each).
      {"5", "5", "1", "10", batch(" 4", "55"), " 5 Ostrel Hours Remain", false, 16},
      {"5", "5", " 1", "10", batch(" 4", "55"), " 5 Ostrel Hours Remain", false, 16},
      {"5", "5", "1.4", "10", batch(" 4", "55"), " 5 Ostrel Hours Remain", false, 16},
      {"5", "5", "0", "10", batch(" 4", "55"), " 5 Ostrel Hours Remain", false, 0},
      {"5", "5", "2", "10", batch(" 4", "55"), " 5 Ostrel Hours Remain", false, 0},
      {"5", "5", "on", "10", batch(" 4", "55"), " 5 Ostrel Hours Remain", false, 0},
  };
  for (const Case& c : cases) {
    const Outcome run = run_once(c.dieh, c.diem, c.snd, c.tail);
    const std::string label = c.dieh.value_or("-") + "/" + c.diem.value_or("-") + "/" + c.snd.value_or("-") + " arg '" +
                              c.tail + "'\n" + run.screen;
    EXPECT_EQ(run.temp_bat, c.temp_bat) << label;
    EXPECT_EQ(run.announcement, c.announcement) << label;
    std::vector<std::string> commands = read_backs;
    if (c.quits) commands.push_back("quit timeover");
    EXPECT_EQ(run.commands, commands) << label;
    EXPECT_EQ(run.tones, c.tones) << label;
    EXPECT_EQ(run.quit, c.quits ? Value("timeover\n") : std::nullopt) << label;
  }
}

TEST(Countdown, OverflowIsErrorSixAndLeavesTheOldFile) {
  using V = Value;
  struct Case {
    V dieh, diem;
    std::string tail;
  };
  const Case cases[] = {
      {"1", "0", "32768"},                     // the argument does not fit
      {"40000", "0", ""},                      // nor a value read back
      {"0", "-32769", ""},  {"600", "0", ""},  // 60 x 600
      {"546", "8", ""},                        // 32760 + 8
      {"1", "0", "-32768"},                    // a running clock takes off -32768
      {"546", "7", "-1"},                      // 32767 + 1
  };
  for (const Case& c : cases) {
    const Outcome run = run_once(c.dieh, c.diem, std::nullopt, c.tail);
    EXPECT_NE(run.screen.find("Error 6 at pgm-ctr: "), std::string::npos) << run.screen;
    EXPECT_EQ(run.temp_bat, "old") << run.screen;
  }
}

TEST(Countdown, HostileValuesAreOnlyText) {
  // Each tries to run a command, or to move the redirection to another file.
  const std::string hostile[] = {
      "1; touch PWNED", "1 > PWNED &", "$(touch PWNED)", "`touch PWNED`",  "1 | tee PWNED",
      "1\ntouch PWNED", "%SND%",       "1 > ../PWNED",   "1&&touch PWNED",
  };
  for (const std::string& value : hostile) {
    for (const char* where : {"DIEM", "SND"}) {
      const bool in_minutes = std::string(where) == "DIEM";
      TestPlatform platform;
      RealFolder real(platform);
      real.run_commands(environment_of("2", in_minutes ? value : "30", in_minutes ? "0" : value));
      platform.tail = "10";
      con::Console console(platform, con::DisplayMode::inline_lines());
      con::run_episode(console, run_countdown);

      EXPECT_EQ(real.scratch().names(), (std::set<std::string>{"TEMP.BAT", "TEMP.SET"})) << where << "=" << value;
      EXPECT_FALSE(std::filesystem::exists(real.path().parent_path() / "PWNED"));
      EXPECT_EQ(platform.commands().commands, read_backs) << where << "=" << value;
      // The value reached TEMP.SET as text: DIEM reads as its leading number
      // (1 or none), so 2 h 1 min or 2 h 0 min less 10; with SND, 2 h 30 min less 10.
      const bool leading_one = value[0] == '1';
      const std::string expected =
          !in_minutes ? batch(" 2", "20") : (leading_one ? batch(" 1", "51") : batch(" 1", "50"));
      EXPECT_EQ(platform.file_bytes("TEMP.BAT"), expected) << where << "=" << value;
    }
  }
}

// ---- The announcement's timing ----------------------------------------------------

// What the bottom row showed at each sleep, without repeats, and the tick (counted from
// the start) at which each chime's first note began.
struct Timeline {
  std::vector<std::string> texts;
  std::vector<std::int64_t> chime_ticks;
  std::int64_t end_tick = 0;
  std::uint8_t word_attribute = 0;  // of the "O" of "Ostrel"
  con::Cursor cursor_after;
};

Timeline announce_with_switch(const char* snd) {
  TestPlatform platform;
  con::testing::EchoingInterpreter shell(
      platform.files(),
      [environment = environment_of("5", "5", snd)](std::string_view name) { return environment.find(name); });
  platform.commands().delegate = &shell;
  platform.tail = "10";
  con::Console console(platform, con::DisplayMode::inline_lines());
  Timeline t;
  platform.virtual_clock().on_sleep = [&] {
    const std::string text = con::testing::trimmed_row(platform.keys().shown, 24);
    if (t.texts.empty() || t.texts.back() != text) t.texts.push_back(text);
  };
  const std::int64_t start = con::tick_index(platform.virtual_clock().now());
  con::run_episode(console, run_countdown);
  const auto& played = platform.tone_log().played;
  for (size_t k = 0; k < played.size(); k += 4) t.chime_ticks.push_back(con::tick_index(played[k].second) - start);
  t.end_tick = con::tick_index(platform.virtual_clock().now()) - start;
  t.word_attribute = console.screen().at(24, 4).attr;
  t.cursor_after = console.cursor();
  return t;
}

TEST(CountdownAnnouncement, ShowsAWordASecondEachAfterItsChime) {
  const std::vector<std::string> words = {"", " 5", " 5 Ostrel", " 5 Ostrel Hours", " 5 Ostrel Hours Remain"};

  const Timeline silent = announce_with_switch("0");
  EXPECT_TRUE(silent.chime_ticks.empty());
  EXPECT_EQ(std::vector<std::string>(silent.texts.begin(), silent.texts.end()),
            std::vector<std::string>(words.begin() + 1, words.end()));
  EXPECT_EQ(silent.end_tick, 4 * 18);  // four waits of 18 ticks, the first from part-way into a tick

  // Each chime starts at the system tick after the wait before it and lasts
  // about 5.4 ticks (172 play ticks) before its word appears.
  const Timeline chimed = announce_with_switch("1");
  EXPECT_EQ(chimed.chime_ticks, (std::vector<std::int64_t>{1, 25, 49, 73}));
  EXPECT_EQ(chimed.texts, words);
  EXPECT_EQ(chimed.end_tick, 4 * 24);

  // Light red on black, and no line end: the cursor stays right after "Remain".
  for (const Timeline* t : {&silent, &chimed}) {
    EXPECT_EQ(t->word_attribute, con::Attribute::make(12, 0, false));
    EXPECT_EQ(t->cursor_after, (con::Cursor{24, 23}));
  }
}

// ---- Failures around the files ---------------------------------------------------------

// Runs the episode in a child process (as an unprivileged user, or with a
// file-size limit) and returns what it left on the screen.
std::string screen_of_child_run(TestPlatform& platform, RealFolder& real, con::Environment environment,
                                con::testing::ChildLimits limits) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "no pipe";
  con::testing::result_in_child(
      [&] {
        ::close(pipe_fds[0]);
        real.run_commands(std::move(environment));
        con::Console console(platform, con::DisplayMode::inline_lines());
        con::run_episode(console, run_countdown);
        std::string screen;
        for (int row = 1; row <= con::screen_rows; ++row) {
          screen += con::testing::trimmed_row(console.screen(), row) + "\n";
        }
        (void)!::write(pipe_fds[1], screen.data(), screen.size());
        return 0;
      },
      limits);
  ::close(pipe_fds[1]);
  std::string screen;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) screen.append(buffer, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  return screen;
}

TEST(CountdownFiles, ReadOnlyOrFullTempBatIsAnErrorAndTheOldFileStays) {
  struct Case {
    bool unprivileged;
    rlim_t limit;
    const char* report;
  };
  const Case cases[] = {
      {false, RLIM_INFINITY, "Error 75 at pgm-ctr: "},  // read-only, as whoever runs the tests
      {true, RLIM_INFINITY, "Error 75 at pgm-ctr: "},   // read-only, as an unprivileged user
      {false, 20, "Error 61 at pgm-ctr: "},             // the disk fills in the second line
  };
  for (const Case& c : cases) {
    TestPlatform platform;
    RealFolder real(platform);
    std::filesystem::permissions(real.path(), std::filesystem::perms::all);
    real.scratch().put_file("TEMP.BAT", "old");
    if (c.limit == RLIM_INFINITY) ::chmod((real.path() / "TEMP.BAT").c_str(), 0444);
    platform.tail = "10";
    std::optional<unsigned long> limit;
    if (c.limit != RLIM_INFINITY) limit = c.limit;
    const std::string screen =
        screen_of_child_run(platform, real, environment_of("5", "30", "0"), {c.unprivileged, limit});
    EXPECT_NE(screen.find(c.report), std::string::npos) << screen;
    EXPECT_EQ(platform.file_bytes("TEMP.BAT"), "old") << screen;
    EXPECT_EQ(real.scratch().names().size(), 2u) << screen;  // TEMP.BAT and TEMP.SET, no half-written new file
  }
}

TEST(CountdownFiles, ReadBackWithoutOrWithEmptyTempSetIsAnError) {
  struct Case {
    std::optional<std::string> temp_set;
    const char* report;
  };
  const Case cases[] = {{std::nullopt, "Error 53 at pgm-ctr: "}, {"", "Error 62 at pgm-ctr: "}};
  for (const Case& c : cases) {
    TestPlatform platform;  // the recorded commands write nothing
    if (c.temp_set) platform.put_file("TEMP.SET", *c.temp_set);
    con::Console console(platform, con::DisplayMode::inline_lines());
    con::run_episode(console, run_countdown);
    std::string screen;
    for (int row = 1; row <= con::screen_rows; ++row) screen += console.screen().row_text(row);
    EXPECT_NE(screen.find(c.report), std::string::npos) << screen;
    EXPECT_EQ(platform.commands().commands, std::vector<std::string>{read_backs[0]});
    EXPECT_FALSE(platform.file_bytes("TEMP.BAT").has_value());
  }
}

}  // namespace
}  // namespace countdown
