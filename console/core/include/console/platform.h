#pragma once
// The seam between the console and the machine: a terminal (bytes out, keys
// in, size), a tick clock with sleeping, the command interpreter, a tone
// output and the file calls. posix/ holds the real implementation, testing/
// the one the tests drive.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "console/ticks.h"

namespace con {

// ---- Terminal ---------------------------------------------------------------

// One key as the console reads it: an editing key, or a character with its
// code page 437 code. The two stay apart, so that a typed glyph whose code is
// also an editing key's (13, 27, 8) is still just a character. Special keys
// without a character (other arrows, function keys) are the character 0. A
// terminal that records Ctrl-C instead of ending the program (the batch
// runner's) reads it as an interrupt.
struct Key {
  enum class Kind { character, enter, backspace, escape, left_arrow, interrupt };
  Kind kind = Kind::character;
  std::uint8_t code = 0;  // the character's code; 0 for the editing keys

  static Key character(std::uint8_t c) { return Key{Kind::character, c}; }
  static Key enter() { return Key{Kind::enter, 0}; }
  static Key backspace() { return Key{Kind::backspace, 0}; }
  static Key escape() { return Key{Kind::escape, 0}; }
  static Key left() { return Key{Kind::left_arrow, 0}; }
  static Key interrupt() { return Key{Kind::interrupt, 0}; }
  friend bool operator==(const Key&, const Key&) = default;
};

// How a program uses the terminal.
struct DisplayMode {
  enum class Kind {
    full_screen,  // clears and owns the top-left 80 x rows_needed cells
    inline_lines  // writes at the terminal's cursor like a line-oriented program
  };
  Kind kind = Kind::full_screen;
  int rows_needed = screen_rows;
  ScrollRule scroll = ScrollRule::window;

  // The last row a line end scrolls from (the line-oriented display's
  // bottom row, the cursor's line at the start).
  int bottom_row() const { return scrolling_rows(scroll); }

  static DisplayMode full_screen(int rows, ScrollRule scroll = ScrollRule::window) {
    return DisplayMode{Kind::full_screen, rows, scroll};
  }
  static DisplayMode inline_lines(ScrollRule scroll = ScrollRule::window) {
    return DisplayMode{Kind::inline_lines, screen_rows, scroll};
  }
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Makes the terminal show the model with the cursor visible at `cursor`.
  // Called at every point where the program blocks; the real terminal sends
  // only the cells that changed, in one write.
  virtual void present(const ScreenModel& model, Cursor cursor) = 0;
  // Blocks until a key is there; keys typed earlier come first. nullopt once
  // the input has ended and nothing is left queued.
  virtual std::optional<Key> read_key() = 0;
  // Gives the terminal back in its normal mode (for a shell command) and takes
  // it again afterwards; what the command wrote is not in the model.
  virtual void suspend_for_command() = 0;
  virtual void resume_after_command() = 0;
};

// What only the batch runner asks of a terminal beyond an episode's calls: a
// machine layer that runs the runner implements every one of them.
class RunnerTerminal : public Terminal {
 public:
  // As read_key, but gives up at `deadline` on the monotonic clock: `timed_out`
  // is then set and nothing is returned.
  virtual std::optional<Key> read_key_until(Nanoseconds deadline, bool& timed_out) = 0;
  // Starts over with another display policy (the runner's first clear takes
  // the whole screen; after a program it goes on at the terminal's cursor):
  // see Renderer::switch_display. `column` is where a line-oriented display
  // finds the cursor on its bottom row, 0 when not known.
  virtual void switch_display(DisplayMode mode, int column) = 0;
  // Line-oriented: grey and black sent as the terminal's own colours or as
  // real ones (Renderer::set_pc_defaults_as_terminal_defaults).
  virtual void set_pc_defaults_as_terminal_defaults(bool on) = 0;
  // Where the terminal's cursor stands (row and column from 1), from a cursor
  // position report; nullopt when none comes within a short time. Keys that
  // arrive meanwhile stay queued, in order.
  virtual std::optional<Cursor> query_cursor_position() = 0;
  // The return from a program, which drew what no model holds: takes the
  // terminal back as resume_after_command does but sends nothing, so the
  // program's screen and cursor stand until the next present (and the cursor
  // can be asked for).
  virtual void resume_after_program() = 0;
  // After a program on the full screen: what it drew stays on the terminal,
  // taken as the blank `model`, the runner's line going on from `cursor`
  // (Renderer::adopt_program_screen).
  virtual void adopt_program_screen(const ScreenModel& model, Cursor cursor) = 0;
  // Whether a Ctrl-C came (and is now taken) since the last key read or this
  // call; a terminal that lets Ctrl-C end the program never has one.
  virtual bool take_interrupt() = 0;
  // The window's title, in code page 437 (cmd.exe's TITLE), sent with the
  // next present. The terminal's own title comes back when the terminal is
  // given back for good, where the terminal can keep it meanwhile.
  virtual void set_title(std::string_view cp437_text) = 0;
  // Asks the window for `columns` by `rows` cells (cmd.exe's MODE), with the
  // next present; the model stays 80x25 whatever the window does.
  virtual void ask_window_size(int columns, int rows) = 0;
};

// ---- Clock ------------------------------------------------------------------

class TickClock {
 public:
  virtual ~TickClock() = default;
  // A monotonic instant; waits are measured on it, never on the time of day.
  virtual Nanoseconds now() = 0;
  // The local time of day since midnight, in whole system ticks.
  virtual Ticks ticks_since_midnight() = 0;
  // Sleeps (without spinning) until `deadline` on the monotonic clock, keeping
  // the terminal served meanwhile (keys queued, resizes and signals handled).
  virtual void sleep_until(Nanoseconds deadline) = 0;
};

// ---- Command interpreter ----------------------------------------------------

// What became of an `echo ... > FILE` that the interpreter carried out itself.
enum class EchoOutcome {
  not_an_echo,        // the command was something else
  written,            // FILE now holds exactly what was echoed
  not_created,        // FILE could not be created or replaced (it may hold anything)
  not_written_whole,  // FILE was created but the disk took only part of it
};

struct CommandResult {
  // 0, or the error number when the interpreter could not be started at all
  // (53, 76, 7, ...).
  int start_error = 0;
  EchoOutcome echo = EchoOutcome::not_an_echo;
  // The interpreter's own complaint ("File creation error"), empty if none;
  // the console shows it at its cursor, as the PC's interpreter did.
  std::string message;
};

class CommandInterpreter {
 public:
  virtual ~CommandInterpreter() = default;
  // Carries out one DOS command line (already cut to 124 characters) with the
  // program's environment and waits for it. Its own complaints are not shown
  // here: the console shows them from the result.
  virtual CommandResult run(std::string_view command_line) = 0;
};

// ---- Tone output ------------------------------------------------------------

// One queued sound: a square wave at 1193180/divisor Hz, or silence when the
// divisor is 0, for a duration in play ticks.
struct Tone {
  std::uint32_t divisor = 0;
  PlayTicks duration{0};
  friend bool operator==(const Tone&, const Tone&) = default;
};

class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  // Sounds `tone` from the monotonic instant `start` on (notes arrive in order,
  // each starting where the one before ended).
  virtual void play(Tone tone, Nanoseconds start) = 0;
  // The monotonic instant up to which the device has really sounded what it
  // was given; an output with no device reports `now`.
  virtual Nanoseconds played_until(Nanoseconds now) = 0;
  // Stops the sound at once and drops what is queued.
  virtual void silence() = 0;
};

// ---- Files ------------------------------------------------------------------

// A file opened for reading; `read` returns the bytes read, 0 at the end.
class InputFile {
 public:
  virtual ~InputFile() = default;
  virtual size_t read(char* buffer, size_t size) = 0;
};

// A file being written. Where the folder allows, the bytes go to a new file
// beside the named one, which replaces it whole only on `commit`; destroying
// it uncommitted drops the new file, so a failure never leaves half a file.
// Where the folder refuses a new file, the old one is written in place.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Returns the number of bytes written; fewer than asked means the disk is full.
  virtual size_t write(std::string_view bytes) = 0;
  // Returns 0 or an error number.
  virtual int commit() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // `name` is already upper-cased and checked. On failure `error` gets the
  // error number and the result is null.
  virtual std::unique_ptr<InputFile> open_input(const std::string& name, int& error) = 0;
  virtual std::unique_ptr<OutputFile> open_output(const std::string& name, int& error) = 0;
  // Adds to the end of `name` in place, as `>>` does: what the file held stays
  // whatever becomes of the new bytes (a crash may lose only those), and a
  // link in its place stays a link. A last byte 26 (the end of a DOS text) is
  // written over. A missing file is made as open_output makes it.
  virtual std::unique_ptr<OutputFile> open_append(const std::string& name, int& error) = 0;
  // Cuts an existing file to length 0 in place (or removes it where no
  // descriptor is left to cut it with), so that a hand-off that could not be
  // written leaves nothing of an earlier one. A missing file is left missing;
  // a file open_output would refuse for its own sake is left as it is.
  virtual void empty_existing(const std::string& name) = 0;
};

// ---- Folders ------------------------------------------------------------------

// The folder calls a command interpreter makes beside the file calls. Paths
// are relative to the platform's folder ("" is that folder itself), with "/"
// between their parts. Each returns 0 or an error number.
struct FolderEntry {
  std::string name;
  bool is_folder = false;
  std::uintmax_t size = 0;
  std::int64_t modified_seconds = 0;  // since the epoch, local time of the file
};

class FolderCalls {
 public:
  virtual ~FolderCalls() = default;
  // The entries of `folder`, "." and ".." left out; nullopt when it is no folder.
  virtual std::optional<std::vector<FolderEntry>> list(const std::string& folder) = 0;
  // The name in `folder` that matches `name` whatever its case: the exact
  // upper-case name first, then the name as given, then any other spelling.
  virtual std::optional<std::string> find_any_case(const std::string& folder, const std::string& name) = 0;
  virtual bool is_folder(const std::string& path) = 0;
  virtual int remove_file(const std::string& path) = 0;
  // Refused (not replaced) when `to` exists already.
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int make_folder(const std::string& path) = 0;
  virtual int remove_folder(const std::string& path) = 0;
  // Bytes free on the disk holding `folder`, nullopt when unknown.
  virtual std::optional<std::uintmax_t> free_space(const std::string& folder) = 0;
};

// ---- Programs -------------------------------------------------------------------

// A program started with its own argument and environment lists, never
// through a shell, in `folder` (relative to the platform's folder).
struct ProgramStart {
  std::string program;                   // the executable's path on the machine
  std::vector<std::string> arguments;    // argv[1] on
  std::vector<std::string> environment;  // NAME=VALUE
  std::string folder;
};

struct ProgramEnd {
  enum class Kind { exited, signalled, not_started };
  Kind kind = Kind::exited;
  int code = 0;  // the exit code, the signal's number, or the error number
  static ProgramEnd exited_with(int c) { return ProgramEnd{Kind::exited, c}; }
  static ProgramEnd signalled_by(int s) { return ProgramEnd{Kind::signalled, s}; }
  static ProgramEnd not_started(int e) { return ProgramEnd{Kind::not_started, e}; }
  friend bool operator==(const ProgramEnd&, const ProgramEnd&) = default;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Starts the program on the terminal and waits until it has ended.
  virtual ProgramEnd run(const ProgramStart& start) = 0;
};

// ---- The runner's host ------------------------------------------------------

// What the batch runner asks about the machine it runs on, beyond its files
// and programs: where things are, how paths are written, the local time and
// how a program ended.
class HostLookups {
 public:
  virtual ~HostLookups() = default;
  // The runner's own program file, as an absolute path of this machine.
  virtual std::string own_location() = 0;
  // The folders a search-path value (PATH) names, in order, empty parts left out.
  virtual std::vector<std::string> search_folders(std::string_view value) = 0;
  // The absolute path of `name` in `folder` when it is a program file that
  // can be run, nullopt otherwise.
  virtual std::optional<std::string> program_file(const std::string& folder, const std::string& name) = 0;
  // A path of this machine as a DOS path relative to the current folder
  // (drive C:), with '\\' between its parts; nullopt when it lies outside.
  virtual std::optional<std::string> dos_path(const std::string& path) = 0;
  // The calendar time now, in seconds since the epoch.
  virtual std::int64_t seconds_now() = 0;
  // An instant in seconds since the epoch as the local date and time of
  // day; nullopt when the machine cannot tell.
  virtual std::optional<std::tm> local_time(std::int64_t seconds) = 0;
  // Whether a program was ended by the user's interrupt (Ctrl-C).
  virtual bool ended_by_interrupt(const ProgramEnd& end) = 0;
};

// The folders of a search path whose parts `separator` divides, in order,
// empty parts left out.
std::vector<std::string> split_search_path(std::string_view value, char separator);

// ---- The whole machine --------------------------------------------------------

class Platform {
 public:
  virtual ~Platform() = default;
  virtual Terminal& terminal() = 0;
  virtual TickClock& clock() = 0;
  virtual CommandInterpreter& interpreter() = 0;
  virtual ToneOutput& tones() = 0;
  virtual FileSystem& files() = 0;
  // The program's command-line tail (what followed its name), as DOS passed it.
  virtual std::string command_line_tail() = 0;
};

// The machine as the batch runner needs it: its terminal, folder calls and
// programs on top of an episode's platform.
class RunnerPlatform : public Platform {
 public:
  RunnerTerminal& terminal() override = 0;
  virtual FolderCalls& folders() = 0;
  virtual ProcessRunner& programs() = 0;
  virtual HostLookups& host() = 0;
};

}  // namespace con
