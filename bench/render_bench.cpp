// Bytes the renderer sends for a scripted duel on the test platform: the
// first full screen, the redraw after a crouch and the redraw after a
// refusal's pause, and what presenting the last frame again costs. Figures
// are printed, never asserted.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/xterm_style.h"
#include "console/console.h"
#include "console/testing/test_platform.h"
#include "console/vt/renderer.h"
#include "shootout/shootout.h"

namespace {

struct Frame {
  size_t keys_left;
  size_t bytes;
};

}  // namespace

int main() {
  con::testing::TestPlatform platform;
  const auto mode = con::DisplayMode::full_screen(24);
  // What an xterm-256color terminal in a UTF-8 locale gets: 16 colours, UTF-8 glyphs.
  con::Renderer renderer(mode, bench::xterm_256color_style());
  renderer.set_terminal_size(24, 80);
  std::vector<Frame> frames;
  auto& keys = platform.keys();
  keys.on_present = [&](const con::ScreenModel& model, con::Cursor cursor) {
    std::string out;
    renderer.render(model, cursor, out);
    frames.push_back(Frame{keys.keys_left(), out.size()});
  };
  const std::string crouch = "c\r", refused = "x\r", end = "47\r";
  keys.type(crouch + refused + end);

  con::Console console(platform, mode);
  const int status = con::run_episode(console, shootout::run_shootout);

  // Frames are grouped by how many keys were still unread when they were shown.
  const size_t all = crouch.size() + refused.size() + end.size();
  auto bytes_with_keys_left = [&](size_t left, bool last_only) {
    size_t sum = 0;
    for (const Frame& f : frames) {
      if (f.keys_left != left) continue;
      sum = last_only ? f.bytes : sum + f.bytes;
    }
    return sum;
  };
  const size_t first = bytes_with_keys_left(all, false);
  const size_t after_crouch = bytes_with_keys_left(all - crouch.size(), false);
  const size_t after_pause = bytes_with_keys_left(all - crouch.size() - refused.size(), true);
  std::printf("duel ended with status %d after %zu frames\n", status, frames.size());
  std::printf("first full screen:         %6zu bytes\n", first);
  std::printf("redraw after a crouch:     %6zu bytes (%.1f%% of the first)\n", after_crouch,
              first ? 100.0 * static_cast<double>(after_crouch) / static_cast<double>(first) : 0.0);
  std::printf("redraw after the pause:    %6zu bytes (%.1f%% of the first)\n", after_pause,
              first ? 100.0 * static_cast<double>(after_pause) / static_cast<double>(first) : 0.0);

  // The last frame presented again, unchanged, as the console does before
  // each wait and read: what it costs is all overhead.
  std::string out;
  const con::ScreenModel last = console.screen();
  const con::Cursor cursor = console.cursor();
  renderer.render(last, cursor, out);
  constexpr int repeats = 20000;
  size_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) {
    out.clear();
    renderer.render(last, cursor, out);
    bytes += out.size();
  }
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  std::printf("an unchanged frame again:  %6zu bytes, %.0f ns each\n", bytes / repeats, took.count() / repeats);
  return 0;
}
