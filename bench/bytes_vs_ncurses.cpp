// Bytes our renderer sends to an xterm-256color terminal for a fixed sequence
// of screens: the duel's first screen and its redraws after a step, a refusal
// and a shot; the repair's first screens, a board opened, a chip changed, the
// progress dots, the menu again and the power-up. The programs run on the
// test platform; every presented frame goes through the real renderer. The frames are also written to a file
// so the ncurses replay can draw the very same screens.
//
//   bytes_vs_ncurses FRAMES_FILE 16|256
// prints one line per (program, phase): "ours PROGRAM PHASE BYTES", and
// "floor PROGRAM PHASE BYTES" for the floor of the same frames.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/byte_floor.h"
#include "bench/frames.h"
#include "bench/screen_check.h"
#include "bench/xterm_style.h"
#include "commrepair/commrepair.h"
#include "console/console.h"
#include "console/testing/test_platform.h"
#include "console/vt/renderer.h"
#include "shootout/shootout.h"

namespace {

// ---- One scripted run ----

struct Script {
  std::string program;
  int rows;                         // rows the program draws on
  std::vector<std::string> lines;   // typed lines, Enter added
  std::vector<std::string> phases;  // phase of the frames before each line is ended, and one after the last
  void (*episode)(con::Console&);
  con::Ticks time_of_day;
};

bool dots_shown(const con::ScreenModel& model) { return model.at(25, 1).ch == '.'; }

// Runs the script on the test platform; returns its frames, labelled by the
// number of lines already ended (progress dots labelled apart).
std::vector<bench::Frame> run_script(const Script& script) {
  con::testing::TestPlatform platform;
  platform.virtual_clock().time_of_day_at_start = script.time_of_day;
  auto& keys = platform.keys();
  // Keys are read in order, so a frame's phase follows from how many keys
  // were still unread when it was presented.
  std::vector<size_t> keys_left_after_line;
  size_t left = 0;
  for (const std::string& line : script.lines) left += line.size() + 1;
  for (const std::string& line : script.lines) {
    keys.type(line + "\r");
    left -= line.size() + 1;
    keys_left_after_line.push_back(left);
  }
  std::vector<bench::Frame> frames;
  keys.on_present = [&](const con::ScreenModel& model, con::Cursor cursor) {
    size_t ended = 0;
    while (ended < keys_left_after_line.size() && keys.keys_left() <= keys_left_after_line[ended]) ++ended;
    bench::Frame f;
    f.program = script.program;
    f.phase = dots_shown(model) ? "progress_dots" : script.phases[ended];
    f.rows = script.rows;
    f.cursor = cursor;
    f.model = model;
    frames.push_back(f);
  };
  con::Console console(platform, con::DisplayMode::full_screen(script.rows));
  con::run_episode(console, script.episode);
  return frames;
}

// A time of day whose first turn gets at least `points` action points, so
// the script's step still leaves enough for a quick shot.
con::Ticks time_of_day_with_points(int points) {
  for (con::Ticks t{400000};; t += con::Ticks(1)) {
    con::RandomGenerator g;
    g.seed_from_ticks(t);
    if (8 + static_cast<int>(std::floor(10 * g.next_fraction())) >= points) return t;
  }
}

bool any_frame_shows(const std::vector<bench::Frame>& frames, const std::string& text) {
  for (const bench::Frame& f : frames)
    for (int r = 1; r <= f.rows; ++r)
      if (f.model.row_text(r).find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  con::ColourDepth depth{};
  if (argc != 3 || !bench::colour_depth_from(argv[2], depth)) {
    std::fprintf(stderr, "usage: %s FRAMES_FILE 16|256\n", argv[0]);
    return 2;
  }
  const con::RenderStyle style = bench::xterm_256color_style(depth);
  // Step right (3 points), an unknown option, a quick shot (7 points).
  const Script duel{"shootout",
                    24,
                    {"r", "x", "q"},
                    {"first_screen", "after_step", "after_refusal", "after_shot"},
                    shootout::run_shootout,
                    time_of_day_with_points(10)};
  // Open the tachyon board, fit its small chip, back to the menu; the
  // subspace board and back; power it up (the test clears the dots on row
  // 25 from inside the window's scroll region).
  const Script repair{
      "commrepair",
      25,
      {"1", "1", "0", "3", "0", "4"},
      {"first_screens", "board_opened", "chip_changed", "menu_again", "subspace_opened", "subspace_closed", "power_up"},
      commrepair::run_commrepair,
      con::Ticks(400000)};

  std::vector<bench::Frame> frames;
  for (const Script* s : {&duel, &repair}) {
    std::vector<bench::Frame> run = run_script(*s);
    frames.insert(frames.end(), run.begin(), run.end());
  }
  if (!any_frame_shows(frames, "PELM FIRING A QUICK SHOT") || !any_frame_shows(frames, "SMALL TACHYON CHIP") ||
      !any_frame_shows(frames, "You power it up...")) {
    std::fprintf(stderr, "the script did not reach the shot, the chip change and the power-up\n");
    return 1;
  }

  // Our renderer, one terminal session per program, as each binary would have.
  std::map<std::string, size_t> bytes, floor;
  std::vector<std::string> order;
  auto count = [&](const std::string& key, size_t n, size_t floor_bytes) {
    if (!bytes.contains(key)) order.push_back(key);
    bytes[key] += n;
    floor[key] += floor_bytes;
  };
  size_t shown_right = 0;
  for (size_t i = 0; i < frames.size();) {
    const std::string program = frames[i].program;
    con::Renderer renderer(con::DisplayMode::full_screen(frames[i].rows), style);
    renderer.set_terminal_size(25, 80);
    bench::ScreenCheck check(depth);
    bench::ByteFloor byte_floor(depth, style.repeat);
    con::Cursor last;
    for (; i < frames.size() && frames[i].program == program; ++i) {
      std::string out;
      renderer.render(frames[i].model, frames[i].cursor, out);
      count(program + " " + frames[i].phase, out.size(), byte_floor.next(frames[i]));
      if (check.shows(out, frames[i])) ++shown_right;
      last = frames[i].cursor;
    }
    std::string out;
    renderer.release(last, out);
    count(program + " end", out.size(), 0);
  }
  for (const std::string& key : order) {
    std::printf("ours %s %zu\n", key.c_str(), bytes[key]);
    std::printf("floor %s %zu\n", key.c_str(), floor[key]);
  }
  std::fprintf(stderr, "ours: %zu of %zu frames shown as drawn\n", shown_right, frames.size());

  std::ofstream file(argv[1]);
  bench::write_frames(file, frames);
  return file && shown_right == frames.size() ? 0 : 1;
}
