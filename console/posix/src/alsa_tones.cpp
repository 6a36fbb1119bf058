// Square waves on an ALSA device, from a thread of the output's own. ALSA's
// library is loaded (dlopen) and the device opened at the first note, so
// programs that never play never map either, and a machine without the
// library plays silently with the timing kept. Tones are laid on a timeline of
// frames whose frame 0 is the first note's start instant, so durations are
// exact in samples and the delay the device reports says how far the music
// has really been heard.
#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/posix/monotonic_clock.h"
#include "console/posix/tones.h"
#include "console/square_wave.h"

namespace con {
namespace {

constexpr unsigned wanted_rate = 48000;
constexpr unsigned buffer_microseconds = 50000;  // a small buffer: the wait follows the sound closely
constexpr unsigned chunk_frames = 240;           // 5 ms at 48 kHz per write

// ALSA's own messages would land on the program's screen.
void quiet_alsa_errors(const char*, int, const char*, int, const char*, ...) {}

// ---- The library ----------------------------------------------------------------

// The ALSA calls the output makes, looked up in the library once it is loaded.
// The headers give each call's type; the program never links the library.
class AlsaLibrary {
 public:
  // Null when the library or one of its calls is missing.
  static std::unique_ptr<AlsaLibrary> load(const std::string& name) {
    // Never unloaded: the plugins ALSA loads in turn (a sound server's among
    // them) may keep state or threads that outlive the device.
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) return nullptr;
    std::unique_ptr<AlsaLibrary> library(new AlsaLibrary(handle));
    return library->find_calls() ? std::move(library) : nullptr;
  }
  ~AlsaLibrary() { ::dlclose(handle_); }
  AlsaLibrary(const AlsaLibrary&) = delete;
  AlsaLibrary& operator=(const AlsaLibrary&) = delete;

  decltype(&snd_lib_error_set_handler) lib_error_set_handler = nullptr;
  decltype(&snd_pcm_open) pcm_open = nullptr;
  decltype(&snd_pcm_close) pcm_close = nullptr;
  decltype(&snd_pcm_nonblock) pcm_nonblock = nullptr;
  decltype(&snd_pcm_set_params) pcm_set_params = nullptr;
  decltype(&snd_pcm_hw_params_malloc) hw_params_malloc = nullptr;
  decltype(&snd_pcm_hw_params_free) hw_params_free = nullptr;
  decltype(&snd_pcm_hw_params_current) hw_params_current = nullptr;
  decltype(&snd_pcm_hw_params_get_rate) hw_params_get_rate = nullptr;
  decltype(&snd_pcm_prepare) pcm_prepare = nullptr;
  decltype(&snd_pcm_drop) pcm_drop = nullptr;
  decltype(&snd_pcm_writei) pcm_writei = nullptr;
  decltype(&snd_pcm_recover) pcm_recover = nullptr;
  decltype(&snd_pcm_delay) pcm_delay = nullptr;

 private:
  explicit AlsaLibrary(void* handle) : handle_(handle) {}

  template <class Call>
  bool find(Call& call, const char* symbol) {
    call = reinterpret_cast<Call>(::dlsym(handle_, symbol));
    return call != nullptr;
  }

  bool find_calls() {
    return find(lib_error_set_handler, "snd_lib_error_set_handler") && find(pcm_open, "snd_pcm_open") &&
           find(pcm_close, "snd_pcm_close") && find(pcm_nonblock, "snd_pcm_nonblock") &&
           find(pcm_set_params, "snd_pcm_set_params") && find(hw_params_malloc, "snd_pcm_hw_params_malloc") &&
           find(hw_params_free, "snd_pcm_hw_params_free") && find(hw_params_current, "snd_pcm_hw_params_current") &&
           find(hw_params_get_rate, "snd_pcm_hw_params_get_rate") && find(pcm_prepare, "snd_pcm_prepare") &&
           find(pcm_drop, "snd_pcm_drop") && find(pcm_writei, "snd_pcm_writei") &&
           find(pcm_recover, "snd_pcm_recover") && find(pcm_delay, "snd_pcm_delay");
  }

  void* handle_;
};

// ---- The output -----------------------------------------------------------------

class AlsaToneOutput final : public ToneOutput {
 public:
  AlsaToneOutput(std::string device, std::string library)
      : device_(std::move(device)), library_name_(std::move(library)) {}

  ~AlsaToneOutput() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (pcm_) alsa_->pcm_close(pcm_);
  }

  void play(Tone tone, Nanoseconds start) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) return;
    const Nanoseconds length = std::chrono::duration_cast<Nanoseconds>(tone.duration);
    pending_.push_back(Part{tone.divisor, start, start + length});
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    wake_.notify_all();
  }

  Nanoseconds played_until(Nanoseconds now) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) return now;
    if (!streaming_) {
      // Nothing sounding: heard up to the first tone still to come.
      return pending_.empty() ? now : std::min(now, pending_.front().start);
    }
    const std::int64_t heard_frames = std::max<std::int64_t>(0, written_ - delay_frames_);
    return std::min(now, anchor_ + frames_to_time(heard_frames - shift_frames_));
  }

  void silence() override {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.clear();
    ++silences_;
    wake_.notify_all();
  }

 private:
  struct Part {
    std::uint32_t divisor;
    Nanoseconds start;
    Nanoseconds end;
  };

  Nanoseconds frames_to_time(std::int64_t frames) const {
    return Nanoseconds(frames * 1'000'000'000 / static_cast<std::int64_t>(rate_));
  }
  std::int64_t time_to_frames(Nanoseconds t) const {
    return (t.count() * static_cast<std::int64_t>(rate_) + 500'000'000) / 1'000'000'000;
  }

  // Loads the library and opens the device; false leaves the output silent.
  bool open_device() {
    alsa_ = AlsaLibrary::load(library_name_);
    if (!alsa_) return false;
    alsa_->lib_error_set_handler(quiet_alsa_errors);
    if (alsa_->pcm_open(&pcm_, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      pcm_ = nullptr;
      return false;
    }
    alsa_->pcm_nonblock(pcm_, 0);
    if (alsa_->pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, wanted_rate, 1,
                              buffer_microseconds) < 0) {
      alsa_->pcm_close(pcm_);
      pcm_ = nullptr;
      return false;
    }
    rate_ = device_rate();
    return true;
  }

  // The rate the device settled on (the one asked for when it does not say).
  unsigned device_rate() {
    unsigned rate = wanted_rate;
    snd_pcm_hw_params_t* params = nullptr;
    if (alsa_->hw_params_malloc(&params) < 0) return rate;
    if (alsa_->hw_params_current(pcm_, params) == 0) alsa_->hw_params_get_rate(params, &rate, nullptr);
    alsa_->hw_params_free(params);
    return rate;
  }

  // The playing thread: waits for tones, streams them, and lets the device
  // run out a buffer's worth of silence after the last one before it rests.
  void run() {
    const bool opened = open_device();
    std::unique_lock<std::mutex> lock(mutex_);
    if (!opened) {
      failed_ = true;
      pending_.clear();
      return;
    }
    SquareWave wave(rate_);
    std::vector<std::int16_t> chunk(chunk_frames);
    const std::int64_t run_out = time_to_frames(std::chrono::microseconds(buffer_microseconds));
    unsigned seen_silences = silences_;

    while (!stopping_) {
      if (seen_silences != silences_) {
        seen_silences = silences_;
        wave.clear();
        if (streaming_) alsa_->pcm_drop(pcm_);
        streaming_ = false;
      }
      if (!streaming_) {
        if (pending_.empty()) {
          wake_.wait(lock);
          continue;
        }
        // Frame 0 is the first tone's start; sleep until it is due.
        const Nanoseconds first = pending_.front().start;
        if (monotonic_now() < first) {
          wake_.wait_until(lock, monotonic_time_point(first));
          continue;
        }
        anchor_ = first;
        shift_frames_ = 0;
        written_ = 0;
        delay_frames_ = 0;
        wave = SquareWave(rate_);
        alsa_->pcm_prepare(pcm_);
        streaming_ = true;
      }
      while (!pending_.empty()) {
        const Part& p = pending_.front();
        std::int64_t begin = time_to_frames(p.start - anchor_) + shift_frames_;
        if (begin < wave.position()) {
          // Due before what is already written: it and all after it sound late, but whole.
          shift_frames_ += wave.position() - begin;
          begin = wave.position();
        }
        wave.add(p.divisor, begin, time_to_frames(p.end - anchor_) + shift_frames_);
        pending_.pop_front();
      }
      if (wave.position() >= wave.end() + run_out) {
        streaming_ = false;  // everything has been heard; the device may rest
        alsa_->pcm_drop(pcm_);
        continue;
      }
      wave.render(chunk.data(), chunk.size());
      lock.unlock();
      write_chunk(chunk);
      snd_pcm_sframes_t delay = 0;
      const bool known = alsa_->pcm_delay(pcm_, &delay) == 0;
      lock.lock();
      written_ += static_cast<std::int64_t>(chunk.size());
      delay_frames_ = known ? delay : 0;
    }
  }

  void write_chunk(const std::vector<std::int16_t>& chunk) {
    size_t done = 0;
    while (done < chunk.size()) {
      const snd_pcm_sframes_t n = alsa_->pcm_writei(pcm_, chunk.data() + done, chunk.size() - done);
      if (n >= 0) {
        done += static_cast<size_t>(n);
      } else if (alsa_->pcm_recover(pcm_, static_cast<int>(n), 1) < 0) {
        return;  // a device that has gone away: this chunk is lost, the timing is kept
      }
    }
  }

  std::string device_;
  std::string library_name_;
  std::unique_ptr<AlsaLibrary> alsa_;  // loaded by the playing thread; closed last
  snd_pcm_t* pcm_ = nullptr;
  unsigned rate_ = wanted_rate;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Part> pending_;
  bool failed_ = false;
  bool stopping_ = false;
  bool streaming_ = false;
  unsigned silences_ = 0;
  Nanoseconds anchor_{0};          // the instant of frame 0
  std::int64_t shift_frames_ = 0;  // how far late tones have pushed the timeline
  std::int64_t written_ = 0;
  std::int64_t delay_frames_ = 0;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<ToneOutput> make_alsa_tone_output(const char* device, const char* library) {
  return std::make_unique<AlsaToneOutput>(device, library);
}

}  // namespace con
