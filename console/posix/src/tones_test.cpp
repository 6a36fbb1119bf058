// The square wave the ALSA output sends, and the choice of output.
#include "console/posix/tones.h"

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace con {
namespace {

// Frames where the wave goes from low to high.
std::vector<std::int64_t> rising_edges(const std::vector<std::int16_t>& samples) {
  std::vector<std::int64_t> edges;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1] <= 0 && samples[i] > 0) edges.push_back(static_cast<std::int64_t>(i));
  }
  return edges;
}

TEST(SquareWave, HoldsThePitchToTheSampleAndKeepsTheTonesBounds) {
  // 1193180 / 753 = 1584.6 Hz, 1193180 / 4519 = 264.0 Hz: neither divides 48000.
  for (std::uint32_t divisor : {753u, 4519u, 9039u}) {
    SquareWave wave(48000);
    wave.add(0, 0, 100);
    wave.add(divisor, 100, 48100);
    wave.add(0, 48100, 48200);
    std::vector<std::int16_t> samples(48300);
    wave.render(samples.data(), samples.size());
    for (int i = 0; i < 100; ++i) EXPECT_EQ(samples[static_cast<size_t>(i)], 0);
    for (size_t i = 48100; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << i;
    EXPECT_GT(samples[100], 0);  // a tone starts at the top of its wave

    // Every cycle k starts at the first frame at or after k x period.
    const std::vector<std::int64_t> edges = rising_edges(samples);
    const double period = 48000.0 * divisor / 1193180.0;
    ASSERT_GT(edges.size(), 100u);
    for (size_t k = 0; k < edges.size(); ++k) {
      const double exact = 100 + static_cast<double>(k) * period;
      ASSERT_GE(static_cast<double>(edges[k]), exact - 1e-6) << divisor << " cycle " << k;
      ASSERT_LT(static_cast<double>(edges[k]), exact + 1) << divisor << " cycle " << k;
    }
  }
}

TEST(SquareWave, RendersInPiecesAsInOne) {
  SquareWave whole(44100), pieces(44100);
  for (SquareWave* w : {&whole, &pieces}) {
    w->add(1129, 10, 5000);
    w->add(0, 5000, 5300);
    w->add(677, 5300, 9000);
  }
  std::vector<std::int16_t> a(9500), b(9500);
  whole.render(a.data(), a.size());
  for (size_t at = 0; at < b.size(); at += 237) pieces.render(b.data() + at, std::min<size_t>(237, b.size() - at));
  EXPECT_EQ(a, b);
  EXPECT_EQ(whole.end(), 9000);
  EXPECT_EQ(whole.position(), 9500);
}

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
    while (bells < 2) std::this_thread::yield();  // both are due at once
  }
  EXPECT_EQ(bells, 2);
}

}  // namespace
}  // namespace con
