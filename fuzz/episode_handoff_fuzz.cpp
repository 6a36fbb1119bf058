// Whole duels and repairs on the test platform, with any typed keys and any
// time of day (so any random seed): each ends with exactly one of its allowed
// hand-offs, or with the end of the input and none, and never with a fatal
// error.
//
// Input: one byte picks the episode (even: shootout, odd: commrepair), four
// bytes the time of day in ticks, and the rest are the keys typed (byte 255
// is the Left arrow, every other byte its own character code).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "commrepair/commrepair.h"
#include "console/console.h"
#include "console/testing/test_platform.h"
#include "shootout/shootout.h"

namespace {

struct Episode {
  std::function<void(con::Console&)> run;
  con::DisplayMode mode;
  std::set<std::string> hand_offs;
};

const Episode& episode_for(std::uint8_t choice) {
  static const Episode shootout{shootout::run_shootout,
                                con::DisplayMode::full_screen(24),
                                {"echo set ORUN=WINS > TEMP.BAT", "echo set ORUN=F1 > TEMP.BAT"}};
  static const Episode commrepair{commrepair::run_commrepair,
                                  con::DisplayMode::full_screen(25),
                                  {"echo set COMMUNICATOR=A > TEMP.BAT", "echo. > TEMP.BAT"}};
  return choice % 2 == 0 ? shootout : commrepair;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const Episode& episode = episode_for(data[0]);
  const std::uint32_t time_of_day = static_cast<std::uint32_t>(data[1]) | static_cast<std::uint32_t>(data[2]) << 8 |
                                    static_cast<std::uint32_t>(data[3]) << 16 |
                                    static_cast<std::uint32_t>(data[4]) << 24;

  con::testing::TestPlatform platform;  // the recorded commands write nothing
  const std::int64_t ticks_per_day = con::tick_index(std::chrono::hours(24));
  platform.virtual_clock().time_of_day_at_start = con::Ticks(time_of_day % ticks_per_day);
  for (size_t i = 5; i < size; ++i) {
    // Typed as a script types them: CR is Enter, BS Backspace, ESC Escape.
    if (data[i] == 255) {
      platform.keys().press(con::Key::left());
    } else {
      platform.keys().type(std::string_view(reinterpret_cast<const char*>(data + i), 1));
    }
  }
  con::Console console(platform, episode.mode);

  bool input_ended = false;
  try {
    episode.run(console);
    std::abort();  // an episode ends only by one of the ways out
  } catch (const con::ProgramEnded&) {
  } catch (const con::InputEnded&) {
    input_ended = true;
  } catch (const con::FatalError&) {
    std::abort();
  }
  const std::vector<std::string>& commands = platform.commands().commands;
  if (input_ended ? !commands.empty() : commands.size() != 1 || !episode.hand_offs.contains(commands[0])) {
    std::abort();
  }
  return 0;
}
