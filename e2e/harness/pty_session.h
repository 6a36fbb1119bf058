#pragma once
// Runs a real episode binary in a pseudo-terminal of a chosen size, feeds it
// keys and reads its output through a terminal emulator, so tests can look at
// the screen a user would see: cells with their colours, and the cursor.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

using namespace std::chrono_literals;

// The binary named `name` in the build's output folder (EPISODES_BIN).
std::filesystem::path episode_binary(const std::string& name);

// A fresh folder, removed with everything in it at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The whole content of a file in the folder, nullopt if it is missing.
  std::optional<std::string> file(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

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
};

// One screen cell as the terminal shows it. Colours are PC colour numbers
// (0-15), -1 for the terminal's default colour.
struct ScreenCell {
  std::string text;  // UTF-8, "" for a cell never written
  int foreground = -1;
  int background = -1;
  bool blink = false;
  bool bold = false;
};

class PtySession {
 public:
  PtySession(const std::filesystem::path& program, SessionOptions options);
  ~PtySession();  // kills the program if it still runs
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void type(std::string_view bytes);
  void resize(int rows, int columns);
  void send_signal(int sig);

  // Reads the program's output until `condition` holds or `timeout` passes;
  // true when it holds.
  bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s);
  bool wait_for_text(std::string_view text, std::chrono::milliseconds timeout = 10s);
  // Waits for the program to end, reading its output meanwhile: its exit
  // status, 128+n when a signal ended it, nullopt on timeout.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = 10s);

  // Waits until the program has stopped (job control); true if it has.
  bool wait_for_stop(std::chrono::milliseconds timeout = 10s);
  // The pseudo-terminal's current modes, as the program left them.
  termios modes() const;

  // Rows and columns from 1.
  ScreenCell cell(int row, int column) const;
  std::string row_text(int row) const;  // blanks for unwritten cells, trailing blanks kept
  std::string screen_text() const;      // all rows, joined by newlines
  std::pair<int, int> cursor() const;   // (row, column)
  const std::string& output() const { return output_; }  // every byte received
  pid_t pid() const { return pid_; }
  // The program's CPU time (user + system) so far, from /proc.
  std::chrono::microseconds cpu_time() const;

 private:
  void pump(std::chrono::milliseconds timeout);
  void reap(bool block);

  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  bool stopped_ = false;
  int rows_, columns_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_;
};

}  // namespace e2e
