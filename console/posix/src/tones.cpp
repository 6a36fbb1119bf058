#include "console/posix/tones.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace con {
namespace {

constexpr std::int64_t speaker_clock_hz = 1193180;

// ---- Silent output --------------------------------------------------------------

// No sound at all; the music keeps its timing because everything counts as
// heard the moment it is due.
class SilentToneOutput final : public ToneOutput {
 public:
  void play(Tone, Nanoseconds) override {}
  Nanoseconds played_until(Nanoseconds now) override { return now; }
  void silence() override {}
};

// ---- Bell output --------------------------------------------------------------------

// Rings the terminal's bell as each note starts, from a thread of its own, so
// the bells keep the music's rhythm while the program waits or goes on.
class BellToneOutput final : public ToneOutput {
 public:
  explicit BellToneOutput(std::function<void()> ring_bell) : ring_bell_(std::move(ring_bell)) {}

  ~BellToneOutput() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void play(Tone tone, Nanoseconds start) override {
    if (tone.divisor == 0) return;  // a gap or rest rings nothing
    std::lock_guard<std::mutex> lock(mutex_);
    bells_.push_back(start);
    if (!thread_.joinable()) thread_ = std::thread([this] { ring_loop(); });
    wake_.notify_all();
  }

  Nanoseconds played_until(Nanoseconds now) override { return now; }

  void silence() override {
    std::lock_guard<std::mutex> lock(mutex_);
    bells_.clear();
  }

 private:
  void ring_loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      if (bells_.empty()) {
        wake_.wait(lock);
        continue;
      }
      const std::chrono::steady_clock::time_point due(
          std::chrono::duration_cast<std::chrono::steady_clock::duration>(bells_.front()));
      if (std::chrono::steady_clock::now() < due) {
        wake_.wait_until(lock, due);  // woken early by a new bell, silence or the end
        continue;
      }
      bells_.pop_front();
      lock.unlock();
      ring_bell_();
      lock.lock();
    }
  }

  std::function<void()> ring_bell_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Nanoseconds> bells_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<ToneOutput> make_tone_output(SoundOutput output, std::function<void()> ring_bell) {
  switch (output) {
    case SoundOutput::alsa: return make_alsa_tone_output("default");
    case SoundOutput::bell: return std::make_unique<BellToneOutput>(std::move(ring_bell));
    case SoundOutput::none: break;
  }
  return std::make_unique<SilentToneOutput>();
}

// ---- Square waves ---------------------------------------------------------------------

void SquareWave::add(std::uint32_t divisor, std::int64_t begin, std::int64_t end) {
  begin = std::max(begin, this->end());
  if (end > begin) {
    spans_.push_back(Span{divisor, begin, end});
    last_end_ = end;
  }
}

std::int64_t SquareWave::end() const { return last_end_; }

void SquareWave::render(std::int16_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i, ++position_) {
    while (!spans_.empty() && spans_.front().end <= position_) spans_.pop_front();
    std::int16_t sample = 0;
    if (!spans_.empty() && spans_.front().begin <= position_ && spans_.front().divisor != 0) {
      const Span& s = spans_.front();
      // Phase in cycles is (frame - begin) x (1193180 / divisor) / rate; its
      // fraction, kept as an exact ratio, says which half of the wave we are in.
      const std::int64_t period = static_cast<std::int64_t>(s.divisor) * rate_;
      const std::int64_t phase = ((position_ - s.begin) * speaker_clock_hz) % period;
      sample = (2 * phase < period) ? amplitude_ : static_cast<std::int16_t>(-amplitude_);
    }
    out[i] = sample;
  }
}

void SquareWave::clear() {
  spans_.clear();
  last_end_ = position_;
}

}  // namespace con
