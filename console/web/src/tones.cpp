// Tones through the page's Web Audio: each note's samples come from the same
// square wave as the ALSA output's, at its own start on the page's clock.
#include <chrono>

#include "bridge.h"
#include "parts.h"

namespace con::web {

void WebTones::play(Tone tone, Nanoseconds start) {
  // A sped-up clock would play every note too fast; a rest sounds nothing.
  if (time_.speed() != 1.0 || tone.divisor == 0) return;
  const auto length = std::chrono::duration_cast<Nanoseconds>(tone.duration).count();
  const std::int64_t frames = length * rate / 1'000'000'000;
  if (frames <= 0) return;
  SquareWave wave(rate);
  wave.add(tone.divisor, 0, frames);
  samples_.resize(static_cast<size_t>(frames));
  wave.render(samples_.data(), samples_.size());
  web_play_samples(samples_.data(), samples_.size(), rate, static_cast<double>((start - time_.now()).count()) / 1e6);
}

void WebTones::silence() { web_silence(); }

}  // namespace con::web
