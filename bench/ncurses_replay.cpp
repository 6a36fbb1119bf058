// The ncurses side of the byte comparison: draws every frame of a frames file
// whole after erase(), cell by cell with the same glyphs, colours and
// blinking, into a pseudo-terminal with TERM=xterm-256color, and counts the
// bytes that reach the master side.
//
//   ncurses_replay FRAMES_FILE 16|256
// (the 16 ANSI colours, or the 256-colour palette entries ours sends)
// prints one line per (program, phase): "ncurses PROGRAM PHASE BYTES".

#include <curses.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/frames.h"
#include "bench/screen_check.h"
#include "bench/xterm_style.h"
#include "console/vt/cp437.h"

namespace {

// Put between frames straight onto the terminal, so the bytes on the master
// side can be split by frame; ncurses never writes an APC string itself.
const std::string marker = "\x1b_frame\x1b\\";

// Every (foreground, background) of a session gets its colour pair, in the
// colours ours sends.
void make_pairs(con::ColourDepth depth) {
  auto colour = [&](int pc) { return static_cast<short>(bench::terminal_colour(pc, depth)); };
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < 16; ++fg) init_pair(static_cast<short>(1 + fg + 16 * bg), colour(fg), colour(bg));
}

short pair_for(std::uint8_t attr) {
  return static_cast<short>(1 + con::Attribute::foreground(attr) + 16 * con::Attribute::background(attr));
}

void draw(const bench::Frame& f) {
  erase();
  for (int r = 1; r <= f.rows; ++r) {
    for (int c = 1; c <= con::screen_columns; ++c) {
      const con::Cell cell = f.model.at(r, c);
      const wchar_t glyph[2] = {static_cast<wchar_t>(con::cp437::code_point(cell.ch)), 0};
      cchar_t cc;
      setcchar(&cc, glyph, con::Attribute::blinking(cell.attr) ? A_BLINK : A_NORMAL, pair_for(cell.attr), nullptr);
      mvadd_wch(r - 1, c - 1, &cc);
    }
  }
  const int column = f.cursor.wrap_pending() ? con::screen_columns : f.cursor.column;
  move(f.cursor.row - 1, column - 1);
  refresh();
}

}  // namespace

int main(int argc, char** argv) {
  con::ColourDepth depth{};
  if (argc != 3 || !bench::colour_depth_from(argv[2], depth)) {
    std::fprintf(stderr, "usage: %s FRAMES_FILE 16|256\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1]);
  const std::vector<bench::Frame> frames = bench::read_frames(in);
  if (frames.empty()) {
    std::fprintf(stderr, "no frames in %s\n", argv[1]);
    return 1;
  }
  std::setlocale(LC_ALL, "C.UTF-8");
  setenv("TERM", "xterm-256color", 1);

  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return 1;
  termios modes{};
  tcgetattr(slave, &modes);
  cfmakeraw(&modes);  // bytes reach the master as ncurses wrote them
  tcsetattr(slave, TCSANOW, &modes);

  std::string received;
  std::thread reader([&] {
    char buffer[8192];
    for (;;) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<size_t>(n));
    }
  });

  // One terminal session per program, as each binary would have.
  std::vector<std::string> labels;
  auto mark = [&](const std::string& label) {
    labels.push_back(label);
    [[maybe_unused]] const ssize_t n = write(slave, marker.data(), marker.size());
  };
  FILE* out = fdopen(dup(slave), "w");
  FILE* keys = fdopen(dup(slave), "r");
  for (size_t i = 0; i < frames.size();) {
    const std::string program = frames[i].program;
    SCREEN* screen = newterm("xterm-256color", out, keys);
    set_term(screen);
    typeahead(-1);
    start_color();
    make_pairs(depth);
    for (; i < frames.size() && frames[i].program == program; ++i) {
      draw(frames[i]);
      fflush(out);
      mark(program + " " + frames[i].phase);
    }
    endwin();
    fflush(out);
    mark(program + " end");
    delscreen(screen);
  }
  fclose(out);
  fclose(keys);
  close(slave);  // the reader then sees the end
  reader.join();

  // Labels and frames line up, with one "end" label after each program's frames.
  std::map<std::string, size_t> bytes;
  std::vector<std::string> order;
  size_t from = 0, frame = 0, shown_right = 0;
  std::unique_ptr<bench::ScreenCheck> check;
  for (const std::string& label : labels) {
    const size_t at = received.find(marker, from);
    if (at == std::string::npos) break;
    if (!bytes.contains(label)) order.push_back(label);
    bytes[label] += at - from;
    const std::string chunk = received.substr(from, at - from);
    if (frame < frames.size() && label == frames[frame].program + " " + frames[frame].phase) {
      if (frame == 0 || frames[frame - 1].program != frames[frame].program)
        check = std::make_unique<bench::ScreenCheck>(depth);
      if (check->shows(chunk, frames[frame])) ++shown_right;
      ++frame;
    }
    from = at + marker.size();
  }
  for (const std::string& key : order) std::printf("ncurses %s %zu\n", key.c_str(), bytes[key]);
  std::fprintf(stderr, "ncurses: %zu of %zu frames shown as drawn\n", shown_right, frames.size());
  return shown_right == frames.size() ? 0 : 1;
}
