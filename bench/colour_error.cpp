// How far each of the 16 PC colours lands from its VGA value in each colour
// depth: the bytes the renderer really sends for a cell in that colour are
// read back (an ANSI number through xterm's default palette, a 256-palette
// entry, or RGB), and the distance printed, with the nearest entry of the
// fixed 256 palette (16-255) beside it. The palettes here are this bench's
// own tables, apart from the renderer's on purpose. Nothing is asserted.
//   colour_error   prints one table

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "console/screen.h"
#include "console/vt/renderer.h"

namespace {

struct Rgb {
  int r, g, b;
};

constexpr Rgb vga[16] = {{0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
                         {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
                         {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
                         {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

constexpr const char* names[16] = {"black",     "blue",          "green",     "cyan",       "red",         "magenta",
                                   "brown",     "light grey",    "dark grey", "light blue", "light green", "light cyan",
                                   "light red", "light magenta", "yellow",    "white"};

// xterm's default colours for ANSI 0-15, which the user's theme may change.
constexpr Rgb xterm16[16] = {{0x00, 0x00, 0x00}, {0xCD, 0x00, 0x00}, {0x00, 0xCD, 0x00}, {0xCD, 0xCD, 0x00},
                             {0x00, 0x00, 0xEE}, {0xCD, 0x00, 0xCD}, {0x00, 0xCD, 0xCD}, {0xE5, 0xE5, 0xE5},
                             {0x7F, 0x7F, 0x7F}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
                             {0x5C, 0x5C, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}};

// Entries 0-255 of xterm's palette: the 16 above, a 6x6x6 cube, 24 greys.
Rgb xterm256(int entry) {
  if (entry < 16) return xterm16[entry];
  if (entry >= 232) {
    const int grey = 8 + 10 * (entry - 232);
    return {grey, grey, grey};
  }
  constexpr int levels[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
  const int i = entry - 16;
  return {levels[i / 36], levels[(i / 6) % 6], levels[i % 6]};
}

double rgb_distance(Rgb a, Rgb b) { return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b); }

// CIE76 colour difference in L*a*b* (D65), about 2.3 being just noticeable.
double delta_e(Rgb a, Rgb b) {
  const auto lab = [](Rgb c) {
    const auto linear = [](int v) {
      const double s = v / 255.0;
      return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    const double r = linear(c.r), g = linear(c.g), bl = linear(c.b);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * bl) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * bl;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * bl) / 1.08883;
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return std::vector<double>{116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
  };
  const auto p = lab(a), q = lab(b);
  return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

int nearest_fixed_entry(Rgb colour) {
  int best = 16;
  for (int e = 17; e < 256; ++e)
    if (rgb_distance(xterm256(e), colour) < rgb_distance(xterm256(best), colour)) best = e;
  return best;
}

// What the terminal shows as the foreground of the first glyph the renderer
// sends for a cell of PC colour `pc` on black: the colour, and the palette
// entry it came from (-1 for RGB).
struct Shown {
  Rgb colour;
  int entry;
};

Shown shown_foreground(con::ColourDepth depth, int pc) {
  con::RenderStyle style;
  style.colours = depth;
  con::Renderer renderer(con::DisplayMode::full_screen(25), style);
  renderer.set_terminal_size(25, 80);
  con::ScreenModel model;
  model.fill(con::Cell{' ', con::Attribute::make(7, 0, false)});
  model.at(1, 1) = con::Cell{'X', con::Attribute::make(pc, 0, false)};
  std::string out;
  renderer.render(model, {2, 1}, out);
  Shown shown{xterm16[7], 7};  // the terminal's default foreground, if none is sent
  const size_t glyph = out.find('X');
  for (size_t at = out.find("\x1b["); at < glyph; at = out.find("\x1b[", at + 1)) {
    const size_t end = out.find_first_not_of("0123456789;", at + 2);
    if (end >= glyph || out[end] != 'm') continue;
    std::vector<int> p;
    for (size_t i = at + 2; i < end;) {
      const size_t stop = out.find_first_of(";m", i);
      p.push_back(stop > i ? std::stoi(out.substr(i, stop - i)) : 0);
      i = stop + 1;
    }
    for (size_t i = 0; i < p.size(); ++i) {
      if (p[i] >= 30 && p[i] <= 37) shown = {xterm16[p[i] - 30], p[i] - 30};
      if (p[i] >= 90 && p[i] <= 97) shown = {xterm16[p[i] - 90 + 8], p[i] - 90 + 8};
      if (p[i] == 38 && i + 2 < p.size() && p[i + 1] == 5) {
        shown = {xterm256(p[i + 2]), p[i + 2]};
        i += 2;
      } else if (p[i] == 38 && i + 4 < p.size() && p[i + 1] == 2) {
        shown = {{p[i + 2], p[i + 3], p[i + 4]}, -1};
        i += 4;
      } else if (p[i] == 48) {
        i += p.size() > i + 1 && p[i + 1] == 5 ? 2u : 4u;
      }
    }
  }
  return shown;
}

}  // namespace

int main() {
  std::printf("%-17s%-7s | %-19s | %-27s | %-8s | %s\n", "PC colour", "VGA", "16 colours (xterm)", "256 colours",
              "true", "nearest of 16-255");
  std::printf("%-17s%-7s | %-7s %5s %5s | %4s %-7s %5s %5s %2s | %3s %4s | %4s %-7s %5s\n", "", "", "shown", "RGB",
              "dE", "sent", "shown", "RGB", "dE", "", "RGB", "dE", "", "", "RGB");
  double worst16 = 0, worst256 = 0, worst_true = 0;
  int within = 0;
  for (int pc = 0; pc < 16; ++pc) {
    const Rgb want = vga[pc];
    const Shown a = shown_foreground(con::ColourDepth::ansi16, pc);
    const Shown p = shown_foreground(con::ColourDepth::palette256, pc);
    const Shown t = shown_foreground(con::ColourDepth::truecolor, pc);
    const int nearest = nearest_fixed_entry(want);
    const bool at_nearest = rgb_distance(p.colour, want) <= rgb_distance(xterm256(nearest), want) + 1e-9;
    within += at_nearest;
    worst16 = std::max(worst16, delta_e(a.colour, want));
    worst256 = std::max(worst256, delta_e(p.colour, want));
    worst_true = std::max(worst_true, delta_e(t.colour, want));
    std::printf(
        "%2d %-13s #%02X%02X%02X | #%02X%02X%02X %5.1f %5.1f | %4d #%02X%02X%02X %5.1f %5.1f %2s | %3.0f %4.1f | %4d "
        "#%02X%02X%02X %5.1f\n",
        pc, names[pc], want.r, want.g, want.b, a.colour.r, a.colour.g, a.colour.b, rgb_distance(a.colour, want),
        delta_e(a.colour, want), p.entry, p.colour.r, p.colour.g, p.colour.b, rgb_distance(p.colour, want),
        delta_e(p.colour, want), at_nearest ? "ok" : "!", rgb_distance(t.colour, want), delta_e(t.colour, want),
        nearest, xterm256(nearest).r, xterm256(nearest).g, xterm256(nearest).b, rgb_distance(xterm256(nearest), want));
  }
  std::printf(
      "worst dE: 16 colours %.1f, 256 colours %.1f, true colour %.1f; 256 colours at the nearest entry: %d of 16\n",
      worst16, worst256, worst_true, within);
}
