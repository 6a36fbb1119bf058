// Any music string: it parses to notes or to error 5, and the state it leaves
// stays inside the ranges the player relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view music(reinterpret_cast<const char*>(data), size);
  const con::MusicParse parse = con::parse_music(music, con::MusicState{});
  const con::MusicState& s = parse.state;
  if (parse.error != 0 && parse.error != 5) std::abort();
  if (s.octave < 0 || s.octave > 6 || s.length < 1 || s.length > 64 || s.tempo < 32 || s.tempo > 255) std::abort();
  for (const con::Note& note : parse.notes) {
    if (note.tone.count() < 0 || note.gap.count() < 0) std::abort();
  }
  return 0;
}
