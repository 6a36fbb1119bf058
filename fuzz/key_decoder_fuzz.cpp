// Any bytes at any times, from a terminal or as plain bytes: the decoder must
// never crash, never give a key it has no bytes for, and decide every pending
// byte once the input has ended.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/vt/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto source = data[0] & 1 ? con::KeyDecoder::Source::plain_bytes : con::KeyDecoder::Source::terminal;
  con::KeyDecoder decoder(source);
  con::Nanoseconds now{0};
  size_t fed = 0, keys = 0;
  const auto drain = [&] {
    while (decoder.next(now)) {
      if (++keys > fed) std::abort();
    }
  };
  // Each chunk: one byte of delay (in ms), one byte of length, then the bytes.
  size_t i = 1;
  while (i + 2 <= size) {
    now += std::chrono::milliseconds(data[i]);
    const size_t length = std::min<size_t>(data[i + 1], size - i - 2);
    i += 2;
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data + i), length), now);
    fed += length;
    i += length;
    drain();
    // Plain bytes are decided as they come; a terminal's only wait for a
    // sequence, and never past the escape timeout.
    if (source == con::KeyDecoder::Source::plain_bytes && !decoder.empty()) std::abort();
    if (const auto deadline = decoder.deadline(); deadline && *deadline > now + con::KeyDecoder::escape_timeout)
      std::abort();
  }
  decoder.end_of_input();
  drain();
  if (!decoder.empty()) std::abort();
  return 0;
}
