#pragma once
// The terminal on standard input and output: the one owner of termios, the
// file descriptors and the signal handlers. Output is rendered and written in
// one write per present; input is read whenever the program blocks (also in
// waits) and decoded with real arrival times.

#include <optional>
#include <string>

#include "console/platform.h"
#include "console/vt/key_decoder.h"
#include "console/vt/renderer.h"

namespace con {

// The monotonic clock every wait and key arrival is measured on.
Nanoseconds monotonic_now();

// What Ctrl-C (SIGINT) does: end the program, as it does every episode, or
// be recorded and read as an interrupt (Key::interrupt, take_interrupt), as
// the batch runner has it.
enum class CtrlC { ends_program, recorded };

class PosixTerminal final : public Terminal {
 public:
  PosixTerminal(DisplayMode mode, RenderStyle style, int in_fd = 0, int out_fd = 1,
                CtrlC ctrl_c = CtrlC::ends_program);
  // Gives the terminal back as it was found, the screen left as it is.
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void present(const ScreenModel& model, Cursor cursor) override;
  std::optional<Key> read_key() override;
  std::optional<Key> read_key_until(Nanoseconds deadline, bool& timed_out) override;
  void suspend_for_command() override;
  void resume_after_command() override;
  void switch_display(DisplayMode mode, int column) override;
  void set_pc_defaults_as_terminal_defaults(bool on) override;
  std::optional<Cursor> query_cursor_position() override;
  bool take_interrupt() override;

  // How long the terminal has to answer the cursor query.
  static constexpr Nanoseconds cursor_report_timeout = std::chrono::milliseconds(200);

  // Drawn blinking turns blinking cells on and off this often.
  static constexpr Nanoseconds blink_half_period = std::chrono::milliseconds(250);

  // Sleeps until `deadline`, keeping keys queued and handling resizes,
  // Ctrl-Z and drawn blinking meanwhile.
  void wait_until(Nanoseconds deadline);
  // The terminal's bell, at once (sound over a remote session).
  void ring_bell();

 private:
  // One round of waiting on the signal pipe and (when `take_keys`) standard
  // input, until input or a signal comes or `deadline` passes.
  void serve_once(std::optional<Nanoseconds> deadline, bool take_keys = true);
  void read_input();
  void handle_signals();
  void stop_for_job_control();
  void take_back_if_foreground(bool repaint_whole);
  void discard_recorded_signals();
  void refresh_blink(Nanoseconds now);
  std::optional<Nanoseconds> next_blink_change(Nanoseconds now) const;
  void enter_raw_mode();
  void leave_raw_mode();
  void update_size();
  void repaint();
  void write_all(const std::string& bytes);
  void prepare_emergency_reset();

  DisplayMode mode_;
  Renderer renderer_;
  KeyDecoder decoder_;
  int in_fd_;
  int out_fd_;
  bool in_is_tty_ = false;
  bool input_ended_ = false;
  bool suspended_ = false;  // a command runs with the terminal in its normal mode
  bool released_ = false;   // given back for Ctrl-Z, not yet in the foreground again
  CtrlC ctrl_c_;
  bool interrupted_ = false;  // a recorded Ctrl-C not yet read
  int signal_pipe_[2] = {-1, -1};
  std::optional<ScreenModel> shown_;  // the last model presented, for repaints
  Cursor shown_cursor_;
  std::string out_;
};

}  // namespace con
