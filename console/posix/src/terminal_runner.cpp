// What the terminal does for the batch runner alone: switching its display,
// asking the terminal where the cursor is, and looking for Ctrl-C between
// batch lines.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "poll_timeout.h"
#include "signals.h"
#include "write_all.h"

#include "console/posix/monotonic_clock.h"
#include "console/posix/terminal.h"
#include "console/vt/cursor_report.h"

namespace con {

// ---- The batch runner's display switch and cursor query ----

void PosixTerminal::switch_display(DisplayMode mode, int column) {
  mode_ = mode;
  renderer_.switch_display(mode, shown_ ? shown_->scroll_count() : 0, column);
  prepare_emergency_reset();
}

void PosixTerminal::set_pc_defaults_as_terminal_defaults(bool on) {
  renderer_.set_pc_defaults_as_terminal_defaults(on);
}

// Reads `fd` until a cursor report is among its bytes, the input ends or
// the report's time is up, serving signals meanwhile. `bytes` keeps what was
// read besides the report.
std::optional<Cursor> PosixTerminal::await_cursor_report(int fd, std::string& bytes, bool& ended) {
  const Nanoseconds deadline = monotonic_now() + cursor_report_timeout;
  std::optional<Cursor> answer;
  while (!answer && !ended && monotonic_now() < deadline) {
    pollfd fds[2] = {{signal_pipe_.read_end, POLLIN, 0}, {fd, POLLIN, 0}};
    if (poll(fds, 2, poll_timeout(deadline)) <= 0) continue;  // timed out, or a signal
    if (fds[0].revents & POLLIN) handle_signals();
    if (!fds[1].revents) continue;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
      answer = vt::take_cursor_report(bytes);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      ended = true;
    }
  }
  return answer;
}

// Asked only of a terminal on both sides; the bytes read while waiting for
// the answer are keys, queued in order once the report is taken out.
std::optional<Cursor> PosixTerminal::query_cursor_position() {
  // A terminal that cannot place the cursor is sent no escape sequence at
  // all, the question included.
  if (suspended_ || released_ || style_.plain_text) return std::nullopt;
  if (!in_is_tty_) return in_model(query_cursor_through_output());
  if (isatty(out_fd_) != 1 || input_ended_) return std::nullopt;
  write_all(out_fd_, vt::cursor_position_request);
  std::string bytes;
  bool ended = false;
  const std::optional<Cursor> answer = await_cursor_report(in_fd_, bytes, ended);
  if (!bytes.empty()) feed_typed(bytes, monotonic_now());
  if (ended) {
    input_ended_ = true;
    decoder_.end_of_input();
  }
  return in_model(answer);
}

// The terminal's rows as the model's: rows out of view are above the top.
std::optional<Cursor> PosixTerminal::in_model(std::optional<Cursor> on_terminal) const {
  if (on_terminal) on_terminal->row += renderer_.rows_out_of_view();
  return on_terminal;
}

// With keys piped in, the answer still comes on the terminal's own input:
// asked where the output is that terminal opened for reading too (as a
// shell leaves it), in the foreground, its modes raw for the moment. What
// else is typed there meanwhile is not the program's input.
std::optional<Cursor> PosixTerminal::query_cursor_through_output() {
  const int flags = fcntl(out_fd_, F_GETFL);
  termios saved{};
  if (!out_is_tty_ || flags < 0 || (flags & O_ACCMODE) != O_RDWR || tcgetpgrp(out_fd_) != getpgrp() ||
      tcgetattr(out_fd_, &saved) != 0) {
    return std::nullopt;
  }
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // An ending signal meanwhile gives these modes back too.
  handlers_->set_saved_modes(out_fd_, saved);
  handlers_->set_owned(true);
  tcsetattr(out_fd_, TCSANOW, &raw);
  write_all(out_fd_, vt::cursor_position_request);
  std::string bytes;
  bool ended = false;
  const std::optional<Cursor> answer = await_cursor_report(out_fd_, bytes, ended);
  tcsetattr(out_fd_, TCSANOW, &saved);
  handlers_->set_owned(taken_);
  handlers_->set_saved_modes(-1, saved);
  return answer;
}

// Called between batch lines: the clock costs no system call, the look at
// the signal pipe and at what was typed does, so it is made only now and
// then. Keys read here wait for the runner's own next key read. A Ctrl-C
// typed before the look stays in the terminal: the runner's next read (a
// key, or the cursor query after the next program) has it.
bool PosixTerminal::take_interrupt() {
  const Nanoseconds now = monotonic_now();
  if (!interrupted_ && now >= next_interrupt_look_ && now - last_read_at_ >= typed_ahead_period) {
    next_interrupt_look_ = now + interrupt_look_interval;
    look_for_interrupt();
  }
  const bool interrupted = interrupted_;
  interrupted_ = false;
  return interrupted;
}

void PosixTerminal::look_for_interrupt() {
  const bool look_at_input =
      ctrl_c_ == CtrlC::recorded && input_kind_ == InputKind::terminal && !input_ended_ && !suspended_ && !released_;
  pollfd fds[2] = {{signal_pipe_.read_end, POLLIN, 0}, {look_at_input ? in_fd_ : -1, POLLIN, 0}};
  if (poll(fds, 2, 0) <= 0) return;
  if (fds[0].revents & POLLIN) handle_signals();
  if (!(fds[1].revents & POLLIN)) return;
  if (size_message_holds_keys()) {
    drop_typed_keys();
  } else {
    keep_typed_ahead();
  }
}

}  // namespace con
