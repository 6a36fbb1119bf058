#pragma once
// What the duel's tests share: a console over the test platform, a duel state
// to run steps on, the screen read back as text and colours, the pauses the
// program made, and states of the random generator chosen so that the next
// draws come out as a test needs them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/input.h"
#include "console/testing/test_platform.h"
#include "shootout/duel.h"

namespace shootout::testing {

// ---- Random states ---------------------------------------------------------------

inline constexpr std::uint32_t lcg_multiplier = 134775813u;

// The multiplier's inverse mod 2^32 (it is odd), by Newton's iteration.
constexpr std::uint32_t inverse_multiplier() {
  std::uint32_t x = lcg_multiplier;
  for (int i = 0; i < 5; ++i) x *= 2u - lcg_multiplier * x;
  return x;
}
static_assert(inverse_multiplier() * lcg_multiplier == 1u);

// The state before the one that yields `next_state`.
constexpr std::uint32_t state_before(std::uint32_t next_state) { return (next_state - 1u) * inverse_multiplier(); }

// A state whose next draw of k x random_fraction, rounded down, is `value`.
inline std::uint32_t state_drawing(int k, int value) {
  const double fraction = (value + 0.5) / k;
  const auto next = static_cast<std::uint32_t>(fraction * 2147483648.0) << 1;
  const std::uint32_t state = state_before(next);
  con::RandomGenerator check{state};
  EXPECT_EQ(static_cast<int>(std::floor(k * check.next_fraction())), value);
  return state;
}

// The three shot rolls the next three draws give, by the rule: quick 0..100,
// second 0..91, sniper from quick up to 100.
struct Rolls {
  int quick, second, sniper;
};
inline Rolls rolls_from(std::uint32_t state) {
  con::RandomGenerator g{state};
  Rolls r{};
  r.quick = static_cast<int>(std::floor(101 * g.next_fraction()));
  r.second = static_cast<int>(std::floor(92 * g.next_fraction()));
  r.sniper = r.quick + static_cast<int>(std::floor((101 - r.quick) * g.next_fraction()));
  return r;
}

// A state from which the next draws give the shot rolls that `wanted`
// accepts; when `opponent_action_roll` is given (1..6), a draw of that
// decision comes first. The states tried are a fixed sequence, so every run
// is the same.
inline std::uint32_t state_for_rolls(const std::function<bool(const Rolls&)>& wanted, int opponent_action_roll = 0) {
  for (std::uint32_t i = 1;; ++i) {
    const std::uint32_t start = i * 2654435761u;
    con::RandomGenerator g{start};
    if (opponent_action_roll != 0 && 1 + static_cast<int>(std::floor(6 * g.next_fraction())) != opponent_action_roll) {
      continue;
    }
    if (wanted(rolls_from(g.state))) return start;
  }
}

// The state after `n` draws from `state`.
inline std::uint32_t advanced(std::uint32_t state, int n) {
  con::RandomGenerator g{state};
  for (int i = 0; i < n; ++i) g.next_fraction();
  return g.state;
}

// ---- Fixture ------------------------------------------------------------------------

class DuelFixture : public ::testing::Test {
 protected:
  // A wait the program made: its length in ticks and the screen it showed.
  struct Pause {
    std::int64_t ticks;
    con::ScreenModel screen;
  };

  DuelFixture() {
    platform.virtual_clock().on_sleep = [this] {
      const auto& sleep = platform.virtual_clock().sleeps.back();
      pauses.push_back({con::tick_index(sleep.second) - con::tick_index(sleep.first), console.screen()});
    };
  }

  // Hand-off commands then write TEMP.BAT, as the interpreter would.
  void carry_out_echoes() { platform.commands().delegate = &interpreter; }

  // Runs one step of the duel.
  Step step(Step s) { return run_step(console, duel, s); }
  void type_line(const std::string& text) { platform.keys().type(text + "\r"); }

  // The start of one case of a table: a blank screen, no pauses recorded yet
  // and the duel's start values, which the case then changes.
  void start_case() {
    console.clear_screen();
    pauses.clear();
    duel = Duel{};
  }

  static std::string text_at(const con::ScreenModel& screen, int row, int column, size_t length) {
    return screen.row_text(row).substr(static_cast<size_t>(column - 1), length);
  }
  std::string text_at(int row, int column, size_t length) const {
    return text_at(console.screen(), row, column, length);
  }
  static int foreground_at(const con::ScreenModel& screen, int row, int column) {
    return con::Attribute::foreground(screen.at(row, column).attr);
  }
  int foreground_at(int row, int column) const { return foreground_at(console.screen(), row, column); }
  static bool blinking_at(const con::ScreenModel& screen, int row, int column) {
    return con::Attribute::blinking(screen.at(row, column).attr);
  }
  // Every cell of a text: the text itself and one foreground colour.
  static void expect_text(const con::ScreenModel& screen, int row, int column, const std::string& text,
                          int foreground) {
    EXPECT_EQ(text_at(screen, row, column, text.size()), text) << "row " << row << ", column " << column;
    for (size_t i = 0; i < text.size(); ++i) {
      EXPECT_EQ(foreground_at(screen, row, column + static_cast<int>(i)), foreground)
          << "colour at row " << row << ", column " << column + static_cast<int>(i);
    }
  }
  void expect_text(int row, int column, const std::string& text, int foreground) const {
    expect_text(console.screen(), row, column, text, foreground);
  }
  static bool row_blank(const con::ScreenModel& screen, int row) {
    return screen.row_text(row) == std::string(80, ' ');
  }
  static bool screen_blank(const con::ScreenModel& screen) {
    for (int row = 1; row <= 25; ++row) {
      if (!row_blank(screen, row)) return false;
    }
    return true;
  }
  std::vector<std::int64_t> pause_ticks() const {
    std::vector<std::int64_t> ticks;
    for (const Pause& p : pauses) ticks.push_back(p.ticks);
    return ticks;
  }
  const std::vector<std::string>& commands() { return platform.commands().commands; }

  con::testing::TestPlatform platform;
  con::Console console{platform, con::DisplayMode::full_screen(24)};
  con::testing::EchoingInterpreter interpreter{platform.files()};
  Duel duel;
  std::vector<Pause> pauses;
};

}  // namespace shootout::testing
