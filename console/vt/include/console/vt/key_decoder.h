#pragma once
// Turns the bytes a terminal sends into keys. Pure: bytes come in with their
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
  // A lone ESC is the Escape key once this long has passed with nothing after it.
  static constexpr Nanoseconds escape_timeout = std::chrono::milliseconds(50);
  // Bytes held undecoded at most; a full decoder is not fed (the rest waits
  // in the system's buffer).
  static constexpr size_t capacity = 4096;

  void feed(std::string_view bytes, Nanoseconds arrival);
  // The input has ended: whatever is pending is decided without waiting.
  void end_of_input() { ended_ = true; }

  // The next key decided at `now`, if any.
  std::optional<Key> next(Nanoseconds now);
  // When a pending, undecided sequence must be looked at again.
  std::optional<Nanoseconds> deadline() const;

  bool full() const { return bytes_.size() >= capacity; }
  bool empty() const { return bytes_.empty(); }

 private:
  struct Byte {
    std::uint8_t value;
    Nanoseconds arrival;
  };
  // Each returns the key and consumes its bytes, or nullopt with nothing
  // consumed when the sequence is not decided yet.
  std::optional<Key> escape_sequence(Nanoseconds now);
  std::optional<Key> utf8_character(Nanoseconds now);
  bool timed_out(size_t last_index, Nanoseconds now) const;
  Key drop(size_t count, Key key);

  std::deque<Byte> bytes_;
  // An LF right after a CR, arriving with it, is part of the same Enter.
  std::optional<Nanoseconds> cr_arrival_;
  bool ended_ = false;
  bool undecided_ = false;  // the front sequence waits for more bytes
};

}  // namespace con
