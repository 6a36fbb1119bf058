#include "console/posix/tones.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "console/posix/monotonic_clock.h"

namespace con {
namespace {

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
      if (monotonic_now() < bells_.front()) {
        // Woken early by a new bell, silence or the end.
        wake_.wait_until(lock, monotonic_time_point(bells_.front()));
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

}  // namespace con
