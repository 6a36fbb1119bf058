#include "console/input.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

namespace con {

namespace {

bool is_leading_space(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view skip_leading_space(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_leading_space(text[i])) ++i;
  return text.substr(i);
}

// ---- Radix numbers (&H, &B, &O, &Q, &) ---------------------------------------------

std::optional<int> digit_value(char c, int radix) {
  int v = -1;
  if (is_digit(c)) v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  if (v < 0 || v >= radix) return std::nullopt;
  return v;
}

// `text` starts after the ampersand. The value is a 16-bit whole number: the
// low 16 bits of the digits, read as signed (&HFFFF is -1), since a typed line
// is never an error.
float radix_number(std::string_view text) {
  int radix = 8;
  size_t i = 0;
  if (!text.empty()) {
    switch (text[0]) {
      case 'H':
      case 'h':
        radix = 16;
        i = 1;
        break;
      case 'B':
      case 'b':
        radix = 2;
        i = 1;
        break;
      case 'O':
      case 'o':
      case 'Q':
      case 'q':
        radix = 8;
        i = 1;
        break;
      default: break;
    }
  }
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const auto d = digit_value(text[i], radix);
    if (!d) break;
    value = (value * static_cast<std::uint32_t>(radix) + static_cast<std::uint32_t>(*d)) & 0xFFFFu;
  }
  return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
}

// ---- Decimal numbers ------------------------------------------------------------------

// The matched decimal prefix, rewritten for strtof: no "+", "e" for the
// exponent letter, and whether it holds any digit at all.
struct DecimalPrefix {
  bool negative = false;
  std::string mantissa;  // digits with an optional point
  std::string exponent;  // optional sign and digits, empty when none
  bool has_digits = false;
};

DecimalPrefix match_decimal(std::string_view text) {
  DecimalPrefix p;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) p.negative = text[i++] == '-';
  while (i < text.size() && is_digit(text[i])) p.mantissa += text[i++];
  if (i < text.size() && text[i] == '.') {
    p.mantissa += text[i++];
    while (i < text.size() && is_digit(text[i])) p.mantissa += text[i++];
  }
  p.has_digits = p.mantissa.find_first_of("0123456789") != std::string::npos;
  if (!p.has_digits) return p;
  if (i < text.size() && std::string_view("EeDd").find(text[i]) != std::string_view::npos) {
    size_t j = i + 1;
    std::string sign;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) sign = text[j++];
    std::string digits;
    while (j < text.size() && is_digit(text[j])) digits += text[j++];
    if (!digits.empty()) p.exponent = sign + digits;
  }
  return p;
}

float decimal_number(std::string_view text) {
  const DecimalPrefix p = match_decimal(text);
  if (!p.has_digits) return 0.0f;
  std::string number = p.exponent.empty() ? p.mantissa : p.mantissa + "e" + p.exponent;
  // strtof reads the decimal point of the locale in force, so the point is written as that.
  const char point = *std::localeconv()->decimal_point;
  std::replace(number.begin(), number.end(), '.', point);
  float value = std::strtof(number.c_str(), nullptr);
  // A typed number is never an error: too large keeps the largest real (too
  // small is already 0).
  if (std::isinf(value)) value = std::numeric_limits<float>::max();
  return p.negative ? -value : value;
}

}  // namespace

// ---- Line items --------------------------------------------------------------------------

std::string first_item(std::string_view line) {
  const std::string_view rest = skip_leading_space(line);
  if (!rest.empty() && rest[0] == '"') {
    const std::string_view quoted = rest.substr(1);
    return std::string(quoted.substr(0, quoted.find('"')));
  }
  return std::string(rest.substr(0, rest.find(',')));
}

float parse_number(std::string_view text) {
  const std::string_view rest = skip_leading_space(text);
  if (!rest.empty() && rest[0] == '&') return radix_number(rest.substr(1));
  return decimal_number(rest);
}

// ---- Ticks --------------------------------------------------------------------------------

Ticks ticks_for_seconds(float seconds) {
  // Exact in double: a float times 1193180/65536 needs at most 45 bits.
  const double ticks = static_cast<double>(seconds) * 18.20648193359375;
  double whole = std::floor(ticks);
  const double rest = ticks - whole;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return Ticks(static_cast<int64_t>(whole));
}

// ---- Random numbers --------------------------------------------------------------------------

void RandomGenerator::seed_from_ticks(Ticks since_midnight) {
  // One correctly rounded division: the tick ratio's odd denominator keeps the
  // double quotient away from float midpoints, so the float rounding is exact.
  const double seconds = static_cast<double>(since_midnight.count()) * 16384.0 / 298295.0;
  const float single = static_cast<float>(seconds);
  static_assert(sizeof state == sizeof single);
  std::memcpy(&state, &single, sizeof state);
}

double RandomGenerator::next_fraction() {
  state = state * 134775813u + 1u;
  return static_cast<double>(state >> 1) / 2147483648.0;
}

}  // namespace con
