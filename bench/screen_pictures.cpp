// Pictures of the episodes' screens: runs the real binaries in an 80x25
// pseudo-terminal, reads the cells through the terminal emulator and writes
// each screen as an SVG drawn from the cells, in the exact VGA palette on a
// monospace grid. The clock is pinned with faketime, so the pictures do not
// change from one run to the next.
//
//   screen_pictures OUT_FOLDER   (binaries from EPISODES_BIN)

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness/pty_session.h"

namespace {

using e2e::PtySession;

constexpr int rows = 25, columns = 80;
constexpr double cell_width = 9, cell_height = 16;  // the VGA text cell

const char* const vga[16] = {"#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
                             "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

// ---- Cells to SVG ----

struct Shown {
  std::string text;
  int foreground, background;
};

Shown shown(const e2e::ScreenCell& c) {
  // Cells at the terminal's default colours show as the PC's start colours.
  return Shown{c.text.empty() ? " " : c.text, c.foreground < 0 ? 7 : c.foreground, c.background < 0 ? 0 : c.background};
}

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

std::string number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

std::string rect(double x, double y, double w, double h, int colour) {
  return "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(w) + "\" height=\"" + number(h) +
         "\" fill=\"" + vga[colour] + "\"/>\n";
}

// Block glyphs are drawn as shapes, so they fill their cells whatever the font.
bool block_rect(const std::string& glyph, double x, double y, int colour, std::string& out) {
  const double w = cell_width, h = cell_height;
  if (glyph == "\u2588") out += rect(x, y, w, h, colour);
  else if (glyph == "\u258c") out += rect(x, y, w / 2, h, colour);
  else if (glyph == "\u2590") out += rect(x + w / 2, y, w / 2, h, colour);
  else if (glyph == "\u2580") out += rect(x, y, w, h / 2, colour);
  else if (glyph == "\u2584") out += rect(x, y + h / 2, w, h / 2, colour);
  else return false;
  return true;
}

std::string svg(const PtySession& s) {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(columns * cell_width) +
                    "\" height=\"" + number(rows * cell_height) + "\" font-family=\"DejaVu Sans Mono, monospace\" " +
                    "font-size=\"14\">\n";
  std::string shapes, texts;
  for (int r = 1; r <= rows; ++r) {
    const double y = (r - 1) * cell_height;
    // Backgrounds in runs of one colour.
    for (int c = 1; c <= columns;) {
      const int bg = shown(s.cell(r, c)).background;
      int end = c;
      while (end <= columns && shown(s.cell(r, end)).background == bg) ++end;
      out += rect((c - 1) * cell_width, y, (end - c) * cell_width, cell_height, bg);
      c = end;
    }
    // Glyphs in runs of one colour, each placed at its own cell.
    for (int c = 1; c <= columns;) {
      const int fg = shown(s.cell(r, c)).foreground;
      std::string xs, glyphs;
      int end = c;
      for (; end <= columns && shown(s.cell(r, end)).foreground == fg; ++end) {
        const Shown cell = shown(s.cell(r, end));
        const double x = (end - 1) * cell_width;
        if (cell.text == " " || block_rect(cell.text, x, y, fg, shapes)) continue;
        if (!xs.empty()) xs += ' ';
        xs += number(x);
        glyphs += escaped(cell.text);
      }
      if (!glyphs.empty())
        texts += "<text x=\"" + xs + "\" y=\"" + number(y + 12) + "\" fill=\"" + vga[fg] + "\">" + glyphs + "</text>\n";
      c = end;
    }
  }
  // The cursor, as the terminal shows it: a bar at the bottom of its cell.
  const auto [cursor_row, cursor_column] = s.cursor();
  shapes += rect((cursor_column - 1) * cell_width, cursor_row * cell_height - 2, cell_width, 2, 7);
  return out + shapes + texts + "</svg>\n";
}

// ---- The three screens ----

struct Run {
  e2e::ScratchFolder folder;
  PtySession session;
  Run(const std::string& program, std::vector<std::string> arguments, std::map<std::string, std::string> env)
      : session(e2e::episode_binary(program),
                e2e::SessionOptions{rows, columns, std::move(arguments), folder.path(), pinned(std::move(env)), {}}) {}
  static std::map<std::string, std::string> pinned(std::map<std::string, std::string> env) {
    env["LD_PRELOAD"] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
    env["FAKETIME"] = "@2026-01-01 06:00:00";
    env["EPISODES_SOUND"] = "none";
    return env;
  }
  bool at(int row, int column) const { return session.cursor() == std::make_pair(row, column); }
  bool row_has(int row, std::string_view text) const { return session.row_text(row).find(text) != std::string::npos; }
};

bool write_picture(const std::string& folder, const std::string& name, const PtySession& s) {
  std::ofstream out(folder + "/" + name + ".svg");
  out << svg(s);
  std::printf("%s/%s.svg\n", folder.c_str(), name.c_str());
  return static_cast<bool>(out);
}

bool duel_first_screen(const std::string& folder) {
  Run run("shootout", {}, {});
  if (!run.session.wait_for([&] { return run.at(19, 3) && run.row_has(18, "E) End Turn"); })) return false;
  return write_picture(folder, "shootout", run.session);
}

bool repair_board(const std::string& folder) {
  Run run("commrepair", {}, {});
  if (!run.session.wait_for([&] { return run.at(21, 3) && run.row_has(20, "4) POWER UP COMMUNICATOR."); }))
    return false;
  // Open the subspace board, fit its nonary chip and invert it, fit the tertiary chip.
  for (const char* line : {"3\r", "1\r", "2\r", "3\r"}) {
    run.session.type(line);
    if (!run.session.wait_for([&] { return run.row_has(25, "."); })) return false;
    if (!run.session.wait_for([&] { return !run.row_has(25, ".") && run.at(24, 3); })) return false;
  }
  return write_picture(folder, "commrepair", run.session);
}

bool clock_announcement(const std::string& folder) {
  // 5 h 5 min left and 10 minutes passed: the hour count changes.
  Run run("countdown", {"10"}, {{"DIEH", "5"}, {"DIEM", "5"}, {"SND", "0"}});
  if (run.session.wait_for_exit(std::chrono::seconds(20)) != 0) return false;
  return write_picture(folder, "countdown", run.session);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = true;
  for (auto* picture : {duel_first_screen, repair_board, clock_announcement}) {
    if (!picture(folder)) {
      std::fprintf(stderr, "a screen did not come as expected\n");
      ok = false;
    }
  }
  return ok ? 0 : 1;
}
