#pragma once
// Turns the bytes that come in into keys. Pure: bytes come in with their
// arrival time, and a key is given only once it is decided at "now", so the
// caller never blocks to complete an escape sequence; it polls again at
// `deadline()` instead.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "console/platform.h"
#include "console/ticks.h"

namespace con {

class KeyDecoder {
 public:
  // A terminal sends keys as escape sequences and UTF-8 characters; a pipe or
  // a file is plain bytes, each one a key (ESC the Escape key), so that
  // scripts type exactly what they write.
  enum class Source { terminal, plain_bytes };

  // A lone ESC is the Escape key once this long has passed with nothing after
  // it; an LF this soon after a CR is the same Enter (pasted CR LF).
  static constexpr Nanoseconds escape_timeout = std::chrono::milliseconds(50);

  explicit KeyDecoder(Source source = Source::terminal) : source_(source) {}

  void feed(std::string_view bytes, Nanoseconds arrival);
  // The input has ended: whatever is pending is decided without waiting.
  void end_of_input() { ended_ = true; }

  // The next key decided at `now`, if any.
  std::optional<Key> next(Nanoseconds now);
  // When a pending, undecided sequence must be looked at again.
  std::optional<Nanoseconds> deadline() const;

  bool empty() const { return bytes_.empty(); }
  // The last key was the Enter of a CR and nothing has come after it: from
  // plain bytes, an LF that comes next, however late, belongs to that Enter.
  bool line_end_open() const { return source_ == Source::plain_bytes && bytes_.empty() && cr_arrival_.has_value(); }

 private:
  struct Byte {
    std::uint8_t value;
    Nanoseconds arrival;
  };
  std::optional<Key> plain_byte();
  std::optional<Key> terminal_bytes(Nanoseconds now);
  // Each returns the key and consumes its bytes, or nullopt with nothing
  // consumed when the sequence is not decided yet.
  std::optional<Key> escape_sequence(Nanoseconds now);
  std::optional<Key> control_sequence(Nanoseconds now);
  std::optional<Key> utf8_character(Nanoseconds now);
  bool timed_out(size_t last_index, Nanoseconds now) const;
  bool continues_line_end() const;
  Key drop(size_t count, Key key);

  Source source_;
  std::deque<Byte> bytes_;
  // When the last key was a CR's Enter: an LF right after it is part of it.
  std::optional<Nanoseconds> cr_arrival_;
  bool ended_ = false;
  bool undecided_ = false;  // the front sequence waits for more bytes
};

}  // namespace con
