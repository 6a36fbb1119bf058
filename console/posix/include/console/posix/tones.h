#pragma once
// The speaker on Linux. The sound setting picks the output: square waves on
// the default ALSA device, the terminal's bell for each note, or silence with
// the timing kept. Instants given to the outputs are on monotonic_clock.h's
// clock, the one the real TickClock and the terminal run on.

#include <functional>
#include <memory>

#include "console/platform.h"
#include "console/settings.h"

namespace con {

// `ring_bell` is called from the output's own thread, once per note at the
// moment it starts; it should do no more than write the bell byte (one
// write(2), which needs no lock).
std::unique_ptr<ToneOutput> make_tone_output(SoundOutput output, std::function<void()> ring_bell);

// The ALSA library's name for dlopen: the one its package installs.
inline constexpr const char* alsa_library = "libasound.so.2";

// The ALSA output alone, on a named device ("default" normally). The library
// is loaded by the first note; the output falls back to silence with timing
// when the library cannot be loaded or the device cannot be opened.
std::unique_ptr<ToneOutput> make_alsa_tone_output(const char* device, const char* library = alsa_library);

}  // namespace con
