// Renders the chime "g<<c" through the ALSA output into a file (ALSA's file
// plugin over its null device, so no sound card is needed) and measures the
// pitch and length of each tone, and how late the first sample reaches the
// device against the instant it is due (the library is loaded and the device
// opened by that first note). Prints the figures; exits 1 when a tone is more
// than 0.01 % off its pitch or its length or place is off by a sample. The
// lateness is printed only: it is a timing, and the machine is shared.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/posix/monotonic_clock.h"
#include "console/posix/tones.h"
#include "console/testing/test_platform.h"

namespace {

constexpr double rate = 48000;  // what the file plugin is set to
constexpr double play_tick_seconds = 2048.0 / 1193180.0;

using con::monotonic_now;  // the clock the tone outputs run on

class SteadyClock final : public con::TickClock {
 public:
  con::Nanoseconds now() override { return monotonic_now(); }
  con::Ticks ticks_since_midnight() override { return con::Ticks(0); }
  void sleep_until(con::Nanoseconds deadline) override {
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline)));
  }
};

// The ALSA output, noting when its first note is due and watching, from a
// thread of its own, the first instant at which the output reports any of it
// heard (the device has taken its first samples).
class WatchedTones final : public con::ToneOutput {
 public:
  explicit WatchedTones(std::unique_ptr<con::ToneOutput> real) : real_(std::move(real)) {}
  ~WatchedTones() override {
    watching_ = false;
    if (watcher_.joinable()) watcher_.join();
  }

  void play(con::Tone tone, con::Nanoseconds start) override {
    if (tone.divisor != 0 && !watcher_.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_ = monotonic_now();
        due_ = start;
      }
      watcher_ = std::thread([this, start] { watch(start); });
    }
    real_->play(tone, start);
  }
  con::Nanoseconds played_until(con::Nanoseconds now) override { return real_->played_until(now); }
  void silence() override { real_->silence(); }

  struct FirstSample {
    double late_ms;       // after the instant it was due
    double queued_ms;     // after its note was given to the output
    double due_after_ms;  // how long after being given the note was due
  };
  // When the first sample reached the device, once it has.
  std::optional<FirstSample> first_sample() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!first_heard_) return std::nullopt;
    const auto ms = [](con::Nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); };
    return FirstSample{ms(*first_heard_ - due_), ms(*first_heard_ - queued_), ms(due_ - queued_)};
  }

 private:
  void watch(con::Nanoseconds due) {
    while (watching_) {
      const con::Nanoseconds now = monotonic_now();
      if (real_->played_until(now) > due) {
        std::lock_guard<std::mutex> lock(mutex_);
        first_heard_ = now;
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }

  std::unique_ptr<con::ToneOutput> real_;
  std::atomic<bool> watching_{true};
  std::thread watcher_;
  std::mutex mutex_;
  con::Nanoseconds queued_{0};
  con::Nanoseconds due_{0};
  std::optional<con::Nanoseconds> first_heard_;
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

// The cycle length in frames that best fits the rising edges (least squares
// over all of them, so an edge's rounding to a frame barely moves it).
double fitted_period(const std::vector<size_t>& edges) {
  const double n = static_cast<double>(edges.size());
  double sum_k = 0, sum_e = 0, sum_kk = 0, sum_ke = 0;
  for (size_t k = 0; k < edges.size(); ++k) {
    const double kk = static_cast<double>(k), e = static_cast<double>(edges[k]);
    sum_k += kk;
    sum_e += e;
    sum_kk += kk * kk;
    sum_ke += kk * e;
  }
  return (n * sum_ke - sum_k * sum_e) / (n * sum_kk - sum_k * sum_k);
}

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
    const double hertz = edges.size() > 1 ? rate / fitted_period(edges) : 0;
    tones.push_back(Measured{begin, i - begin, hertz});
  }
  return tones;
}

// A first note given for at once, in a child process where nothing of ALSA is
// loaded yet: the whole of loading the library and opening the device stands
// before its first sample.
void print_lateness_of_a_note_due_at_once() {
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    std::optional<WatchedTones::FirstSample> first;
    {
      WatchedTones tones(con::make_alsa_tone_output("default"));
      tones.play(con::Tone{753, con::PlayTicks(12)}, monotonic_now());
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      first = tones.first_sample();
    }
    if (first)
      std::printf("a first note due at once: its first sample reached the device %.2f ms late\n", first->late_ms);
    std::fflush(stdout);
    ::_exit(0);
  }
  if (child > 0) ::waitpid(child, nullptr, 0);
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

  print_lateness_of_a_note_due_at_once();

  const auto started = std::chrono::steady_clock::now();
  double returned_after = 0;
  std::optional<WatchedTones::FirstSample> first;
  {
    WatchedTones tones(con::make_alsa_tone_output("default"));
    con::testing::TestPlatform base;
    BenchPlatform platform(base, tones);
    con::Console console(platform, con::DisplayMode::inline_lines());
    console.play_music("l12");
    console.play_music("g<<c");
    returned_after = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the output finishes the file
    first = tones.first_sample();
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
  if (first) {
    // Music starts at the next tick of the system clock, so the output often
    // has time to load before the first note is due.
    std::printf(
        "first sample reached the device %.2f ms after it was due (goal: within 10 ms);\n"
        "  %.2f ms after its note was given to the output, which was due %.2f ms after that\n",
        first->late_ms, first->queued_ms, first->due_after_ms);
  } else {
    std::printf("first sample: never reached the device\n");
  }

  std::printf("file: %zu frames at %.0f Hz\n", samples.size(), rate);
  const std::vector<Measured> tones = measure_tones(samples);
  const double wanted_hz[] = {1193180.0 / 753, 1193180.0 / 4519};
  // Where each tone begins and ends in play ticks from the first one's start:
  // two tones of 85 with a gap of 12 ("l12": 85 of each 97 sound).
  const int tone_ticks[2][2] = {{0, 85}, {97, 182}};
  const auto frame_of = [](int ticks) { return std::llround(ticks * play_tick_seconds * rate); };
  bool good = tones.size() == 2;
  for (size_t k = 0; k < tones.size() && k < 2; ++k) {
    const long long wanted_first = frame_of(tone_ticks[k][0]);
    const long long wanted_frames = frame_of(tone_ticks[k][1]) - wanted_first;
    const long long frames = static_cast<long long>(tones[k].frames);
    const long long place = static_cast<long long>(tones[k].first_frame) - static_cast<long long>(tones[0].first_frame);
    const double pitch_error = (tones[k].hertz - wanted_hz[k]) / wanted_hz[k];
    std::printf(
        "tone %zu: from frame %zu (wanted %lld), %.3f Hz (wanted %.3f, %+.4f %%), %lld frames = %.5f s "
        "(wanted %lld, %+lld samples)\n",
        k + 1, tones[k].first_frame, wanted_first + static_cast<long long>(tones[0].first_frame), tones[k].hertz,
        wanted_hz[k], 100 * pitch_error, frames, static_cast<double>(frames) / rate, wanted_frames,
        frames - wanted_frames);
    good = good && std::fabs(pitch_error) <= 0.0001 && frames == wanted_frames && place == wanted_first;
  }
  if (tones.size() == 2) {
    const size_t gap = tones[1].first_frame - tones[0].first_frame - tones[0].frames;
    std::printf("gap between them: %zu frames = %.5f s (wanted %lld = %.5f s)\n", gap, static_cast<double>(gap) / rate,
                frame_of(97) - frame_of(85), 12 * play_tick_seconds);
  }
  std::printf("%s\n", good ? "pitch within 0.01 %, lengths and places exact to the sample"
                           : "OUT OF BOUNDS (or tones missing)");
  return good ? 0 : 1;
}
