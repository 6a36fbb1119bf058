// The choice of output, the bell's thread and the ALSA output's library,
// which is loaded only by the first note.
#include "console/posix/tones.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "console/posix/monotonic_clock.h"

namespace con {
namespace {

using namespace std::chrono_literals;

// The outputs work on threads of their own with the real clock: waits for
// what they do are bounded, so a fault fails the test instead of hanging it.
bool eventually(const std::function<bool()>& condition) {
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::yield();
  }
  return true;
}

bool alsa_mapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libasound") != std::string::npos) return true;
  }
  return false;
}

// ---- The choice of output ----

TEST(ToneOutputChoice, NoneIsSilentButKeepsTime) {
  int bells = 0;
  auto output = make_tone_output(SoundOutput::none, [&] { ++bells; });
  output->play(Tone{753, PlayTicks(85)}, Nanoseconds(0));
  EXPECT_EQ(output->played_until(Nanoseconds(123)), Nanoseconds(123));
  output->silence();
  EXPECT_EQ(bells, 0);
}

TEST(ToneOutputChoice, BellRingsOncePerNoteNotForGaps) {
  std::atomic<int> bells{0};
  {
    auto output = make_tone_output(SoundOutput::bell, [&] { ++bells; });
    // Instants long past: each bell is due at once.
    output->play(Tone{753, PlayTicks(85)}, Nanoseconds(1));
    output->play(Tone{0, PlayTicks(12)}, Nanoseconds(2));
    output->play(Tone{4519, PlayTicks(85)}, Nanoseconds(3));
    EXPECT_TRUE(eventually([&] { return bells >= 2; }));
  }
  EXPECT_EQ(bells, 2);
}

// ---- The ALSA output ----

TEST(AlsaToneOutput, WithoutTheLibraryPlaysSilentlyWithTheTimingKept) {
  auto output = make_alsa_tone_output("default", "libasound-not-installed.so.2");
  const Nanoseconds start = monotonic_now();
  output->play(Tone{753, PlayTicks(85)}, start);
  output->play(Tone{4519, PlayTicks(85)}, start + 146ms);
  // Once the playing thread has found no library, all is heard when due.
  const Nanoseconds later = start + 1h;
  EXPECT_TRUE(eventually([&] { return output->played_until(later) == later; }));
  output->play(Tone{753, PlayTicks(85)}, later);
  EXPECT_EQ(output->played_until(later + 1s), later + 1s);
  output->silence();
}

TEST(AlsaToneOutput, LoadsTheLibraryAtTheFirstNoteAndHearsItThrough) {
  auto output = make_alsa_tone_output("null");
  EXPECT_FALSE(alsa_mapped()) << "loaded before any note";
  const Nanoseconds start = monotonic_now();
  const Nanoseconds end = start + std::chrono::duration_cast<Nanoseconds>(PlayTicks(12));
  output->play(Tone{753, PlayTicks(12)}, start);
  EXPECT_TRUE(eventually([] { return alsa_mapped(); }));
  // ALSA's null device takes the samples as fast as they come: all is heard.
  EXPECT_TRUE(eventually([&] { return output->played_until(end + 1h) >= end; }));
  output->silence();
}

}  // namespace
}  // namespace con
