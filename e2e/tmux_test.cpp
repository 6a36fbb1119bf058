// The repair's power-up and the duel's first screens in a real tmux server,
// a terminal of the VT100 family: its cells, glyphs and colours
// (capture-pane -e) against the same bytes read by the tests' model of that
// family's rules, and the screens as the episodes draw them. Skipped where tmux cannot
// start.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/vt/src/rule_terminal.h"
#include "e2e/harness/pty_session.h"

namespace e2e {
namespace {

using con::vt::RuleTerminal;
using con::vt::TerminalRules;

constexpr int rows = 25, columns = 80;

struct Result {
  int status = -1;
  std::string output;
};

// Runs `argv` with `env`, its standard output read whole; standard error is
// dropped. Nothing goes through a shell.
Result run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 2);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  Result result;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    result.output.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::optional<std::string> tmux_binary() {
  for (const char* path : {"/usr/bin/tmux", "/usr/local/bin/tmux"})
    if (access(path, X_OK) == 0) return std::string(path);
  return std::nullopt;
}

// One tmux server of the test's own (its socket in the scratch folder), one
// pane of 80x25 without a status line, running one episode. What the
// episode writes is also piped into a file, byte for byte.
class TmuxPane {
 public:
  TmuxPane(const std::string& tmux, const std::filesystem::path& folder) : tmux_(tmux), folder_(folder) {
    std::ofstream(folder / "tmux.conf") << "set -g status off\nset -g remain-on-exit on\n";
  }
  ~TmuxPane() {
    if (started_) tmux({"kill-server"});
  }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Starts `program` once its output is piped; false with the reason where
  // tmux cannot.
  bool start(const std::filesystem::path& program, std::string& reason) {
    std::vector<std::string> command = {"new-session", "-d", "-s", "e2e", "-x", std::to_string(columns), "-y",
                                        std::to_string(rows), "/bin/sh", "-c",
                                        // Holds the program back until the pipe below is open.
                                        "read go && exec \"$@\"", "sh", "/usr/bin/env", "-i"};
    for (const std::string& e : program_environment()) command.push_back(e);
    command.push_back(program.string());
    const Result started = tmux(command);
    if (started.status != 0) {
      reason = "tmux cannot start a server here (status " + std::to_string(started.status) + ")";
      return false;
    }
    started_ = true;
    if (tmux({"pipe-pane", "-t", "e2e", "cat > '" + (folder_ / "bytes").string() + "'"}).status != 0) {
      reason = "tmux cannot pipe the pane's output";
      return false;
    }
    type_line("");
    return true;
  }

  void type_line(const std::string& text) {
    if (!text.empty()) tmux({"send-keys", "-t", "e2e", "-l", text});
    tmux({"send-keys", "-t", "e2e", "Enter"});
  }

  // The pane's cells as tmux holds them, read back through the model.
  RuleTerminal shown() {
    const std::string capture = tmux({"capture-pane", "-t", "e2e", "-p", "-e", "-N"}).output;
    RuleTerminal screen(rows, columns, TerminalRules::vt100_family(true));
    std::istringstream lines(capture);
    std::string line;
    for (int r = 1; r <= rows && std::getline(lines, line); ++r) screen.feed("\x1b[" + std::to_string(r) + "H" + line);
    const std::string cursor = tmux({"display-message", "-t", "e2e", "-p", "#{cursor_y} #{cursor_x}"}).output;
    int y = 0, x = 0;
    std::istringstream(cursor) >> y >> x;
    screen.set_cursor(y + 1, x + 1);
    return screen;
  }

  // Every byte the episode wrote so far.
  std::string bytes() const {
    std::ifstream file(folder_ / "bytes", std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }
  // The model of the VT100 family fed them.
  RuleTerminal modelled() const {
    RuleTerminal model(rows, columns, TerminalRules::vt100_family(true));
    model.feed(bytes());
    return model;
  }

 private:
  Result tmux(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {tmux_, "-u", "-S", (folder_ / "socket").string(), "-f", (folder_ / "tmux.conf").string()});
    return run(arguments, {"PATH=/usr/bin:/bin", "HOME=" + folder_.string(), "LANG=C.UTF-8", "TERM=xterm-256color"});
  }

  // As a user's xterm would give it: the renderer sends what it sends there.
  std::vector<std::string> program_environment() const {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + folder_.string(), "LANG=C.UTF-8",
                                    "TERM=xterm-256color"};
    for (const std::string& e : faster_clock_environment(10)) env.push_back(e);
    std::string asan = "verify_asan_link_order=0";
    if (const char* value = std::getenv("ASAN_OPTIONS")) asan = std::string(value) + ":" + asan;
    env.push_back("ASAN_OPTIONS=" + asan);
    if (const char* value = std::getenv("UBSAN_OPTIONS")) env.push_back("UBSAN_OPTIONS=" + std::string(value));
    return env;
  }

  std::string tmux_;
  std::filesystem::path folder_;
  bool started_ = false;
};

std::string row_text(const RuleTerminal& screen, int row) {
  std::string text;
  for (int c = 1; c <= columns; ++c) {
    const char32_t g = screen.at(row, c).glyph;
    text += g < 0x80 ? static_cast<char>(g) : '?';
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// tmux's capture leaves out the cells an erase blanked, colours and all: a
// blank is compared as a blank, any other cell with its colours.
std::string capture_difference(const RuleTerminal& shown, const RuleTerminal& model) {
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= columns; ++c) {
      const RuleTerminal::Cell& a = shown.at(r, c);
      const RuleTerminal::Cell& b = model.at(r, c);
      if (a.glyph != b.glyph || (a.glyph != U' ' && !(a.pen == b.pen)))
        return "cell " + std::to_string(r) + "," + std::to_string(c) + ": " + RuleTerminal::describe(a) + " in tmux, " +
               RuleTerminal::describe(b) + " in the model";
    }
  if (shown.cursor_row() != model.cursor_row() || shown.cursor_column() != model.cursor_column())
    return "cursor " + std::to_string(shown.cursor_row()) + "," + std::to_string(shown.cursor_column()) + " in tmux, " +
           std::to_string(model.cursor_row()) + "," + std::to_string(model.cursor_column()) + " in the model";
  return "";
}

// Waits until the episode has written more than `written` bytes, tmux shows
// what the model shows for them and `wanted` holds of it: empty then, else
// what differed last.
std::string wait_until_shown(TmuxPane& pane, const std::function<bool(const RuleTerminal&)>& wanted,
                             size_t written = 0) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  std::string last = "nothing written";
  while (std::chrono::steady_clock::now() < deadline) {
    if (pane.bytes().size() <= written) {
      std::this_thread::sleep_for(50ms);
      continue;
    }
    const RuleTerminal shown = pane.shown();
    last = capture_difference(shown, pane.modelled());
    if (last.empty() && wanted(shown)) return "";
    if (last.empty()) last = "not the screen wanted; row 25: \"" + row_text(shown, 25) + "\"";
    std::this_thread::sleep_for(50ms);  // the program's own waits and tmux's reading
  }
  return last;
}

struct Tmux : ::testing::Test {
  void SetUp() override {
    const std::optional<std::string> tmux = tmux_binary();
    if (!tmux) GTEST_SKIP() << "tmux is not installed (scripts/setup.sh --test installs it)";
    pane.emplace(*tmux, folder.path());
  }
  void start(const std::string& program) {
    std::string reason;
    if (!pane->start(episode_binary(program), reason)) GTEST_SKIP() << reason;
  }
  ScratchFolder folder;
  std::optional<TmuxPane> pane;
};

bool row_starts(const RuleTerminal& s, int row, const std::string& text) {
  return row_text(s, row).rfind(text, 0) == 0;
}

TEST_F(Tmux, TheRepairsScreensLeaveRow25BlankAfterItsDots) {
  start("commrepair");
  if (IsSkipped()) return;
  const auto menu = [](const RuleTerminal& s) {
    return row_starts(s, 20, "4) POWER UP COMMUNICATOR.") && row_text(s, 21) == "?" && row_text(s, 25).empty();
  };
  ASSERT_EQ(wait_until_shown(*pane, menu), "");
  // The subspace board and back to the menu: each after a row of dots.
  pane->type_line("3");
  ASSERT_EQ(wait_until_shown(*pane,
                             [](const RuleTerminal& s) {
                               return row_text(s, 7).find("SUBSPACE BOARD") != std::string::npos &&
                                      row_text(s, 24) == "?" && row_text(s, 25).empty();
                             }),
            "");
  pane->type_line("0");
  ASSERT_EQ(wait_until_shown(*pane, menu), "");
  // The power-up test stands on a screen cleared whole, row 25 too.
  pane->type_line("4");
  ASSERT_EQ(wait_until_shown(*pane,
                             [](const RuleTerminal& s) {
                               return row_text(s, 1) == "You power it up..." && row_text(s, 25).empty();
                             }),
            "");
  ASSERT_EQ(wait_until_shown(*pane,
                             [](const RuleTerminal& s) {
                               return row_starts(s, 9, "The new circuit boards explode!") && row_text(s, 25).empty();
                             }),
            "");
}

TEST_F(Tmux, TheDuelsFirstScreensShowAsDrawn) {
  start("shootout");
  if (IsSkipped()) return;
  const auto first = [](const RuleTerminal& s) {
    return row_starts(s, 18, " E) End Turn") && s.cursor_row() == 19 && s.cursor_column() == 3;
  };
  ASSERT_EQ(wait_until_shown(*pane, first), "");
  const RuleTerminal screen = pane->shown();
  EXPECT_EQ(row_text(screen, 3).substr(29, 6), "-ORUN-");
  EXPECT_TRUE(screen.at(3, 30).pen.blink);
  EXPECT_NE(screen.at(3, 30).pen.background.kind, RuleTerminal::Colour::Kind::default_colour);  // black
  // A step right and the redrawn arena; then an option that is not one, its
  // message and the menu again.
  for (const char* line : {"r", "x"}) {
    const size_t written = pane->bytes().size();
    pane->type_line(line);
    ASSERT_EQ(wait_until_shown(*pane, first, written), "") << line;
  }
}

}  // namespace
}  // namespace e2e
