#include "console/square_wave.h"

#include <algorithm>

#include "console/ticks.h"

namespace con {

void SquareWave::add(std::uint32_t divisor, std::int64_t begin, std::int64_t end) {
  begin = std::max(begin, last_end_);
  if (end > begin) {
    spans_.push_back(Span{divisor, begin, end});
    last_end_ = end;
  }
}

void SquareWave::render(std::int16_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, ++position_) {
    while (!spans_.empty() && spans_.front().end <= position_) spans_.pop_front();
    const bool sounding = !spans_.empty() && spans_.front().begin <= position_ && spans_.front().divisor != 0;
    out[i] = sounding ? sample_at(spans_.front()) : std::int16_t{0};
  }
}

// Phase in cycles is (frame - begin) x (1193180 / divisor) / rate; its
// fraction, kept as an exact ratio, says which half of the wave we are in.
std::int16_t SquareWave::sample_at(const Span& span) const {
  const std::int64_t period = static_cast<std::int64_t>(span.divisor) * rate_;
  const std::int64_t phase = ((position_ - span.begin) * timer_input_hz) % period;
  return (2 * phase < period) ? amplitude_ : static_cast<std::int16_t>(-amplitude_);
}

void SquareWave::clear() {
  spans_.clear();
  last_end_ = position_;
}

}  // namespace con
