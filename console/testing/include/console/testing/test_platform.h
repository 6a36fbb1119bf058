#pragma once
// The platform the tests drive: a virtual clock (a wait advances it at once),
// scripted keys that arrive at chosen virtual times, recorded commands, tones
// and frames, and files in memory (the test-support library puts real ones in
// a scratch folder under it instead).

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/dos_command.h"
#include "console/platform.h"
#include "console/testing/memory_disk.h"

namespace con::testing {

class TestPlatform;

// A row of the model without its trailing blanks.
std::string trimmed_row(const ScreenModel& screen, int row);

// The error number a step ends with, 0 when it ends without a fatal error.
int fatal_number(const std::function<void()>& step);

// Writes `bytes` as the whole of `name` and puts it in place: 0 or the error number.
int write_whole_file(FileSystem& files, const std::string& name, std::string_view bytes);

// set_random_state(console, state), declared beside the Console it reaches
// into, is defined here: only tests may put the generator in a chosen state.

class VirtualClock final : public TickClock {
 public:
  Nanoseconds now() override { return now_; }
  Ticks ticks_since_midnight() override;
  void sleep_until(Nanoseconds deadline) override;

  void advance(Nanoseconds by) { now_ += by; }
  // The time of day at the clock's start; the random seed follows from it.
  Ticks time_of_day_at_start{Ticks(12 * 3600 * 18)};
  // Every sleep, as (from, to), so tests can check waits.
  std::vector<std::pair<Nanoseconds, Nanoseconds>> sleeps;
  std::function<void()> on_sleep;  // called after each sleep (the terminal drains keys)

 private:
  // Part-way into a tick, so a wait of N ticks lasts between N-1 and N.
  static constexpr Nanoseconds start_ = tick_start(1000) + Nanoseconds(20'000'000);
  Nanoseconds now_ = start_;
};

class ScriptedTerminal final : public RunnerTerminal {
 public:
  explicit ScriptedTerminal(VirtualClock& clock) : clock_(clock) {}

  void present(const ScreenModel& model, Cursor cursor) override;
  std::optional<Key> read_key() override;
  std::optional<Key> read_key_until(Nanoseconds deadline, bool& timed_out) override;
  void suspend_for_command() override { ++suspends; }
  void resume_after_command() override { ++resumes; }
  void resume_after_program() override { ++resumes; }
  void adopt_program_screen(const ScreenModel&, Cursor cursor) override { program_screens_adopted.push_back(cursor); }
  void switch_display(DisplayMode mode, int column) override { display_switches.push_back({mode, column}); }
  void set_pc_defaults_as_terminal_defaults(bool on) override { pc_defaults_as_terminal = on; }
  // Answers with `cursor_report`, as the test says.
  std::optional<Cursor> query_cursor_position() override {
    ++cursor_queries;
    return cursor_report;
  }
  // A Ctrl-C (Key::interrupt) typed by now is taken.
  bool take_interrupt() override;
  void set_title(std::string_view cp437_text) override { titles.emplace_back(cp437_text); }
  void ask_window_size(int columns, int rows) override { window_sizes_asked.push_back({columns, rows}); }

  // Keys typed at virtual time `at` (default: at once). "\r" is Enter, "\b"
  // Backspace and "\x1b" Escape; every other byte is a character key.
  void type(std::string_view text, std::optional<Nanoseconds> at = std::nullopt);
  void press(Key key, std::optional<Nanoseconds> at = std::nullopt);
  size_t keys_left() const { return keys_.size(); }

  // What the terminal was last asked to show, and how often.
  ScreenModel shown;
  Cursor shown_cursor;
  int presents = 0;
  int suspends = 0;
  int resumes = 0;
  struct DisplaySwitch {
    DisplayMode mode;
    int column;
  };
  std::vector<DisplaySwitch> display_switches;
  bool pc_defaults_as_terminal = true;
  std::optional<Cursor> cursor_report;
  int cursor_queries = 0;
  std::vector<std::string> titles;  // as set, in order
  struct WindowSize {
    int columns;
    int rows;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
  };
  std::vector<WindowSize> window_sizes_asked;
  // Where each program left the cursor, as the runner adopted its full screen.
  std::vector<Cursor> program_screens_adopted;
  // Optional observer of every present (a benchmark feeds a real renderer).
  std::function<void(const ScreenModel&, Cursor)> on_present;

 private:
  VirtualClock& clock_;
  std::deque<std::pair<Nanoseconds, Key>> keys_;
};

// Records every command line; runs it through `delegate` when one is set.
class RecordingInterpreter final : public CommandInterpreter {
 public:
  CommandResult run(std::string_view command_line) override;
  std::vector<std::string> commands;
  CommandInterpreter* delegate = nullptr;
  // Returned when there is no delegate: by default every echo went well (the
  // test, playing the interpreter, puts the file there itself).
  CommandResult result{0, EchoOutcome::written, {}};
};

// Plays the command interpreter over the file calls it is given: `echo TEXT >
// FILE` is carried out as the real interpreter carries it out, with
// %NAME% taken from `environment`; any other command is answered with `result`.
class EchoingInterpreter final : public CommandInterpreter {
 public:
  explicit EchoingInterpreter(FileSystem& files, EnvironmentLookup environment = nullptr);
  CommandResult run(std::string_view command_line) override;
  CommandResult result;

 private:
  FileSystem& files_;
  EnvironmentLookup environment_;
};

class RecordingToneOutput final : public ToneOutput {
 public:
  void play(Tone tone, Nanoseconds start) override { played.push_back({tone, start}); }
  Nanoseconds played_until(Nanoseconds now) override { return now; }
  void silence() override { ++silences; }
  std::vector<std::pair<Tone, Nanoseconds>> played;
  int silences = 0;
};

// Records every program started and answers with `result`; `on_start` may
// act as the program would (write its hand-off) and choose the answer.
class RecordingProcessRunner final : public ProcessRunner {
 public:
  ProgramEnd run(const ProgramStart& start) override;
  std::vector<ProgramStart> started;
  std::function<ProgramEnd(const ProgramStart&)> on_start;
  ProgramEnd result = ProgramEnd::exited_with(0);
};

// The host as the tests choose it: ';' between the folders of a search
// path, every path already a DOS one, the local time taken as UTC (so a run
// reads the same on every machine) and signal 2 (SIGINT) as the interrupt.
// A program file is one the test names in `program_files`.
class TestHost final : public HostLookups {
 public:
  std::string own_location() override { return location; }
  std::vector<std::string> search_folders(std::string_view value) override { return split_search_path(value, ';'); }
  std::optional<std::string> program_file(const std::string& folder, const std::string& name) override;
  std::optional<std::string> dos_path(const std::string& path) override { return path; }
  std::int64_t seconds_now() override { return seconds; }
  std::optional<std::tm> local_time(std::int64_t at) override;
  bool ended_by_interrupt(const ProgramEnd& end) override;

  std::string location = "C:\\RUNBAT.EXE";
  std::set<std::string> program_files;  // "folder/name"
  std::int64_t seconds = 0;
};

// Hands every call on to the file and folder calls in place, so that what
// holds the platform's files keeps them when a test puts others in place.
class SwitchedFiles final : public FileSystem, public FolderCalls {
 public:
  SwitchedFiles(FileSystem& files, FolderCalls& folders) : files_(&files), folders_(&folders) {}
  void switch_to(FileSystem& files, FolderCalls& folders) {
    files_ = &files;
    folders_ = &folders;
  }

  std::unique_ptr<InputFile> open_input(const std::string& name, int& error) override {
    return files_->open_input(name, error);
  }
  std::unique_ptr<OutputFile> open_output(const std::string& name, int& error) override {
    return files_->open_output(name, error);
  }
  std::unique_ptr<OutputFile> open_append(const std::string& name, int& error) override {
    return files_->open_append(name, error);
  }
  void empty_existing(const std::string& name) override { files_->empty_existing(name); }
  std::optional<std::vector<FolderEntry>> list(const std::string& folder) override { return folders_->list(folder); }
  std::optional<std::string> find_any_case(const std::string& folder, const std::string& name) override {
    return folders_->find_any_case(folder, name);
  }
  bool is_folder(const std::string& path) override { return folders_->is_folder(path); }
  int remove_file(const std::string& path) override { return folders_->remove_file(path); }
  int rename(const std::string& from, const std::string& to) override { return folders_->rename(from, to); }
  int make_folder(const std::string& path) override { return folders_->make_folder(path); }
  int remove_folder(const std::string& path) override { return folders_->remove_folder(path); }
  std::optional<std::uintmax_t> free_space(const std::string& folder) override { return folders_->free_space(folder); }

 private:
  FileSystem* files_;
  FolderCalls* folders_;
};

class TestPlatform final : public RunnerPlatform {
 public:
  RunnerTerminal& terminal() override { return terminal_; }
  TickClock& clock() override { return clock_; }
  CommandInterpreter& interpreter() override { return interpreter_; }
  ToneOutput& tones() override { return tones_; }
  FileSystem& files() override { return files_; }
  std::string command_line_tail() override { return tail; }
  FolderCalls& folders() override { return files_; }
  ProcessRunner& programs() override { return programs_; }
  TestHost& host() override { return host_; }

  ScriptedTerminal& keys() { return terminal_; }
  VirtualClock& virtual_clock() { return clock_; }
  RecordingInterpreter& commands() { return interpreter_; }
  RecordingToneOutput& tone_log() { return tones_; }
  RecordingProcessRunner& program_log() { return programs_; }
  // The files in memory, where tests inject their faults.
  MemoryDisk& disk() { return disk_; }
  // Puts other file and folder calls in place of the disk in memory (and
  // the disk back, given it); what already holds files() follows.
  void use_files(FileSystem& files, FolderCalls& folders) { files_.switch_to(files, folders); }

  // Setting up and looking, through the file and folder calls in place.
  // put_file writes `bytes` as the whole of `name` and fails the test when
  // the calls refuse it; put_folder makes a folder.
  void put_file(const std::string& name, std::string_view bytes);
  void put_folder(const std::string& path);
  // The whole content of a file (nullopt if it cannot be read).
  std::optional<std::string> file_bytes(const std::string& name);
  // The names in a folder ("" the platform's own), in order.
  std::set<std::string> names(const std::string& folder = "");

  std::string tail;

 private:
  VirtualClock clock_;
  ScriptedTerminal terminal_{clock_};
  RecordingInterpreter interpreter_;
  RecordingToneOutput tones_;
  MemoryDisk disk_;
  SwitchedFiles files_{disk_, disk_};
  RecordingProcessRunner programs_;
  TestHost host_;
};

}  // namespace con::testing
