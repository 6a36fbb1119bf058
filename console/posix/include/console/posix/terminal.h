#pragma once
// The terminal on standard input and output: the one owner of termios, the
// file descriptors and the signal handlers. Output is rendered and written in
// one write per present; input is read a key at a time when one is wanted and
// decoded with real arrival times.
//
// Escape sequences it sends itself, besides the renderer's (display.h):
//   ESC [ 6 n          DSR, where is the cursor (the batch runner, after a program)
//   ESC [ 22 ; 0 t     XTWINOPS, push the terminal's own title, before the first TITLE
//   ESC ] 2 ; text BEL OSC 2, the window's title (cmd.exe's TITLE)
//   ESC [ 23 ; 0 t     XTWINOPS, pop it again, at the end and in the ending signal's reset
//   ESC [ 8 ; r ; c t  XTWINOPS, the window asked for r rows and c columns (cmd.exe's MODE)
// None of them on plain output (a pipe, a file, a dumb terminal).

#include <termios.h>

#include <memory>
#include <optional>
#include <string>

#include "console/platform.h"
#include "console/vt/key_decoder.h"
#include "console/vt/renderer.h"

namespace con {

namespace signals {
class Handlers;
}

// Opens /dev/null on any of descriptors 0-2 that is closed, so that nothing
// the program opens later is taken for standard input or output. Throws
// std::system_error when it cannot.
void open_missing_standard_descriptors();

// What Ctrl-C (SIGINT) does: end the program, as it does every episode, or
// be recorded and read as an interrupt (Key::interrupt, take_interrupt), as
// the batch runner has it.
enum class CtrlC { ends_program, recorded };

class PosixTerminal final : public RunnerTerminal {
 public:
  PosixTerminal(DisplayMode mode, RenderStyle style, int in_fd = 0, int out_fd = 1, CtrlC ctrl_c = CtrlC::ends_program);
  // Gives the terminal back as it was found, the screen left as it is.
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void present(const ScreenModel& model, Cursor cursor) override;
  std::optional<Key> read_key() override;
  std::optional<Key> read_key_until(Nanoseconds deadline, bool& timed_out) override;
  void suspend_for_command() override;
  void resume_after_command() override;
  void resume_after_program() override;
  void adopt_program_screen(const ScreenModel& model, Cursor cursor) override;
  void switch_display(DisplayMode mode, int column) override;
  void set_pc_defaults_as_terminal_defaults(bool on) override;
  std::optional<Cursor> query_cursor_position() override;
  bool take_interrupt() override;
  void set_title(std::string_view cp437_text) override;
  void ask_window_size(int columns, int rows) override;

  // How long the terminal has to answer the cursor query.
  static constexpr Nanoseconds cursor_report_timeout = std::chrono::milliseconds(200);

  // Drawn blinking turns blinking cells on and off this often.
  static constexpr Nanoseconds blink_half_period = std::chrono::milliseconds(250);

  // Sleeps until `deadline`, keeping keys queued and handling resizes,
  // Ctrl-Z and drawn blinking meanwhile.
  void wait_until(Nanoseconds deadline);
  // The terminal's bell, at once (sound over a remote session).
  void ring_bell();

  // The hand-over to a program of the batch runner's (jobs.h's JobTerminal),
  // between suspend_for_command and resume_after_program: the modes found at
  // start are set only once the program's group has the foreground, and the
  // runner's raw mode (the interrupt key a key) is set again before the
  // runner takes the foreground back.
  void hand_to_job();
  void take_from_job();
  // A Ctrl-C reached the program's group: the next take_interrupt has it.
  void record_interrupt() { interrupted_ = true; }

  // Between batch lines the input and the signals are looked at no more
  // often than this, so a line that runs no command costs no system call;
  // and only once the batch has gone on this long since the runner last
  // read a key or a program ended, so that keys typed ahead for the next
  // program (after a PAUSE, say) stay in the terminal for it.
  static constexpr Nanoseconds interrupt_look_interval = std::chrono::milliseconds(20);
  static constexpr Nanoseconds typed_ahead_period = std::chrono::milliseconds(100);

 private:
  // One round of waiting on the signal pipe and (when `take_keys`) standard
  // input, until input or a signal comes or `deadline` passes.
  void serve_once(std::optional<Nanoseconds> deadline, bool take_keys = true);
  // The read path: what standard input is, and bytes taken one at a time.
  enum class InputKind { terminal, file, stream };
  void classify_input();
  // read_key, or read_key_until when `until` is set.
  std::optional<Key> next_key(std::optional<Nanoseconds> until, bool& timed_out);
  std::optional<Key> decoded_key();
  void read_input();
  bool take_waiting_byte();
  void read_one_byte();
  void fill_read_ahead();
  void end_input();
  void give_back_unread_input();
  bool next_byte_is_line_feed();
  bool size_message_holds_keys() const;
  void note_size_message();
  void keep_typed_ahead();
  void take_interrupt_from_typed_ahead();
  void drop_typed_keys();
  void handle_signals();
  void stop_for_job_control();
  void take_back_if_foreground(bool repaint_whole);
  std::optional<Cursor> query_cursor_through_output();
  std::optional<Cursor> in_model(std::optional<Cursor> on_terminal) const;
  std::optional<Cursor> await_cursor_report(int fd, std::string& bytes, bool& ended);
  // Whether a SIGCONT was among them.
  bool discard_recorded_signals();
  void refresh_blink(Nanoseconds now);
  std::optional<Nanoseconds> next_blink_change(Nanoseconds now) const;
  bool in_foreground() const;
  // The one way the terminal is taken and given back: raw mode and the
  // handlers told, and (giving back) the renderer's reset sent.
  void take();
  // `keep_raw_mode`: the modes stay until hand_to_job.
  void give_back(bool keep_raw_mode = false);
  void enter_raw_mode();
  termios raw_modes() const;
  void leave_raw_mode();
  // What was typed, through the interrupt key when Ctrl-C is recorded.
  void feed_typed(std::string_view bytes, Nanoseconds arrival);
  void look_for_interrupt();
  void update_size();
  // One frame, whole: a request to end that comes meanwhile waits for it.
  void write_frame(const std::string& bytes);
  // Gives the terminal back and ends the program by `sig`.
  [[noreturn]] void end_by_signal(int sig);
  void prepare_emergency_reset();
  // The title TITLE set and the size MODE asked for go out at the head of a
  // frame; the terminal's own title comes back at the very end.
  void add_window_requests(std::string& out);
  void restore_title();

  // The self-pipe that signal handlers record on; its descriptors kept
  // above 2. First of the members: when it cannot be made, nothing else is.
  struct SignalPipe {
    SignalPipe();
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;
    int read_end = -1;
    int write_end = -1;
  };
  SignalPipe signal_pipe_;
  DisplayMode mode_;
  RenderStyle style_;
  Renderer renderer_;
  KeyDecoder decoder_;
  int in_fd_;
  int out_fd_;
  bool in_is_tty_ = false;
  bool out_is_tty_ = false;
  bool input_ended_ = false;
  bool taken_ = false;  // raw mode and the renderer's modes are ours
  InputKind input_kind_ = InputKind::stream;
  size_t waiting_bytes_ = 0;        // known to be readable without blocking
  Nanoseconds waiting_seen_at_{0};  // when they were seen waiting
  // A file is read ahead in blocks and wound back by what was not used.
  static constexpr size_t read_ahead_size = size_t{64} * 1024;
  std::string ahead_;
  size_t ahead_used_ = 0;
  bool size_message_shown_ = false;  // the last frame written is the size message
  bool suspended_ = false;           // a command runs with the terminal in its normal mode
  bool released_ = false;            // given back for Ctrl-Z, not yet in the foreground again
  termios saved_modes_{};            // as found, given back at every exit
  std::unique_ptr<signals::Handlers> handlers_;
  CtrlC ctrl_c_;
  bool interrupted_ = false;  // a recorded Ctrl-C not yet read
  bool raw_kept_ = false;     // given back for a program, raw mode kept until it has the foreground
  Nanoseconds next_interrupt_look_{0};
  Nanoseconds last_read_at_{0};       // the last key read or program's end
  std::optional<ScreenModel> shown_;  // the last model presented, for repaints
  Cursor shown_cursor_;
  std::string out_;
  std::optional<std::string> pending_title_;  // set, not yet sent (code page 437)
  bool title_pushed_ = false;                 // the terminal's own title is on its stack
  std::string pending_size_request_;
};

}  // namespace con
