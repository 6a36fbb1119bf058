// What learning the terminal costs a program at start: reading the settings
// and the terminfo entry, as run_program does once. The first read in a
// process (the database file opened and parsed) and the median of later ones
// are printed, never asserted.
//   terminfo_bench [TERM] [RUNS]   (default xterm-256color, 200)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/posix/terminal_capabilities.h"

namespace {

volatile bool sink;  // keeps each result in use

double microseconds_to_learn(const std::string& type) {
  const auto start = std::chrono::steady_clock::now();
  const con::TerminalCapabilities terminal = con::terminal_capabilities(type, con::system_terminfo_entry);
  const con::RenderStyle style = con::render_style(con::Settings{}, terminal, true);
  const auto end = std::chrono::steady_clock::now();
  sink = style.repeat;
  return std::chrono::duration<double, std::micro>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string type = argc > 1 ? argv[1] : "xterm-256color";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
  const double first = microseconds_to_learn(type);
  std::vector<double> later;
  later.reserve(static_cast<size_t>(runs));
  for (int i = 0; i < runs; ++i) later.push_back(microseconds_to_learn(type));
  std::nth_element(later.begin(), later.begin() + runs / 2, later.end());
  std::printf("terminfo first_us %.1f\n", first);
  std::printf("terminfo median_us %.1f\n", later[static_cast<size_t>(runs / 2)]);
  std::printf("terminfo found %d\n", con::system_terminfo_entry(type) ? 1 : 0);
}
