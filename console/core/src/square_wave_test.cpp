// The square wave the sound output sends.
#include "console/square_wave.h"

#include <algorithm>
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

std::vector<std::int16_t> rendered(SquareWave& wave, size_t frames) {
  std::vector<std::int16_t> samples(frames);
  wave.render(samples.data(), samples.size());
  return samples;
}

TEST(SquareWave, HoldsThePitchToTheSampleAndKeepsTheTonesBounds) {
  // 1193180 / 753 = 1584.6 Hz, 1193180 / 4519 = 264.0 Hz: neither divides 48000.
  for (std::uint32_t divisor : {753u, 4519u, 9039u}) {
    SquareWave wave(48000);
    wave.add(0, 0, 100);
    wave.add(divisor, 100, 48100);
    wave.add(0, 48100, 48200);
    const std::vector<std::int16_t> samples = rendered(wave, 48300);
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
  const std::vector<std::int16_t> a = rendered(whole, 9500);
  std::vector<std::int16_t> b(9500);
  for (size_t at = 0; at < b.size(); at += 237) pieces.render(b.data() + at, std::min<size_t>(237, b.size() - at));
  EXPECT_EQ(a, b);
  EXPECT_EQ(whole.end(), 9000);
  EXPECT_EQ(whole.position(), 9500);
}

TEST(SquareWave, ATonePlacedOverTheLastOneStartsWhereItEnds) {
  SquareWave wave(48000);
  wave.add(753, 0, 1000);
  wave.add(753, 500, 1500);  // overlaps: sounds over [1000, 1500) only
  wave.add(753, 200, 900);   // wholly inside what is given: dropped
  EXPECT_EQ(wave.end(), 1500);
  const std::vector<std::int16_t> samples = rendered(wave, 1600);
  EXPECT_GT(samples[1000], 0);  // the second tone begins at the top of its wave
  EXPECT_NE(samples[1499], 0);
  EXPECT_EQ(samples[1500], 0);
}

TEST(SquareWave, ClearDropsWhatIsNotYetRendered) {
  SquareWave wave(48000);
  wave.add(753, 0, 10000);
  rendered(wave, 300);
  wave.clear();
  EXPECT_EQ(wave.end(), 300);
  const std::vector<std::int16_t> after = rendered(wave, 500);
  EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](std::int16_t s) { return s == 0; }));
  wave.add(4519, 900, 1000);  // a tone after a clear sounds where it is placed
  const std::vector<std::int16_t> next = rendered(wave, 200);
  EXPECT_EQ(next[99], 0);
  EXPECT_GT(next[100], 0);
}

}  // namespace
}  // namespace con
