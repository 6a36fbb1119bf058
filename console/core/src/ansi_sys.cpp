#include "console/ansi_sys.h"

#include <algorithm>

namespace con {

namespace {

constexpr std::uint8_t escape = 0x1b;
constexpr size_t most_parameters = 16;
constexpr int largest_parameter = 9999;

// ANSI colour numbers run black, red, green, yellow, blue, magenta, cyan,
// white; the PC's have blue and red (bits 0 and 2) the other way round.
int pc_colour(int ansi) { return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2); }

bool is_final_byte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7e; }

}  // namespace

// ---- Bytes in ----

DosOutputEffects AnsiSys::write(std::string_view bytes, TextScreen screen, const std::function<void()>& bell) {
  DosOutputEffects effects;
  for (char c : bytes) take_byte(static_cast<std::uint8_t>(c), screen, effects, bell);
  return effects;
}

void AnsiSys::take_byte(std::uint8_t byte, TextScreen& screen, DosOutputEffects& effects,
                        const std::function<void()>& bell) {
  switch (state_) {
    case State::text:
      if (byte == escape) {
        state_ = State::escape;
        return;
      }
      write_teletype(screen, byte);
      if (byte == bell_byte && bell) bell();
      return;
    case State::escape:
      if (byte == '[') {
        start_sequence();
        return;
      }
      // Not a sequence: the ESC shows as its glyph, and the byte is text.
      state_ = State::text;
      write_teletype(screen, escape);
      take_byte(byte, screen, effects, bell);
      return;
    case State::parameters:
    case State::quoted: take_parameter_byte(byte, screen, effects, bell); return;
  }
}

void AnsiSys::start_sequence() {
  state_ = State::parameters;
  parameters_.clear();
  digits_seen_ = false;
  private_marker_ = false;
  length_ = 2;
}

void AnsiSys::take_parameter_byte(std::uint8_t byte, TextScreen& screen, DosOutputEffects& effects,
                                  const std::function<void()>& bell) {
  if (++length_ > longest_sequence) {
    state_ = State::text;  // dropped whole: nothing of it is shown or done
    return;
  }
  if (state_ == State::quoted) {
    // A key reassignment's string: swallowed up to its closing quote.
    if (byte == '"') state_ = State::parameters;
    return;
  }
  if (byte >= '0' && byte <= '9') {
    if (!digits_seen_) parameters_.push_back(0);
    digits_seen_ = true;
    if (parameters_.size() <= most_parameters) {
      int& value = parameters_.back();
      value = std::min(largest_parameter, value * 10 + (byte - '0'));
    }
    return;
  }
  if (byte == ';') {
    if (!digits_seen_) parameters_.push_back(-1);  // missing
    digits_seen_ = false;
    return;
  }
  if (byte == '"') {
    state_ = State::quoted;
    return;
  }
  if ((byte == '=' || byte == '?') && length_ == 3) {
    private_marker_ = true;
    return;
  }
  if (is_final_byte(byte)) {
    state_ = State::text;
    if (!private_marker_) carry_out(static_cast<char>(byte), screen, effects);
    return;
  }
  if (byte >= 0x20 && byte < 0x40) return;  // other parameter and intermediate bytes
  // A control byte breaks the sequence off and is written as usual.
  state_ = State::text;
  take_byte(byte, screen, effects, bell);
}

int AnsiSys::parameter(size_t index, int missing) const {
  if (index >= parameters_.size() || parameters_[index] < 0) return missing;
  return parameters_[index];
}

int AnsiSys::count_parameter() const { return std::max(1, parameter(0, 1)); }

// ---- Sequences carried out ----

void AnsiSys::carry_out(char final_byte, TextScreen& screen, DosOutputEffects& effects) {
  Cursor& cursor = screen.cursor;
  // A pending wrap stands past column 80; every move starts from column 80.
  if (cursor.wrap_pending()) cursor.column = screen_columns;
  auto clamp_row = [](int row) { return std::clamp(row, 1, screen_rows); };
  auto clamp_column = [](int column) { return std::clamp(column, 1, screen_columns); };
  switch (final_byte) {
    case 'H':
    case 'f':
      cursor = Cursor{clamp_row(std::max(1, parameter(0, 1))), clamp_column(std::max(1, parameter(1, 1)))};
      return;
    case 'A': cursor.row = clamp_row(cursor.row - count_parameter()); return;
    case 'B': cursor.row = clamp_row(cursor.row + count_parameter()); return;
    case 'C': cursor.column = clamp_column(cursor.column + count_parameter()); return;
    case 'D': cursor.column = clamp_column(cursor.column - count_parameter()); return;
    case 's': saved_ = cursor; return;
    case 'u': cursor = saved_; return;
    case 'J':
      if (parameter(0, 0) != 2) return;
      screen.model.fill(Cell{' ', screen.attribute});
      cursor = Cursor{1, 1};
      effects.screen_erased = true;
      return;
    case 'K':
      if (parameter(0, 0) != 0) return;
      for (int c = cursor.column; c <= screen_columns; ++c)
        screen.model.at(cursor.row, c) = Cell{' ', screen.attribute};
      return;
    case 'm': set_graphics(screen, effects); return;
    default: return;  // 6n, p and the rest: ignored
  }
}

void AnsiSys::follow_attribute(std::uint8_t attribute) {
  graphics_ = Graphics{};
  graphics_.foreground = Attribute::foreground(attribute) & 7;
  graphics_.bright = Attribute::foreground(attribute) > 7;
  graphics_.background = Attribute::background(attribute);
  graphics_.blink = Attribute::blinking(attribute);
}

void AnsiSys::set_graphics(TextScreen& screen, DosOutputEffects& effects) {
  if (parameters_.empty()) parameters_.push_back(0);
  Graphics& g = graphics_;
  for (size_t i = 0; i < std::min(parameters_.size(), most_parameters); ++i) {
    const int p = std::max(0, parameters_[i]);
    if (p == 0) {
      g = Graphics{};
      continue;
    }
    if (p == 1) g.bright = true;
    else if (p == 5) g.blink = true;
    else if (p == 7) g.reverse = true;
    else if (p == 8) g.concealed = true;
    else if (p >= 30 && p <= 37) g.foreground = pc_colour(p - 30);
    else if (p >= 40 && p <= 47) g.background = pc_colour(p - 40);
    else continue;  // not ANSI.SYS's
    effects.colour_set = true;
  }
  int foreground = g.reverse ? g.background : g.foreground;
  const int background = g.reverse ? g.foreground : g.background;
  if (g.bright) foreground |= 8;
  if (g.concealed) foreground = background;
  screen.attribute = Attribute::make(foreground, background, g.blink);
}

}  // namespace con
