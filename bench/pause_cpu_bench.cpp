// CPU time the real duel uses during its three-second pause after an unknown
// option, measured on the process in a pseudo-terminal. Printed, never asserted.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

long long cpu_ns(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  in >> ns;
  return ns;
}

// Reads the program's output until `text` has come after `from`, or 10 s pass.
bool read_until(int master, std::string& out, const std::string& text, size_t from) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (out.find(text, from) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[8192];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    out.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* bin = std::getenv("EPISODES_BIN");
  const std::string program = argc > 1 ? argv[1] : std::string(bin ? bin : "build/bin") + "/shootout";
  char folder[] = "/tmp/episode-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    if (chdir(folder) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string out;
  if (!read_until(master, out, "E) End Turn", 0)) {
    std::printf("the duel's menu never appeared\n");
    kill(pid, SIGKILL);
    return 1;
  }
  // Let the first screen settle, then type an unknown option.
  const long long before = cpu_ns(pid);
  const auto start = std::chrono::steady_clock::now();
  if (write(master, "x\r", 2) != 2) return 1;
  const bool refused = read_until(master, out, "NOT AN OPTION", 0);
  const size_t after_message = out.size();
  // The next output is the redraw at the end of the pause.
  const bool redrawn = refused && read_until(master, out, "\x1b[", after_message);
  const long long after = cpu_ns(pid);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (write(master, "47\r", 3) != 3) return 1;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  std::printf("pause seen: %s, redraw seen: %s\n", refused ? "yes" : "no", redrawn ? "yes" : "no");
  std::printf("wall time from the key to the redraw: %.3f s\n", wall);
  std::printf("CPU time during it:                   %.3f ms\n", static_cast<double>(after - before) / 1e6);
  std::printf("CPU time of the whole run:            %.3f ms (user %.3f, system %.3f)\n",
              (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3,
              usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3,
              usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
