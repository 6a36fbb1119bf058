// Any bytes at any times: the decoder must never crash, never hold more than
// its capacity, and decide every pending byte once the input has ended.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/vt/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  con::KeyDecoder decoder;
  con::Nanoseconds now{0};
  // Each chunk: one byte of delay (in ms), one byte of length, then the bytes.
  size_t i = 0;
  while (i + 2 <= size) {
    now += std::chrono::milliseconds(data[i]);
    const size_t length = std::min<size_t>(data[i + 1], size - i - 2);
    i += 2;
    if (!decoder.full()) decoder.feed(std::string_view(reinterpret_cast<const char*>(data + i), length), now);
    i += length;
    while (decoder.next(now)) {
    }
  }
  decoder.end_of_input();
  while (decoder.next(now)) {
  }
  if (!decoder.empty()) std::abort();
  return 0;
}
