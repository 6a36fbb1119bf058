#pragma once
// The console's queue of notes waiting to sound (private to the Console). The
// play clock is kept as an origin on the monotonic clock and a count of play
// ticks from it, so every note's start and end are exact tick numbers.
#include <cstdint>
#include <deque>

#include "console/console.h"

struct con::Console::MusicQueue {
  bool running = false;              // the play clock has been started and not stopped
  Nanoseconds origin{0};             // the instant of play tick 0
  std::int64_t end = 0;              // play tick where the last queued note ends (gap included)
  std::int64_t tone_end = 0;         // play tick where the last queued note's tone part ends
  std::deque<std::int64_t> waiting;  // start ticks of queued notes not yet sounding
};
