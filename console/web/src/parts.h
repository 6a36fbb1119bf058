#pragma once
// The page machine's parts, each one of the platform seam's interfaces, and
// what the programs started in-process share.

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "console/platform.h"
#include "console/square_wave.h"
#include "console/testing/memory_disk.h"
#include "console/vt/key_decoder.h"
#include "console/vt/renderer.h"
#include "console/web/page.h"

namespace con::web {

// Ctrl-C in a program that does not read it as a key: unwinds the program to
// the runner that started it, as the interrupt signal ends a process.
struct ProgramInterrupted {};

// ---- Keys ------------------------------------------------------------------------

// The bytes typed in the page, decided into keys by the one key decoder that
// every program in the page reads from; Ctrl-C (byte 3) is taken out as the
// interrupt, as a terminal's line discipline takes it.
class KeyInput {
 public:
  void feed(std::string_view bytes, Nanoseconds arrival);
  std::optional<Key> next(Nanoseconds now) { return decoder_.next(now); }
  std::optional<Nanoseconds> deadline() const { return decoder_.deadline(); }
  bool interrupt_pending() const { return interrupted_; }
  bool take_interrupt();

 private:
  KeyDecoder decoder_{KeyDecoder::Source::terminal};
  bool interrupted_ = false;
};

// ---- Time --------------------------------------------------------------------------

// The page's monotonic time, sped up for tests; sleeping hands the browser
// its event loop back in slices short enough for keys and blinking.
class PageTime {
 public:
  explicit PageTime(const PageOptions& options);
  Nanoseconds now() const;
  // Waits towards `deadline` in the browser's event loop; keys typed in the
  // page end the wait at once.
  void pause_towards(Nanoseconds deadline) const;
  double speed() const { return speed_; }
  Ticks time_of_day() const;

 private:
  double speed_;
  std::optional<std::int64_t> fixed_time_of_day_;
  double origin_milliseconds_;
};

// ---- Terminal ----------------------------------------------------------------------

class WebTerminal final : public RunnerTerminal {
 public:
  WebTerminal(KeyInput& keys, const PageTime& time, DisplayMode mode, RenderStyle style, bool ctrl_c_recorded);

  void present(const ScreenModel& model, Cursor cursor) override;
  std::optional<Key> read_key() override;
  std::optional<Key> read_key_until(Nanoseconds deadline, bool& timed_out) override;
  void suspend_for_command() override;
  void resume_after_command() override;
  void resume_after_program() override;
  void switch_display(DisplayMode mode, int column) override;
  void set_pc_defaults_as_terminal_defaults(bool on) override;
  std::optional<Cursor> query_cursor_position() override;
  void adopt_program_screen(const ScreenModel& model, Cursor cursor) override;
  bool take_interrupt() override;
  // The page shows no window title of the program's, and its terminal
  // keeps the page's size.
  void set_title(std::string_view) override {}
  void ask_window_size(int, int) override {}

  // Keeps drawn blinking going and ends the program on Ctrl-C while it
  // waits for anything; one slice of waiting towards `deadline`.
  void wait_towards(Nanoseconds deadline);
  // The program's end: blinking cells lit, attributes reset, cursor shown.
  void give_back();

 private:
  std::optional<Key> next_key(std::optional<Nanoseconds> until, bool& timed_out);
  void end_if_interrupted();
  void refresh_blink();

  KeyInput& keys_;
  const PageTime& time_;
  Renderer renderer_;
  bool ctrl_c_recorded_;
  bool given_back_ = false;
  std::optional<ScreenModel> shown_;
  Cursor shown_cursor_{1, 1};
  std::string out_;
};

// ---- Clock -------------------------------------------------------------------------

class WebClock final : public TickClock {
 public:
  WebClock(const PageTime& time, WebTerminal& terminal) : time_(time), terminal_(terminal) {}
  Nanoseconds now() override { return time_.now(); }
  Ticks ticks_since_midnight() override;
  void sleep_until(Nanoseconds deadline) override;

 private:
  const PageTime& time_;
  WebTerminal& terminal_;
};

// ---- Tones -------------------------------------------------------------------------

// Each tone rendered by the speaker's square wave and handed to Web Audio,
// which the page schedules at its start; silent when the clock is sped up.
class WebTones final : public ToneOutput {
 public:
  explicit WebTones(const PageTime& time) : time_(time) {}
  void play(Tone tone, Nanoseconds start) override;
  Nanoseconds played_until(Nanoseconds now) override { return now; }
  void silence() override;

 private:
  static constexpr unsigned rate = 48000;
  const PageTime& time_;
  std::vector<std::int16_t> samples_;
};

// ---- The runner's host --------------------------------------------------------------

// The page as the batch runner sees it: the runner at /runbat, no search path
// of the machine's (the episodes are the module's own), paths kept as DOS
// paths, the browser's local time.
class WebHost final : public HostLookups {
 public:
  std::string own_location() override { return "/runbat"; }
  std::vector<std::string> search_folders(std::string_view) override { return {}; }
  std::optional<std::string> program_file(const std::string&, const std::string&) override { return std::nullopt; }
  std::optional<std::string> dos_path(const std::string& path) override;
  std::int64_t seconds_now() override;
  std::optional<std::tm> local_time(std::int64_t seconds) override;
  bool ended_by_interrupt(const ProgramEnd& end) override;
};

// ---- Drive C: ---------------------------------------------------------------------

// The memory disk seen from one of its folders (a program's current folder
// as its root), telling the page of every change so it can store the disk.
class FolderView final : public FileSystem, public FolderCalls {
 public:
  FolderView(testing::MemoryDisk& disk, std::string root) : disk_(disk), root_(std::move(root)) {}
  const std::string& root() const { return root_; }
  std::string on_disk(const std::string& path) const;

  std::unique_ptr<InputFile> open_input(const std::string& name, int& error) override;
  std::unique_ptr<OutputFile> open_output(const std::string& name, int& error) override;
  std::unique_ptr<OutputFile> open_append(const std::string& name, int& error) override;
  void empty_existing(const std::string& name) override;

  std::optional<std::vector<FolderEntry>> list(const std::string& folder) override;
  std::optional<std::string> find_any_case(const std::string& folder, const std::string& name) override;
  bool is_folder(const std::string& path) override;
  int remove_file(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int make_folder(const std::string& path) override;
  int remove_folder(const std::string& path) override;
  std::optional<std::uintmax_t> free_space(const std::string& folder) override;

 private:
  testing::MemoryDisk& disk_;
  std::string root_;  // "" or "FOLDER/SUB/"
};

}  // namespace con::web
