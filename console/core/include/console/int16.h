#pragma once
// The programs' whole numbers: 16-bit signed, every operation checked. Leaving
// -32768..32767 throws fatal error 6 at the caller's place.

#include <cstdint>

#include "console/place.h"

namespace con {

using int16 = std::int16_t;

int16 add(int32_t a, int32_t b, Place place = Place::here());
int16 sub(int32_t a, int32_t b, Place place = Place::here());
int16 mul(int32_t a, int32_t b, Place place = Place::here());
// Quotient rounded toward zero; a zero divisor is error 11.
int16 div(int32_t a, int32_t b, Place place = Place::here());
int16 neg(int32_t a, Place place = Place::here());
// A real stored into a whole-number variable: to nearest, an exact half to the
// even neighbour; outside the range (or not a number) is error 6.
int16 to_int16(double value, Place place = Place::here());

}  // namespace con
