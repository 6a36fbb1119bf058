#pragma once
// Keyboard line input, waits, random numbers and the shell: the pure rules
// behind read_line, read_number, wait_seconds and random_fraction, kept apart
// from the Console so they can be tested and fuzzed on their own.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/ticks.h"

namespace con {

inline constexpr size_t max_line_length = 255;
inline constexpr size_t max_command_length = 124;

// The first item of a typed line as read_line returns it: leading blanks,
// tabs and line feeds skipped; a double-quoted item up to the next quote (or
// the end); otherwise up to the first comma, trailing blanks kept.
std::string first_item(std::string_view line);

// The number at the start of a text by the rules of read_number: sign, digits,
// point, exponent E/e/D/d, or the ampersand radix forms (&H, &B, &O, &Q, &);
// 0 when the text does not start with a number. Leading blanks, tabs and line
// feeds are skipped. The result is rounded to single precision.
float parse_number(std::string_view text);

// wait_seconds: seconds x 18.20648193359375, rounded half to even.
Ticks ticks_for_seconds(float seconds);

// The generator: state x 134775813 + 1 mod 2^32; the fraction is the state
// shifted right by one over 2^31, exact.
class RandomGenerator {
 public:
  std::uint32_t state = 0xFFFFFFFFu;
  // Seed from a time of day in ticks: seconds as a single-precision number,
  // whose bit pattern becomes the state.
  void seed_from_ticks(Ticks since_midnight);
  double next_fraction();
};

}  // namespace con
