#pragma once
// Shared by the repair episode's tests: a console over the test platform whose
// hand-off echoes are carried out on its files, a time of day that makes the
// start-up draw a chosen offset, and a record of every screen the terminal was
// asked to show.

#include <cmath>
#include <string>
#include <vector>

#include "commrepair/commrepair.h"
#include "console/console.h"
#include "console/input.h"
#include "console/testing/test_platform.h"

namespace commrepair::testing {

// A time of day whose seed makes the one draw of the start-up give `offset`,
// found through the console's own generator so the test follows its rules.
inline con::Ticks time_of_day_for_offset(int offset) {
  for (int64_t t = int64_t{12} * 3600 * 18;; ++t) {
    con::RandomGenerator generator;
    generator.seed_from_ticks(con::Ticks(t));
    if (2 + static_cast<int>(std::floor(12 * generator.next_fraction())) == offset) return con::Ticks(t);
  }
}

inline std::string row_of(const con::ScreenModel& screen, int row) { return con::testing::trimmed_row(screen, row); }

inline int foreground_at(const con::ScreenModel& screen, int row, int column) {
  return con::Attribute::foreground(screen.at(row, column).attr);
}

struct Frame {
  con::Nanoseconds at;
  con::ScreenModel screen;
  con::Cursor cursor;
};

class RepairRun {
 public:
  RepairRun() {
    platform.keys().on_present = [this](const con::ScreenModel& model, con::Cursor cursor) {
      frames.push_back({platform.virtual_clock().now(), model, cursor});
    };
    // The hand-off writes TEMP.BAT, as the interpreter would.
    platform.commands().delegate = &interpreter;
  }

  void use_offset(int offset) { platform.virtual_clock().time_of_day_at_start = time_of_day_for_offset(offset); }

  // Each choice is typed as one line ended by Enter.
  void type_lines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) platform.keys().type(line + "\r");
  }

  // Runs the episode to its end (status 0) or until the scripted keys run out
  // while a line is wanted (status 1).
  int run() { return con::run_episode(console, run_commrepair); }

  const con::ScreenModel& screen() const { return console.screen(); }
  std::string row(int r) const { return row_of(screen(), r); }

  // The first frame whose screen satisfies `wanted`, or nullptr.
  template <typename Predicate>
  const Frame* first_frame(Predicate wanted) const {
    for (const Frame& f : frames) {
      if (wanted(f.screen)) return &f;
    }
    return nullptr;
  }

  con::testing::TestPlatform platform;
  con::testing::EchoingInterpreter interpreter{platform.files()};
  con::Console console{platform, con::DisplayMode::full_screen(25)};
  std::vector<Frame> frames;
};

}  // namespace commrepair::testing
