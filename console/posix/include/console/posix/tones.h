#pragma once
// The speaker on Linux. The sound setting picks the output: square waves on
// the default ALSA device, the terminal's bell for each note, or silence with
// the timing kept. Instants given to the outputs are std::chrono::steady_clock's
// time since its epoch, the monotonic clock the real TickClock runs on.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "console/platform.h"
#include "console/settings.h"

namespace con {

// `ring_bell` is called from the output's own thread, once per note at the
// moment it starts; it should do no more than write the bell byte (one
// write(2), which needs no lock).
std::unique_ptr<ToneOutput> make_tone_output(SoundOutput output, std::function<void()> ring_bell);

// The ALSA output alone, on a named device ("default" normally); it falls back
// to silence with timing when the device cannot be opened.
std::unique_ptr<ToneOutput> make_alsa_tone_output(const char* device);

// ---- Square waves --------------------------------------------------------------

// Renders tones laid out on a timeline of frames as a square wave of
// 1193180/divisor Hz. The phase is computed exactly from the frame number, so
// the pitch holds to the sample however long the tone lasts.
class SquareWave {
 public:
  explicit SquareWave(unsigned rate, std::int16_t amplitude = 4000) : rate_(rate), amplitude_(amplitude) {}

  // A tone over frames [begin, end); divisor 0 is silence. Tones come in order.
  void add(std::uint32_t divisor, std::int64_t begin, std::int64_t end);
  // Writes the next `count` frames (mono) from the current position on.
  void render(std::int16_t* out, size_t count);
  void clear();

  std::int64_t position() const { return position_; }
  // The frame where the last tone given ends (the position after a clear).
  std::int64_t end() const;
  unsigned rate() const { return rate_; }

 private:
  struct Span {
    std::uint32_t divisor;
    std::int64_t begin;
    std::int64_t end;
  };
  unsigned rate_;
  std::int16_t amplitude_;
  std::int64_t position_ = 0;
  std::int64_t last_end_ = 0;
  std::deque<Span> spans_;
};

}  // namespace con
