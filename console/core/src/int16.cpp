#include "console/int16.h"

#include <cmath>
#include <limits>

#include "console/fatal.h"

namespace con {
namespace {

int16 checked(int64_t value, Place place) {
  if (value < std::numeric_limits<int16>::min() || value > std::numeric_limits<int16>::max()) {
    throw FatalError{error::overflow, place};
  }
  return static_cast<int16>(value);
}

}  // namespace

int16 add(int32_t a, int32_t b, Place place) { return checked(int64_t{a} + b, place); }
int16 sub(int32_t a, int32_t b, Place place) { return checked(int64_t{a} - b, place); }
int16 mul(int32_t a, int32_t b, Place place) { return checked(int64_t{a} * b, place); }
int16 neg(int32_t a, Place place) { return checked(-int64_t{a}, place); }

int16 div(int32_t a, int32_t b, Place place) {
  if (b == 0) throw FatalError{error::division_by_zero, place};
  return checked(int64_t{a} / b, place);
}

int16 to_int16(double value, Place place) {
  if (!std::isfinite(value)) throw FatalError{error::overflow, place};
  // nearbyint rounds half to even in the default rounding mode.
  const double rounded = std::nearbyint(value);
  if (rounded < -32768.0 || rounded > 32767.0) throw FatalError{error::overflow, place};
  return static_cast<int16>(rounded);
}

}  // namespace con
