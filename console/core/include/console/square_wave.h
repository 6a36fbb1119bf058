#pragma once
// The speaker's sound as samples: tones laid out on a timeline of frames,
// rendered as a square wave of 1193180/divisor Hz. The phase is computed
// exactly from the frame number, so the pitch holds to the sample however long
// the tone lasts.

#include <cstddef>
#include <cstdint>
#include <deque>

namespace con {

class SquareWave {
 public:
  explicit SquareWave(unsigned rate, std::int16_t amplitude = 4000) : rate_(rate), amplitude_(amplitude) {}

  // A tone over frames [begin, end); divisor 0 is silence. Tones come in
  // order; a tone that begins before the last one's end is cut to start there.
  void add(std::uint32_t divisor, std::int64_t begin, std::int64_t end);
  // Writes the next `count` frames (mono) from the current position on.
  void render(std::int16_t* out, std::size_t count);
  // Drops every tone not yet rendered.
  void clear();

  std::int64_t position() const { return position_; }
  // The frame where the last tone given ends (the position after a clear).
  std::int64_t end() const { return last_end_; }
  unsigned rate() const { return rate_; }

 private:
  struct Span {
    std::uint32_t divisor;
    std::int64_t begin;
    std::int64_t end;
  };
  std::int16_t sample_at(const Span& span) const;

  unsigned rate_;
  std::int16_t amplitude_;
  std::int64_t position_ = 0;
  std::int64_t last_end_ = 0;
  std::deque<Span> spans_;
};

}  // namespace con
