#pragma once
// Runs a real episode binary in a pseudo-terminal of a chosen size, feeds it
// keys and reads its output through a terminal emulator, so tests can look at
// the screen a user would see: cells with their colours, and the cursor.

#include <sys/types.h>
#include <termios.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/test_support/scratch_folder.h"

struct VTerm;
struct VTermScreen;

namespace e2e {

using namespace std::chrono_literals;

// The binary named `name` in the build's output folder (EPISODES_BIN).
std::filesystem::path episode_binary(const std::string& name);

// The tests' scratch folders are the console tests' own: only the screen
// they read (the emulator and its UTF-8) is kept apart from the console.
using ScratchFolder = con::testing::ScratchFolder;

struct SessionOptions {
  int rows = 25;
  int columns = 80;
  std::vector<std::string> arguments;
  std::filesystem::path folder;  // the working folder (required)
  // The whole environment of the program, over a small base (PATH, HOME,
  // TERM=xterm-256color, LANG=C.UTF-8); a value of "" removes a name.
  std::map<std::string, std::string> environment;
  // Standard input from this file instead of the terminal, when set.
  std::filesystem::path input_file;
  // Standard input from a pipe the test writes (feed_input, close_input).
  bool input_pipe = false;
  // Runs the program as a job under a small job-control parent in the same
  // session, as a shell does: its own foreground process group, so stop
  // signals really stop it; the parent takes the terminal back meanwhile.
  bool job_control = false;
  // Runs the program's clocks (and the waits it makes on them) this many
  // times as fast, through Debian's libfaketime, when above 1; the batch
  // runner's own clock stays real.
  int clock_speed = 1;
  // Descriptors closed when the program starts, as `<&-` or `>&-` do.
  std::vector<int> closed_descriptors = {};
  // Standard output into a pipe the test reads (read_piped_output) and may
  // close (close_output_reader), as `program | reader` does.
  bool output_pipe = false;
  // Started with SIGPIPE ignored, as by a parent that ignores it.
  bool sigpipe_ignored = false;
  // The most descriptors the program may have open (`ulimit -n`), when set.
  std::optional<int> open_files_limit = {};
  // The program's stack limit in KiB (`ulimit -s`), when set.
  std::optional<int> stack_limit_kib = {};
};

// The settings that run a program's clocks `speed` times as fast through
// Debian's libfaketime (NAME=VALUE), for a program started under another;
// the batch runner's own clock stays real.
std::vector<std::string> faster_clock_environment(int speed);

// Whether two sets of terminal modes are the same in every flag, control
// character and speed.
bool same_modes(const termios& a, const termios& b);

// One screen cell as the terminal shows it. Colours are PC colour numbers
// (0-15), -1 for the terminal's default colour.
struct ScreenCell {
  std::string text;  // UTF-8, "" for a cell never written
  int foreground = -1;
  int background = -1;
  bool blink = false;
  bool bold = false;
  // The exact colour when it was sent as direct RGB, not as a palette index.
  std::optional<std::array<int, 3>> foreground_rgb, background_rgb;
};

class PtySession {
 public:
  PtySession(const std::filesystem::path& program, SessionOptions options);
  ~PtySession();  // kills the program if it still runs
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void type(std::string_view bytes);
  // Waits until the program has read what was typed; true if it has.
  bool wait_until_typed_keys_read(std::chrono::milliseconds timeout = 10s);
  void resize(int rows, int columns);
  void send_signal(int sig);

  // Reads the program's output until `condition` holds or `timeout` passes;
  // true when it holds.
  bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s);
  bool wait_for_text(std::string_view text, std::chrono::milliseconds timeout = 10s);
  // Waits for the program to end, reading its output meanwhile: its exit
  // status, 128+n when a signal ended it, nullopt on timeout.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = 10s);

  // Waits until the program has stopped (job control), and reads what it
  // wrote before it stopped; true if it has.
  bool wait_for_stop(std::chrono::milliseconds timeout = 10s);
  // Continues a stopped program: under a job-control parent in the
  // foreground (the terminal handed to it, as `fg`) or in the background
  // (as `bg`); otherwise by SIGCONT alone. `in_foreground` also brings a
  // program running in the background to the foreground.
  void resume(bool in_foreground = true);
  // With job_control: the terminal's foreground to the parent, the job running.
  void take_terminal();
  // The pseudo-terminal's current modes, as the program left them, and the
  // modes it had before the program started.
  termios modes() const;
  const termios& initial_modes() const { return initial_modes_; }

  // Standard input through a pipe (SessionOptions::input_pipe).
  void feed_input(std::string_view bytes);
  void close_input();
  // Standard output through a pipe (SessionOptions::output_pipe): what has
  // come so far, and the reader going away.
  std::string read_piped_output();
  void close_output_reader();

  // Rows and columns from 1.
  ScreenCell cell(int row, int column) const;
  std::string row_text(int row) const;                   // blanks for unwritten cells, trailing blanks kept
  std::string screen_text() const;                       // all rows, joined by newlines
  std::pair<int, int> cursor() const;                    // (row, column)
  const std::string& output() const { return output_; }  // every byte received
  pid_t pid() const { return pid_; }
  // The program's CPU time (user + system): so far while it runs, all of it
  // once it has ended.
  std::chrono::microseconds cpu_time() const;

 private:
  void start_job(const std::vector<char*>& argv, const std::vector<char*>& envp, int report, int control);
  void pump(std::chrono::milliseconds timeout);
  void read_output_written_before_the_stop();
  void reap(bool block);
  void read_job_reports();

  int master_ = -1;
  pid_t pid_ = -1;       // the program
  pid_t waited_ = -1;    // the process waited for: the program or its job-control parent
  int report_fd_ = -1;   // job-control parent -> test: 'S' when the job stopped
  int control_fd_ = -1;  // test -> job-control parent: 'f' / 'b' to continue it
  int input_fd_ = -1;    // the write end of standard input's pipe
  int output_fd_ = -1;   // the read end of standard output's pipe
  termios initial_modes_{};
  std::optional<std::chrono::microseconds> final_cpu_;
  std::optional<int> status_;
  bool stopped_ = false;
  int rows_, columns_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_;
};

}  // namespace e2e
