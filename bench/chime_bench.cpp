// Renders the chime "g<<c" through the ALSA output into a file (ALSA's file
// plugin over its null device, so no sound card is needed) and measures the
// pitch and length of each tone. Prints the figures; exits 1 when a tone is
// more than 0.5 % off its pitch or more than one play tick off its length.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/posix/tones.h"
#include "console/testing/test_platform.h"

namespace {

constexpr double rate = 48000;  // what the file plugin is set to
constexpr double play_tick_seconds = 2048.0 / 1193180.0;

class SteadyClock final : public con::TickClock {
 public:
  con::Nanoseconds now() override {
    return std::chrono::duration_cast<con::Nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
  }
  con::Ticks ticks_since_midnight() override { return con::Ticks(0); }
  void sleep_until(con::Nanoseconds deadline) override {
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline)));
  }
};

// The test platform with the real clock and the ALSA output.
class BenchPlatform final : public con::Platform {
 public:
  BenchPlatform(con::testing::TestPlatform& base, con::ToneOutput& tones) : base_(base), tones_(tones) {}
  con::Terminal& terminal() override { return base_.terminal(); }
  con::TickClock& clock() override { return clock_; }
  con::CommandInterpreter& interpreter() override { return base_.interpreter(); }
  con::ToneOutput& tones() override { return tones_; }
  con::FileSystem& files() override { return base_.files(); }
  std::string command_line_tail() override { return ""; }

 private:
  con::testing::TestPlatform& base_;
  con::ToneOutput& tones_;
  SteadyClock clock_;
};

struct Measured {
  size_t first_frame, frames;
  double hertz;
};

// The runs of sound in the samples, each with its length and its pitch from
// the rising edges it holds.
std::vector<Measured> measure_tones(const std::vector<std::int16_t>& samples) {
  std::vector<Measured> tones;
  size_t i = 0;
  while (i < samples.size()) {
    while (i < samples.size() && samples[i] == 0) ++i;
    if (i == samples.size()) break;
    const size_t begin = i;
    std::vector<size_t> edges{begin};
    while (i < samples.size() && samples[i] != 0) {
      if (i > begin && samples[i - 1] < 0 && samples[i] > 0) edges.push_back(i);
      ++i;
    }
    const double span = static_cast<double>(edges.back() - edges.front());
    const double hertz = edges.size() > 1 ? static_cast<double>(edges.size() - 1) * rate / span : 0;
    tones.push_back(Measured{begin, i - begin, hertz});
  }
  return tones;
}

}  // namespace

int main() {
  const auto folder = std::filesystem::temp_directory_path() / ("chime-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto raw = folder / "chime.raw";
  const auto config = folder / "asound.conf";
  std::ofstream(config) << "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \"" << raw.string()
                        << "\"\n  format \"raw\"\n}\n";
  ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);

  const auto started = std::chrono::steady_clock::now();
  double returned_after = 0;
  {
    auto tones = con::make_alsa_tone_output("default");
    con::testing::TestPlatform base;
    BenchPlatform platform(base, *tones);
    con::Console console(platform, con::DisplayMode::inline_lines());
    console.play_music("l12");
    console.play_music("g<<c");
    returned_after = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the output finishes the file
  }

  std::ifstream in(raw, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (size_t k = 0; k < samples.size(); ++k) {
    samples[k] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * k]) |
                                           (static_cast<std::uint8_t>(bytes[2 * k + 1]) << 8));
  }
  std::filesystem::remove_all(folder);

  std::printf("play_music(\"g<<c\") returned after %.3f s (foreground)\n", returned_after);
  std::printf("file: %zu frames at %.0f Hz\n", samples.size(), rate);
  const std::vector<Measured> tones = measure_tones(samples);
  const double wanted_hz[] = {1193180.0 / 753, 1193180.0 / 4519};
  const double wanted_seconds = 85 * play_tick_seconds;
  bool good = tones.size() == 2;
  for (size_t k = 0; k < tones.size() && k < 2; ++k) {
    const double seconds = static_cast<double>(tones[k].frames) / rate;
    const double pitch_error = (tones[k].hertz - wanted_hz[k]) / wanted_hz[k];
    const double length_error = (seconds - wanted_seconds) / play_tick_seconds;
    std::printf("tone %zu: from frame %zu, %.2f Hz (wanted %.2f, %+.4f %%), %.5f s (wanted %.5f, %+.2f play ticks)\n",
                k + 1, tones[k].first_frame, tones[k].hertz, wanted_hz[k], 100 * pitch_error, seconds, wanted_seconds,
                length_error);
    good = good && std::fabs(pitch_error) <= 0.005 && std::fabs(length_error) <= 1.0;
  }
  if (tones.size() == 2) {
    const double gap = static_cast<double>(tones[1].first_frame - tones[0].first_frame - tones[0].frames) / rate;
    std::printf("gap between them: %.5f s (wanted %.5f)\n", gap, 12 * play_tick_seconds);
  }
  std::printf("%s\n", good ? "within 0.5 % and one play tick" : "OUT OF BOUNDS (or tones missing)");
  return good ? 0 : 1;
}
