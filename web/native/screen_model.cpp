// web_screen_model [--bytes] PROGRAM SECONDS KEYS: plays a full-screen episode on the test
// platform with the time of day SECONDS after midnight (the random seed with
// it) and KEYS typed, and prints as JSON the screen the model held while the
// episode waited for each key, and at its end: the rows' glyphs as UTF-8 and
// each cell's colours as #rrggbb. The page's tests type the same keys and
// compare what the browser terminal drew with these, cell by cell. With
// --bytes it prints instead what the renderer, set up as the page sets it up,
// sends for those screens: {"frames": N, "bytes": B}, for the benchmark.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "commrepair/commrepair.h"
#include "console/console.h"
#include "console/testing/test_platform.h"
#include "console/vt/cp437.h"
#include "console/vt/palette.h"
#include "console/vt/renderer.h"
#include "shootout/shootout.h"

namespace {

std::string hex(int pc_colour) {
  const con::palette::Rgb rgb = con::palette::vga[static_cast<size_t>(pc_colour)];
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb.r, rgb.g, rgb.b);
  return text;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string frame_json(const con::ScreenModel& screen) {
  std::string rows, fg, bg;
  for (int row = 1; row <= con::screen_rows; ++row) {
    std::string text, fgs, bgs;
    for (int column = 1; column <= con::screen_columns; ++column) {
      const con::Cell cell = screen.at(row, column);
      const std::string_view glyph = con::cp437::utf8_glyph(cell.ch);
      text.append(glyph.empty() ? " " : glyph);
      fgs += (column > 1 ? "," : "") + quoted(hex(cell.attr & 0x0F));
      bgs += (column > 1 ? "," : "") + quoted(hex((cell.attr >> 4) & 0x07));
    }
    const std::string comma = row > 1 ? "," : "";
    rows += comma + quoted(text);
    fg += comma + "[" + fgs + "]";
    bg += comma + "[" + bgs + "]";
  }
  return "{\"rows\":[" + rows + "],\"fg\":[" + fg + "],\"bg\":[" + bg + "]}";
}

struct Episode {
  void (*logic)(con::Console&);
  con::DisplayMode mode;
};

std::optional<Episode> episode(const std::string& name) {
  if (name == "shootout") return Episode{shootout::run_shootout, con::DisplayMode::full_screen(24)};
  if (name == "commrepair") return Episode{commrepair::run_commrepair, con::DisplayMode::full_screen(25)};
  return std::nullopt;
}

}  // namespace

// The page's renderer: true colour, blinking drawn by the program.
con::RenderStyle page_style() {
  con::RenderStyle style;
  style.utf8 = true;
  style.colours = con::ColourDepth::truecolor;
  style.blink = con::BlinkStyle::drawn;
  return style;
}

int main(int argc, char** argv) {
  const bool bytes_only = argc == 5 && std::string(argv[1]) == "--bytes";
  if (bytes_only) ++argv;
  const auto program = argc == 4 + (bytes_only ? 1 : 0) ? episode(argv[1]) : std::nullopt;
  if (!program) {
    std::fputs("usage: web_screen_model [--bytes] shootout|commrepair SECONDS KEYS\n", stderr);
    return 2;
  }
  const std::string keys = argv[3];
  con::testing::TestPlatform platform;
  platform.virtual_clock().time_of_day_at_start = con::Ticks(std::atoll(argv[2]) * 1193180 / 65536);
  con::testing::ScriptedTerminal& terminal = platform.keys();
  terminal.type(keys);
  // The last screen shown while k keys were still to come is the one the
  // episode waited on for key (keys.size() - k).
  std::vector<std::string> frames(keys.size() + 1);
  con::Renderer renderer(program->mode, page_style());
  renderer.set_terminal_size(con::screen_rows, con::screen_columns);
  std::string sent;
  size_t sent_frames = 0, sent_bytes = 0;
  terminal.on_present = [&](const con::ScreenModel& model, con::Cursor cursor) {
    if (bytes_only) {
      sent.clear();
      renderer.render(model, cursor, sent);
      if (!sent.empty()) ++sent_frames;
      sent_bytes += sent.size();
      return;
    }
    frames[keys.size() - terminal.keys_left()] = frame_json(model);
  };
  con::Console console(platform, program->mode);
  con::run_episode(console, program->logic);
  if (bytes_only) {
    std::printf("{\"frames\": %zu, \"bytes\": %zu}\n", sent_frames, sent_bytes);
    return 0;
  }
  std::string out = "[";
  for (size_t i = 0; i < frames.size(); ++i) out += (i > 0 ? "," : "") + (frames[i].empty() ? "null" : frames[i]);
  std::puts((out + "]").c_str());
  return 0;
}
