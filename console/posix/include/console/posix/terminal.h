#pragma once
// The terminal on standard input and output: the one owner of termios, the
// file descriptors and the signal handlers. Output is rendered and written in
// one write per present; input is read a key at a time when one is wanted and
// decoded with real arrival times.

#include <optional>
#include <string>

#include "console/platform.h"
#include "console/vt/key_decoder.h"
#include "console/vt/renderer.h"

namespace con {

// The monotonic clock every wait and key arrival is measured on.
Nanoseconds monotonic_now();

class PosixTerminal final : public Terminal {
 public:
  PosixTerminal(DisplayMode mode, RenderStyle style, int in_fd = 0, int out_fd = 1);
  // Gives the terminal back as it was found, the screen left as it is.
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void present(const ScreenModel& model, Cursor cursor) override;
  std::optional<Key> read_key() override;
  std::optional<Key> read_key_until(Nanoseconds deadline, bool& timed_out) override;
  void suspend_for_command() override;
  void resume_after_command() override;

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
  // The read path: what standard input is, and bytes taken one at a time.
  enum class InputKind { terminal, file, stream };
  void classify_input();
  // read_key, or read_key_until when `until` is set.
  std::optional<Key> next_key(std::optional<Nanoseconds> until, bool& timed_out);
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
  void drop_typed_keys();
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

  DisplayMode mode_;
  Renderer renderer_;
  KeyDecoder decoder_;
  int in_fd_;
  int out_fd_;
  bool in_is_tty_ = false;
  bool input_ended_ = false;
  InputKind input_kind_ = InputKind::stream;
  size_t waiting_bytes_ = 0;  // known to be readable without blocking
  Nanoseconds waiting_seen_at_{0};  // when they were seen waiting
  // A file is read ahead in blocks and wound back by what was not used.
  static constexpr size_t read_ahead_size = 64 * 1024;
  std::string ahead_;
  size_t ahead_used_ = 0;
  bool size_message_shown_ = false;
  bool suspended_ = false;  // a command runs with the terminal in its normal mode
  bool released_ = false;   // given back for Ctrl-Z, not yet in the foreground again
  int signal_pipe_[2] = {-1, -1};
  std::optional<ScreenModel> shown_;  // the last model presented, for repaints
  Cursor shown_cursor_;
  std::string out_;
};

}  // namespace con
