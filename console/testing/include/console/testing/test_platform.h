#pragma once
// The platform the tests drive: a virtual clock (a wait advances it at once),
// scripted keys that arrive at chosen virtual times, recorded commands, tones
// and frames, and the real file calls in a scratch folder.

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/platform.h"
#include "console/posix/files.h"
#include "console/posix/folders.h"

namespace con::testing {

class TestPlatform;

// A row of the model without its trailing blanks.
std::string trimmed_row(const ScreenModel& screen, int row);

// The error number a step ends with, 0 when it ends without a fatal error.
int fatal_number(const std::function<void()>& step);

// How a child process runs a step: as the unprivileged user nobody (when the
// tests run as root), and with a file-size limit in bytes (a full disk).
struct ChildLimits {
  bool unprivileged = false;
  std::optional<unsigned long> file_size_limit;
};
inline constexpr unsigned nobody = 65534;

// Runs `work` in a child process under `limits` and returns its result (0-254),
// or -1 when the child could not take the limits or died.
int result_in_child(const std::function<int()>& work, ChildLimits limits);
// The error number `step` ends with in such a child (see fatal_number).
int fatal_number_in_child(const std::function<void()>& step, ChildLimits limits);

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

class ScriptedTerminal final : public Terminal {
 public:
  explicit ScriptedTerminal(VirtualClock& clock) : clock_(clock) {}

  void present(const ScreenModel& model, Cursor cursor) override;
  std::optional<Key> read_key() override;
  std::optional<Key> read_key_until(Nanoseconds deadline, bool& timed_out) override;
  void suspend_for_command() override { ++suspends; }
  void resume_after_command() override { ++resumes; }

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

class TestPlatform final : public Platform {
 public:
  // Files live in `scratch` (a fresh temporary folder when omitted, removed
  // again at the end).
  explicit TestPlatform(std::optional<std::filesystem::path> scratch = std::nullopt);
  ~TestPlatform() override;

  Terminal& terminal() override { return terminal_; }
  TickClock& clock() override { return clock_; }
  CommandInterpreter& interpreter() override { return interpreter_; }
  ToneOutput& tones() override { return tones_; }
  FileSystem& files() override { return *files_; }
  std::string command_line_tail() override { return tail; }
  FolderCalls& folders() override { return *folders_; }
  ProcessRunner& programs() override { return programs_; }

  ScriptedTerminal& keys() { return terminal_; }
  VirtualClock& virtual_clock() { return clock_; }
  RecordingInterpreter& commands() { return interpreter_; }
  RecordingToneOutput& tone_log() { return tones_; }
  RecordingProcessRunner& program_log() { return programs_; }
  const std::filesystem::path& scratch() const { return scratch_; }
  // The whole content of a file in the scratch folder (nullopt if missing).
  std::optional<std::string> file_bytes(const std::string& name) const;

  std::string tail;

 private:
  std::filesystem::path scratch_;
  bool owns_scratch_ = false;
  VirtualClock clock_;
  ScriptedTerminal terminal_{clock_};
  RecordingInterpreter interpreter_;
  RecordingToneOutput tones_;
  std::unique_ptr<PosixFileSystem> files_;
  std::unique_ptr<PosixFolderCalls> folders_;
  RecordingProcessRunner programs_;
};

}  // namespace con::testing
