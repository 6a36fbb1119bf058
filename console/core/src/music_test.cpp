// The Console's music on the virtual clock: when notes start, how long
// foreground music holds the program, the queue's room, and waits that count
// what the device has really played.
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/testing/test_platform.h"

namespace con {
namespace {

using testing::fatal_number;
using testing::TestPlatform;

Nanoseconds play_ticks(std::int64_t n) {
  // n x 2048/1193180 s, rounded up like the console's own conversion.
  return Nanoseconds((n * 512'000'000'000 + 298'294) / 298'295);
}

// The next system tick boundary after `t`: where a stopped play clock starts.
Nanoseconds next_tick(Nanoseconds t) { return tick_start(tick_index(t) + 1); }

struct MusicFixture : ::testing::Test {
  TestPlatform platform;
  Console console{platform, DisplayMode::inline_lines()};
  Nanoseconds now() { return platform.virtual_clock().now(); }
  const std::vector<std::pair<Tone, Nanoseconds>>& played() { return platform.tone_log().played; }
};

TEST_F(MusicFixture, ChimeInForegroundReturnsTenTicksBeforeTheLastToneEnds) {
  console.play_music("l12");
  EXPECT_TRUE(played().empty());
  EXPECT_TRUE(platform.virtual_clock().sleeps.empty());  // "l12" returns at once

  const Nanoseconds called = now();
  console.play_music("g<<c");
  const Nanoseconds origin = next_tick(called);
  const std::vector<std::pair<Tone, Nanoseconds>> expected = {
      {Tone{753, PlayTicks(85)}, origin},
      {Tone{0, PlayTicks(12)}, origin + play_ticks(85)},
      {Tone{4519, PlayTicks(85)}, origin + play_ticks(97)},
      {Tone{0, PlayTicks(12)}, origin + play_ticks(182)},
  };
  EXPECT_EQ(played(), expected);
  EXPECT_EQ(now(), origin + play_ticks(97 + 75));
  // About 0.3 s: 172 play ticks and up to one system tick of start-up.
  EXPECT_GT(now() - called, std::chrono::milliseconds(295));
  EXPECT_LT(now() - called, std::chrono::milliseconds(351));
  EXPECT_EQ(console.music_state().octave, 2);
}

TEST(MusicForeground, ShortLastNoteStillWaitsUntilTheQueueIsEmpty) {
  // Foreground music returns once no note waits to sound and the sounding one
  // has at most 10 play ticks left: with short notes the queue decides.
  struct Case {
    const char* music;
    std::int64_t returns_at;  // play ticks after the play clock's start
  };
  const Case cases[] = {
      {"t255 l32 c", 15 - 10},  // W 548: 17 ticks, tone 15
      {"t255 l64 c", 0},        // tone 7: back as soon as it sounds
      {"t255 l64 cd", 8},       // the D, 7 ticks of tone, starts at tick 8
      {"t255 l64 ml cd", 8},
  };
  for (const Case& c : cases) {
    TestPlatform platform;
    Console console(platform, DisplayMode::inline_lines());
    const Nanoseconds called = platform.virtual_clock().now();
    console.play_music(c.music);
    EXPECT_EQ(platform.virtual_clock().now(), next_tick(called) + play_ticks(c.returns_at)) << c.music;
  }
}

TEST_F(MusicFixture, OctaveAndLengthCarryOverBetweenStrings) {
  console.play_music("l12");
  console.play_music("g<<c");
  console.play_music(">>g<<<c");
  ASSERT_EQ(played().size(), 8u);
  EXPECT_EQ(played()[4].first, (Tone{753, PlayTicks(85)}));
  EXPECT_EQ(played()[6].first, (Tone{9039, PlayTicks(85)}));
  EXPECT_EQ(console.music_state().octave, 1);
}

TEST_F(MusicFixture, BackgroundReturnsAtOnceAndTheNextStringFollowsOn) {
  console.play_music("mb l12 c");
  EXPECT_TRUE(platform.virtual_clock().sleeps.empty());
  const Nanoseconds origin = played().front().second;
  console.play_music("mf d");  // queued behind the C, then waited for
  EXPECT_EQ(played()[2].second, origin + play_ticks(97));
  EXPECT_EQ(now(), origin + play_ticks(97 + 85 - 10));
}

TEST_F(MusicFixture, PlayClockRunsOnBrieflyThenRestartsAtASystemTick) {
  console.play_music("l12 c");  // returns 10 ticks before the tone ends; 12 of gap follow
  const Nanoseconds origin = played().front().second;
  // Soon after the queue ran empty the clock still runs: the next play tick.
  platform.virtual_clock().advance(play_ticks(22 + 30) + Nanoseconds(1));
  console.play_music("c");
  EXPECT_EQ(played()[2].second, origin + play_ticks(97 + 31));
  // Long after, it has stopped: the next system tick.
  platform.virtual_clock().advance(std::chrono::seconds(1));
  const Nanoseconds later = now();
  console.play_music("c");
  EXPECT_EQ(played()[4].second, next_tick(later));
}

TEST_F(MusicFixture, QueueHoldsThirtyTwoWaitingNotes) {
  const std::string forty_notes(40, 'c');
  console.play_music("mb l16 " + forty_notes);
  ASSERT_EQ(played().size(), 80u);
  const Nanoseconds origin = played().front().second;
  // Note 39 found room once note 7 had begun: 32 still waited behind it.
  EXPECT_EQ(now(), origin + play_ticks(std::int64_t{7} * 72));
}

TEST_F(MusicFixture, BadStringStillSoundsTheNotesBeforeTheFault) {
  EXPECT_EQ(fatal_number([&] { console.play_music("mb l12 c d z e"); }), error::illegal_function_call);
  ASSERT_EQ(played().size(), 4u);
  const Nanoseconds origin = played().front().second;
  EXPECT_EQ(now(), origin + play_ticks(97 + 85));  // waited until the D had sounded
}

// A device that is behind by a fixed lag, or has stalled altogether.
class LaggingToneOutput final : public ToneOutput {
 public:
  explicit LaggingToneOutput(std::optional<Nanoseconds> lag) : lag_(lag) {}
  void play(Tone, Nanoseconds) override {}
  Nanoseconds played_until(Nanoseconds now) override { return lag_ ? now - *lag_ : Nanoseconds(0); }
  void silence() override {}

 private:
  std::optional<Nanoseconds> lag_;
};

class PlatformWithTones final : public Platform {
 public:
  PlatformWithTones(TestPlatform& base, ToneOutput& tones) : base_(base), tones_(tones) {}
  Terminal& terminal() override { return base_.terminal(); }
  TickClock& clock() override { return base_.clock(); }
  CommandInterpreter& interpreter() override { return base_.interpreter(); }
  ToneOutput& tones() override { return tones_; }
  FileSystem& files() override { return base_.files(); }
  std::string command_line_tail() override { return base_.command_line_tail(); }

 private:
  TestPlatform& base_;
  ToneOutput& tones_;
};

TEST(MusicDevice, ForegroundWaitCountsWhatTheDeviceHasPlayedButNotForever) {
  struct Case {
    std::optional<Nanoseconds> lag;
    Nanoseconds extra;  // beyond the music's own end
  };
  const Case cases[] = {
      {Nanoseconds(0), Nanoseconds(0)},
      {std::chrono::milliseconds(40), std::chrono::milliseconds(40)},
      {std::nullopt, std::chrono::milliseconds(250)},  // stalled: given up on
  };
  for (const Case& c : cases) {
    TestPlatform base;
    LaggingToneOutput tones(c.lag);
    PlatformWithTones platform(base, tones);
    Console console(platform, DisplayMode::inline_lines());
    const Nanoseconds called = base.virtual_clock().now();
    console.play_music("l12 c");
    EXPECT_EQ(base.virtual_clock().now(), next_tick(called) + play_ticks(75) + c.extra);
  }
}

// ---- Music and the rest of the console ----------------------------------------------

TEST_F(MusicFixture, ShellCommandSilencesTheMusicFirst) {
  console.play_music("mb l4 cdefg");
  console.run_shell_command("echo. > TEMP.BAT");
  EXPECT_EQ(platform.tone_log().silences, 1);
  // The queue is empty again: the next note starts on a fresh play clock.
  const Nanoseconds later = now();
  console.play_music("c");
  EXPECT_EQ(played().back().second, next_tick(later) + play_ticks(255));
}

TEST_F(MusicFixture, EndOfProgramWaitsForBackgroundMusic) {
  const Nanoseconds called = now();
  run_episode(console, [](Console& c) {
    c.play_music("mb l12 g<<c");
    c.end_program();
  });
  EXPECT_EQ(now(), next_tick(called) + play_ticks(97 + 85));
  EXPECT_GE(platform.tone_log().silences, 1);
}

TEST_F(MusicFixture, FatalErrorWaitsForBackgroundMusicBeforeItsReport) {
  const Nanoseconds called = now();
  run_episode(console, [](Console& c) {
    c.play_music("mb l12 c");
    c.move_cursor(26, 1);
  });
  EXPECT_EQ(now(), next_tick(called) + play_ticks(85));
  EXPECT_EQ(console.screen().row_text(24).rfind("Error 5 at pgm-ctr: ", 0), 0u);
}

}  // namespace
}  // namespace con
