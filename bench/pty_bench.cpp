// The real binaries in a pseudo-terminal, against a minimal C program:
//   pty_bench startup RUNS   time to the first complete screen, private memory
//                            there (and whether ALSA's library is mapped), and
//                            peak memory
//   pty_bench cpu            CPU time of a 3-second wait and of a whole duel
// Binaries come from EPISODES_BIN (the build's bin folder). Prints figures as
// "figure NAME VALUE" lines for bench/run.sh; asserts nothing.

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/harness/pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using e2e::PtySession;
using e2e::ScratchFolder;
using e2e::SessionOptions;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void figure(const std::string& name, double value) { std::printf("figure %s %.6g\n", name.c_str(), value); }

// ---- Starting a program ----

// One way of running a program to its first screen: what to start, and how to
// tell that the first screen is complete and how to end the run after it.
struct Subject {
  std::string name;
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;
  std::function<bool(const PtySession&)> first_screen_shown;  // null: the run's end is measured
  std::string after_first_screen;                             // typed to end the run
};

struct Measured {
  double seconds = 0;
  double maxrss_kb = 0;
  double cpu_seconds = 0;
};

// What a running program holds, from /proc.
struct Holding {
  double private_kb = -1;  // Private_Clean + Private_Dirty: pages no other process shares
  bool alsa_mapped = false;
};

Holding holding_of(pid_t pid) {
  Holding h;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream rollup(proc + "/smaps_rollup");
  std::string key;
  double kb = 0;
  std::string unit;
  while (rollup >> key) {
    if (key == "Private_Clean:" || key == "Private_Dirty:") {
      rollup >> kb >> unit;
      h.private_kb = std::max(0.0, h.private_kb) + kb;
    }
  }
  std::ifstream maps(proc + "/maps");
  std::string line;
  while (std::getline(maps, line)) h.alsa_mapped = h.alsa_mapped || line.find("libasound") != std::string::npos;
  return h;
}

struct FirstScreen {
  double seconds = -1;
  Holding holding;  // at the first screen; unknown for a run measured to its end
};

// Time from just before the program is started to its first complete screen
// (or to its end), and what it holds then.
FirstScreen time_to_first_screen(const Subject& s) {
  ScratchFolder folder;
  const auto start = Clock::now();
  PtySession session(s.program, SessionOptions{25, 80, s.arguments, folder.path(), s.environment, {}});
  FirstScreen f;
  if (s.first_screen_shown) {
    if (session.wait_for([&] { return s.first_screen_shown(session); })) {
      f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
      f.holding = holding_of(session.pid());
    }
    session.type(s.after_first_screen);
    session.wait_for_exit();
  } else if (session.wait_for_exit()) {
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  return f;
}

// The same run under rusage_exec, which reaps the program and reports its
// peak memory and CPU time.
Measured usage_of(const Subject& s) {
  ScratchFolder folder;
  const std::filesystem::path report = folder.path() / "rusage.report";
  std::vector<std::string> arguments = {report.string(), s.program.string()};
  arguments.insert(arguments.end(), s.arguments.begin(), s.arguments.end());
  PtySession session(e2e::episode_binary("rusage_exec"),
                     SessionOptions{25, 80, arguments, folder.path(), s.environment, {}});
  if (s.first_screen_shown) {
    session.wait_for([&] { return s.first_screen_shown(session); });
    session.type(s.after_first_screen);
  }
  session.wait_for_exit(std::chrono::seconds(60));
  Measured m;
  std::ifstream in(report);
  double user_us = 0, system_us = 0;
  in >> m.maxrss_kb >> user_us >> system_us;
  m.cpu_seconds = (user_us + system_us) / 1e6;
  return m;
}

bool cursor_at(const PtySession& s, int row, int column) { return s.cursor() == std::make_pair(row, column); }
bool row_starts(const PtySession& s, int row, std::string_view text) { return s.row_text(row).rfind(text, 0) == 0; }

void startup(int runs) {
  const auto bin = [](const std::string& name) { return e2e::episode_binary(name); };
  const auto duel_menu = [](const PtySession& s) { return cursor_at(s, 19, 3) && row_starts(s, 18, " E) End Turn"); };
  const auto repair_message = [](const PtySession& s) {
    return cursor_at(s, 2, 1) && row_starts(s, 1, "There sure are lots of parts here...");
  };
  // The clock with 5 h 30 min left and 10 minutes passed: same hour, so
  // nothing is shown; its whole run is read-back and TEMP.BAT.
  const std::map<std::string, std::string> clock_env = {{"DIEH", "5"}, {"DIEM", "30"}, {"SND", "0"}};
  // Each program, the minimal C program drawing the same, and that C program
  // linked to the C++ runtime too: the least any program on the shared C++
  // runtime pays to start.
  const std::vector<std::vector<Subject>> groups = {
      {{"shootout", bin("shootout"), {}, {}, duel_menu, "58\r"},
       {"c_shootout", bin("first_screen"), {"shootout"}, {}, duel_menu, "\r"},
       {"cxx_shootout", bin("first_screen_cxx"), {"shootout"}, {}, duel_menu, "\r"}},
      {{"commrepair", bin("commrepair"), {}, {}, repair_message, "58\r"},
       {"c_commrepair", bin("first_screen"), {"commrepair"}, {}, repair_message, "\r"},
       {"cxx_commrepair", bin("first_screen_cxx"), {"commrepair"}, {}, repair_message, "\r"}},
      {{"countdown", bin("countdown"), {"10"}, clock_env, nullptr, ""},
       {"c_countdown", bin("first_screen"), {"countdown", "10"}, clock_env, nullptr, ""},
       {"cxx_countdown", bin("first_screen_cxx"), {"countdown", "10"}, clock_env, nullptr, ""}},
  };
  for (const auto& group : groups) {
    std::vector<std::vector<double>> times(group.size()), rss(group.size()), private_kb(group.size());
    std::vector<bool> alsa(group.size(), false);
    // Alternated, so a noisy moment of the machine hits each alike.
    for (int i = 0; i < runs; ++i) {
      for (size_t k = 0; k < group.size(); ++k) {
        const FirstScreen f = time_to_first_screen(group[k]);
        times[k].push_back(f.seconds);
        if (f.holding.private_kb >= 0) private_kb[k].push_back(f.holding.private_kb);
        alsa[k] = alsa[k] || f.holding.alsa_mapped;
        rss[k].push_back(usage_of(group[k]).maxrss_kb);
      }
    }
    for (size_t k = 0; k < group.size(); ++k) {
      const std::string& name = group[k].name;
      figure(name + "_start_ms", 1e3 * median(times[k]));
      figure(name + "_maxrss_kb", median(rss[k]));
      if (!private_kb[k].empty()) {
        figure(name + "_private_kb", median(private_kb[k]));
        figure(name + "_alsa_mapped", alsa[k] ? 1 : 0);
      }
    }
  }
}

// ---- CPU time ----

// CPU time of every thread of a running process, from /proc (finer than the
// clock ticks of /proc/<pid>/stat).
double process_cpu_seconds(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  double ns = 0;
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return -1;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
    double task_ns = 0;
    in >> task_ns;
    ns += task_ns;
  }
  closedir(dir);
  return ns / 1e9;
}

// The pause after an unknown option: three seconds in which the duel only waits.
void three_second_wait(int runs) {
  std::vector<double> cpu, wall;
  for (int i = 0; i < runs; ++i) {
    ScratchFolder folder;
    PtySession s(e2e::episode_binary("shootout"), SessionOptions{25, 80, {}, folder.path(), {}, {}});
    if (!s.wait_for_text(" E) End Turn")) continue;
    const double cpu_before = process_cpu_seconds(s.pid());
    const auto start = Clock::now();
    s.type("x\r");
    const bool paused = s.wait_for_text("NOT AN OPTION, TRY AGAIN");
    const bool redrawn =
        paused && s.wait_for([&] { return s.row_text(21).find("NOT AN OPTION") == std::string::npos; });
    const double cpu_after = process_cpu_seconds(s.pid());
    if (redrawn) {
      wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      cpu.push_back(cpu_after - cpu_before);
    }
    s.type("58\r");
    s.wait_for_exit();
  }
  if (cpu.empty()) return;
  figure("wait_wall_s", median(wall));
  figure("wait_cpu_ms", 1e3 * median(cpu));
}

// A whole duel from a piped script of inputs (shots, then the end of the
// turn), its clocks sped up by faketime so the waits pass ten times faster.
void scripted_duel(double speed) {
  ScratchFolder folder;
  const std::filesystem::path script = folder.path() / "duel.keys";
  {
    std::ofstream out(script);
    for (int i = 0; i < 400; ++i) out << "s\nq\nd\ne\n";
  }
  const std::filesystem::path report = folder.path() / "rusage.report";
  std::map<std::string, std::string> env;
  char rate[32];
  std::snprintf(rate, sizeof rate, "x%g", speed);
  if (speed != 1) {
    env["LD_PRELOAD"] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
    env["FAKETIME"] = std::string("@2026-01-01 06:00:00 ") + rate;
  }
  const auto start = Clock::now();
  PtySession s(
      e2e::episode_binary("rusage_exec"),
      SessionOptions{25, 80, {report.string(), e2e::episode_binary("shootout").string()}, folder.path(), env, script});
  const std::optional<int> status = s.wait_for_exit(std::chrono::minutes(20));
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  std::ifstream in(report);
  double maxrss = 0, user_us = 0, system_us = 0;
  in >> maxrss >> user_us >> system_us;
  const bool ended = status == 0 && folder.file("TEMP.BAT").has_value();
  figure("duel_ended", ended ? 1 : 0);
  figure("duel_speed", speed);
  figure("duel_wall_s", wall);
  figure("duel_cpu_ms", (user_us + system_us) / 1e3);
  figure("duel_maxrss_kb", maxrss);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "startup") {
    startup(argc > 2 ? std::atoi(argv[2]) : 9);
  } else if (what == "cpu") {
    three_second_wait(argc > 2 ? std::atoi(argv[2]) : 3);
    scripted_duel(argc > 3 ? std::atof(argv[3]) : 10);
  } else {
    std::fprintf(stderr, "usage: %s startup [RUNS] | cpu [RUNS [SPEED]]\n", argv[0]);
    return 2;
  }
  return 0;
}
