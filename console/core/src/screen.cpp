#include "console/screen.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace con {

// ---- Screen model ----------------------------------------------------------------

void ScreenModel::fill(Cell cell) {
  for (auto& row : cells_) row.fill(cell);
}

void ScreenModel::scroll_up(int last_row, std::uint8_t attr) {
  const auto last = static_cast<size_t>(last_row);
  for (size_t r = 1; r < last; ++r) cells_[r - 1] = cells_[r];
  cells_[last - 1].fill(Cell{' ', attr});
  ++scroll_count_;
}

std::string ScreenModel::row_text(int row) const {
  std::string text;
  text.reserve(screen_columns);
  for (int column = 1; column <= screen_columns; ++column) text += static_cast<char>(at(row, column).ch);
  return text;
}

// ---- Number text -----------------------------------------------------------------

namespace {

constexpr int significant_digits = 7;
constexpr double plain_whole_limit = 1e7;  // whole numbers below this print digit by digit

// The value's magnitude rounded to 7 significant digits: the digit string with
// trailing zeros dropped, and the decimal exponent of its first digit.
struct Rounded {
  std::string digits;
  int exponent = 0;
};

Rounded round_to_significant(double magnitude) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", significant_digits - 1, magnitude);
  // buffer is "d.dddddde[+-]x..."
  Rounded r;
  const char* p = buffer;
  for (; *p != 'e'; ++p) {
    if (*p != '.') r.digits += *p;
  }
  r.exponent = std::atoi(p + 1);
  while (r.digits.size() > 1 && r.digits.back() == '0') r.digits.pop_back();
  return r;
}

std::string whole_digits(double magnitude) { return std::to_string(static_cast<long long>(magnitude)); }

// Point form: no 0 before the point when the value is below 1.
std::string point_form(const Rounded& r) {
  const int before_point = r.exponent + 1;
  // Built by appending: g++ 12 at -O3 misreads `"." + std::string` as an overlapping copy.
  std::string text;
  if (before_point > 0) {
    text.append(r.digits, 0, static_cast<size_t>(before_point));
    text += '.';
    text.append(r.digits, static_cast<size_t>(before_point));
    return text;
  }
  text += '.';
  text.append(static_cast<size_t>(-before_point), '0');
  text += r.digits;
  return text;
}

std::string exponent_form(const Rounded& r) {
  std::string text = r.digits.substr(0, 1);
  if (r.digits.size() > 1) {
    text += '.';
    text.append(r.digits, 1);
  }
  text += r.exponent < 0 ? "E-" : "E+";
  text += std::to_string(std::abs(r.exponent));
  return text;
}

std::string magnitude_text(double magnitude) {
  if (magnitude < plain_whole_limit && magnitude == std::floor(magnitude)) return whole_digits(magnitude);
  const Rounded r = round_to_significant(magnitude);
  const int digit_count = static_cast<int>(r.digits.size());
  const int before_point = r.exponent + 1;
  const bool whole = before_point >= digit_count;
  if (whole && before_point <= significant_digits) {
    return r.digits + std::string(static_cast<size_t>(before_point - digit_count), '0');
  }
  const int after_point = digit_count - before_point;
  if (!whole && after_point <= significant_digits) return point_form(r);
  return exponent_form(r);
}

}  // namespace

std::string number_text(double value) {
  if (!std::isfinite(value)) return {};
  // A negated zero is not negative here: it shows as " 0 ".
  const std::string sign = value < 0 ? "-" : " ";
  return sign + magnitude_text(std::fabs(value)) + " ";
}

}  // namespace con
