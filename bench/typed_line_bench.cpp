// CPU time of one long typed line, read by the real `shootout` in a
// pseudo-terminal: typed at the terminal, from a file and from a pipe.
//   typed_line_bench [KB [RUNS]]   a line of KB kilobytes (default 100), median of RUNS (3)
// The line is the duel's hidden choice, a comma and then KB kilobytes of
// letters, so the program ends as soon as it has read it; the same run with
// the choice alone is the baseline, and the line's cost is the difference.
// Binaries come from EPISODES_BIN. Prints "figure NAME VALUE" lines for
// bench/run.sh; asserts nothing.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/harness/pty_session.h"

namespace {

using e2e::PtySession;
using e2e::ScratchFolder;
using e2e::SessionOptions;
using namespace std::chrono_literals;

enum class Source { terminal, file, pipe };

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void figure(const std::string& name, double value) { std::printf("figure %s %.6g\n", name.c_str(), value); }

// One run of the duel reading `line` from `source`: its CPU time in seconds,
// or a negative number when it did not end.
double cpu_seconds_of(Source source, const std::string& line) {
  ScratchFolder folder;
  SessionOptions options{25, 80, {}, folder.path(), {}, {}};
  if (source == Source::file) {
    options.input_file = folder.path() / "keys";
    std::ofstream(options.input_file, std::ios::binary) << line;
  }
  options.input_pipe = source == Source::pipe;
  PtySession session(e2e::episode_binary("shootout"), options);
  if (source == Source::terminal) {
    if (!session.wait_for_text(" E) End Turn")) return -1;
    session.type(line);
  } else if (source == Source::pipe) {
    session.feed_input(line);
    session.close_input();
  }
  if (session.wait_for_exit(60s) != 0) return -1;
  return std::chrono::duration<double>(session.cpu_time()).count();
}

double median_cpu_seconds(Source source, const std::string& line, int runs) {
  std::vector<double> seconds;
  seconds.reserve(static_cast<size_t>(runs));
  for (int i = 0; i < runs; ++i) seconds.push_back(cpu_seconds_of(source, line));
  return median(seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const long kilobytes = argc > 1 ? std::atol(argv[1]) : 100;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string choice = "47";
  const std::string long_line = choice + "," + std::string(static_cast<size_t>(kilobytes) * 1000, 'x') + "\r";
  figure("typed_kb", static_cast<double>(kilobytes));
  const struct {
    Source source;
    const char* name;
  } sources[] = {{Source::terminal, "terminal"}, {Source::file, "file"}, {Source::pipe, "pipe"}};
  for (const auto& s : sources) {
    const double base = median_cpu_seconds(s.source, choice + "\r", runs);
    const double whole = median_cpu_seconds(s.source, long_line, runs);
    figure(std::string("typed_") + s.name + "_run_s", whole);
    figure(std::string("typed_") + s.name + "_base_s", base);
    figure(std::string("typed_") + s.name + "_line_s", whole - base);
  }
}
