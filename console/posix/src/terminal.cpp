#include "console/posix/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace con {

// ---- Signal state ----
//
// Signal handlers can reach only static storage, so what they need lives
// here, filled in before they are installed: the self-pipe that records
// signals, and for the fatal ones the reset bytes and the saved modes.
namespace {

constexpr int recorded_signals[] = {SIGWINCH, SIGTSTP, SIGCONT};
constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT};

struct SignalState {
  int pipe_write = -1;
  int out_fd = 1;
  int tty_fd = -1;
  termios saved_modes{};
  char reset[64] = {};
  size_t reset_length = 0;
  volatile sig_atomic_t owns_terminal = 0;  // raw mode set and our modes sent
  struct sigaction previous[NSIG] = {};
};
SignalState signal_state;

void record_signal(int sig) {
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(sig);
  [[maybe_unused]] ssize_t n = write(signal_state.pipe_write, &byte, 1);
  errno = saved_errno;
}

// Writes the precomputed reset, restores the modes, and lets the signal end
// the program by its default action (the handler was installed one-shot).
void give_back_and_die(int sig) {
  if (signal_state.owns_terminal) {
    [[maybe_unused]] ssize_t n = write(signal_state.out_fd, signal_state.reset, signal_state.reset_length);
    if (signal_state.tty_fd >= 0) tcsetattr(signal_state.tty_fd, TCSANOW, &signal_state.saved_modes);
  }
  raise(sig);
}

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(sig, &action, &signal_state.previous[sig]);
  // A signal the caller chose to ignore (a job started with `nohup`, say) stays ignored.
  if (signal_state.previous[sig].sa_handler == SIG_IGN && sig != SIGXFSZ && sig != SIGSEGV && sig != SIGABRT)
    sigaction(sig, &signal_state.previous[sig], nullptr);
}

void uninstall(int sig) { sigaction(sig, &signal_state.previous[sig], nullptr); }

// The "on" half of the drawn blinking period comes first.
bool blink_visible_at(Nanoseconds now) { return (now / PosixTerminal::blink_half_period) % 2 == 0; }

// A poll timeout in whole milliseconds, rounded up so a wait never wakes
// before its deadline and spins.
int poll_timeout(std::optional<Nanoseconds> deadline) {
  if (!deadline) return -1;
  const Nanoseconds left = std::max(*deadline - monotonic_now(), Nanoseconds(0));
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<decltype(ms)>(ms, 1'000'000'000));
}

Nanoseconds to_nanoseconds(const timespec& ts) {
  return Nanoseconds(static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec);
}

}  // namespace

Nanoseconds monotonic_now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return to_nanoseconds(ts);
}

// ---- Set-up and giving back ----

PosixTerminal::PosixTerminal(DisplayMode mode, RenderStyle style, int in_fd, int out_fd)
    : mode_(mode), renderer_(mode, style), in_fd_(in_fd), out_fd_(out_fd) {
  if (pipe2(signal_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no signal pipe");
  in_is_tty_ = isatty(in_fd_) == 1;
  signal_state.pipe_write = signal_pipe_[1];
  signal_state.out_fd = out_fd_;
  signal_state.tty_fd = in_is_tty_ ? in_fd_ : -1;
  if (in_is_tty_) tcgetattr(in_fd_, &signal_state.saved_modes);
  const std::string reset = Renderer::emergency_reset(mode_);
  std::memcpy(signal_state.reset, reset.data(), reset.size());
  signal_state.reset_length = reset.size();

  for (int sig : recorded_signals) install(sig, record_signal, SA_RESTART);
  for (int sig : fatal_signals) install(sig, give_back_and_die, static_cast<int>(SA_RESETHAND));
  install(SIGXFSZ, SIG_IGN, 0);  // a file-size limit then shows as short writes

  update_size();
  enter_raw_mode();
}

PosixTerminal::~PosixTerminal() {
  out_.clear();
  renderer_.release(shown_cursor_, out_);
  write_all(out_);
  leave_raw_mode();
  for (int sig : recorded_signals) uninstall(sig);
  for (int sig : fatal_signals) uninstall(sig);
  uninstall(SIGXFSZ);
  signal_state.pipe_write = -1;
  close(signal_pipe_[0]);
  close(signal_pipe_[1]);
}

void PosixTerminal::enter_raw_mode() {
  if (in_is_tty_) {
    termios raw = signal_state.saved_modes;
    // Keys one by one, unechoed, CR kept as CR; ISIG stays, so Ctrl-C,
    // Ctrl-Z and Ctrl-\ remain signals. TCSANOW keeps type-ahead.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | ISTRIP));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(in_fd_, TCSANOW, &raw);
  }
  signal_state.owns_terminal = 1;
}

void PosixTerminal::leave_raw_mode() {
  signal_state.owns_terminal = 0;
  if (in_is_tty_) tcsetattr(in_fd_, TCSADRAIN, &signal_state.saved_modes);
}

void PosixTerminal::update_size() {
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 || ioctl(in_fd_, TIOCGWINSZ, &ws) == 0) {
    if (ws.ws_row > 0 && ws.ws_col > 0) {
      renderer_.set_terminal_size(ws.ws_row, ws.ws_col);
      return;
    }
  }
  renderer_.set_terminal_size(screen_rows, screen_columns);  // not a terminal: nothing to fit
}

// ---- Output ----

void PosixTerminal::present(const ScreenModel& model, Cursor cursor) {
  shown_ = model;
  shown_cursor_ = cursor;
  // Continued in the foreground while blocked in a read (stopped there by
  // SIGTTIN), the program may draw before it sees the SIGCONT record.
  if (released_ && !suspended_) take_back_if_foreground(true);
  if (suspended_ || released_) return;
  out_.clear();
  renderer_.set_blink_phase(blink_visible_at(monotonic_now()));
  renderer_.render(model, cursor, out_);
  write_all(out_);
}

void PosixTerminal::repaint() {
  if (!shown_ || suspended_ || released_) return;
  renderer_.request_repaint();
  present(*shown_, shown_cursor_);
}

void PosixTerminal::ring_bell() { write_all("\a"); }

void PosixTerminal::write_all(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(out_fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{out_fd_, POLLOUT, 0};
      poll(&p, 1, -1);
    } else {
      return;  // the output is gone or full: the program goes on without it
    }
  }
}

// ---- Shell commands ----

void PosixTerminal::suspend_for_command() {
  out_.clear();
  renderer_.release(shown_cursor_, out_);
  write_all(out_);
  leave_raw_mode();
  suspended_ = true;
}

// A Ctrl-Z during the command stopped it and the program with it (the
// interpreter sees to that), so the signals recorded meanwhile are spent;
// a resize still counts.
void PosixTerminal::resume_after_command() {
  suspended_ = false;
  released_ = true;
  discard_recorded_signals();
  take_back_if_foreground(false);
  if (shown_) present(*shown_, shown_cursor_);
}

// ---- Input and waiting ----

std::optional<Key> PosixTerminal::read_key() {
  for (;;) {
    if (auto key = decoder_.next(monotonic_now())) return key;
    if (input_ended_ && decoder_.empty()) return std::nullopt;
    serve_once(decoder_.deadline());
  }
}

// A line-oriented program reads no keys, so its waits leave typed keys in the
// system's buffer: the shell that runs next gets them, as it would on the PC.
void PosixTerminal::wait_until(Nanoseconds deadline) {
  const bool take_keys = mode_.kind == DisplayMode::Kind::full_screen;
  while (monotonic_now() < deadline) serve_once(deadline, take_keys);
}

void PosixTerminal::serve_once(std::optional<Nanoseconds> deadline, bool take_keys) {
  refresh_blink(monotonic_now());
  if (const auto change = next_blink_change(monotonic_now())) deadline = deadline ? std::min(*deadline, *change) : *change;
  pollfd fds[2] = {{signal_pipe_[0], POLLIN, 0}, {in_fd_, POLLIN, 0}};
  // Ended input is not polled again (it would be ready for ever), nor is
  // input while the queue is full (it waits in the system's buffer).
  const nfds_t count = (!take_keys || input_ended_ || decoder_.full()) ? 1 : 2;
  // Plain poll is race-free here: a signal's byte in the pipe wakes it even
  // when the signal came just before the call.
  const int ready = poll(fds, count, poll_timeout(deadline));
  if (ready <= 0) return;  // timed out, or a signal (its byte is in the pipe)
  if (fds[0].revents & POLLIN) handle_signals();
  if (count == 2 && fds[1].revents) read_input();
}

// ---- Drawn blinking ----

void PosixTerminal::refresh_blink(Nanoseconds now) {
  if (!shown_ || !renderer_.draws_blinking() || suspended_ || released_) return;
  if (renderer_.blink_phase() != blink_visible_at(now)) present(*shown_, shown_cursor_);
}

std::optional<Nanoseconds> PosixTerminal::next_blink_change(Nanoseconds now) const {
  if (!renderer_.draws_blinking() || suspended_ || released_) return std::nullopt;
  return (now / blink_half_period + 1) * blink_half_period;
}

void PosixTerminal::read_input() {
  char buffer[1024];
  const ssize_t n = read(in_fd_, buffer, sizeof buffer);
  if (n > 0) {
    decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)), monotonic_now());
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    input_ended_ = true;  // end of file, or a terminal that hung up
    decoder_.end_of_input();
  }
}

void PosixTerminal::handle_signals() {
  unsigned char sigs[64];
  bool resized = false, stop = false, continued = false;
  ssize_t n;
  while ((n = read(signal_pipe_[0], sigs, sizeof sigs)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      resized |= sigs[i] == SIGWINCH;
      stop |= sigs[i] == SIGTSTP;
      continued |= sigs[i] == SIGCONT;
    }
  }
  if (stop) {
    stop_for_job_control();
    continued = true;
  }
  if (continued) {
    // After our own stop, or one we never saw (SIGSTOP from outside) during
    // which others may have used the terminal: taken again and repainted.
    released_ = true;
    take_back_if_foreground(true);
    if (shown_) present(*shown_, shown_cursor_);
  } else if (resized) {
    update_size();
    repaint();
  }
}

// Ctrl-Z: the terminal is given back and the program stops. Continued, it
// takes the terminal again only once it is in the foreground: resumed in the
// background it leaves the shell's screen alone until a later `fg`.
void PosixTerminal::stop_for_job_control() {
  if (!released_) {
    out_.clear();
    renderer_.release(shown_cursor_, out_);
    write_all(out_);
    leave_raw_mode();
    released_ = true;
  }
  raise(SIGSTOP);
  // Here again after SIGCONT; its record is absorbed with this resume.
  discard_recorded_signals();
}

void PosixTerminal::discard_recorded_signals() {
  unsigned char sigs[64];
  while (read(signal_pipe_[0], sigs, sizeof sigs) > 0) {
  }
}

// Raw mode again, the next frame drawn whole or (after a command, whose
// output may stay) only where it differs.
void PosixTerminal::take_back_if_foreground(bool repaint_whole) {
  if (in_is_tty_ && tcgetpgrp(in_fd_) != getpgrp()) return;  // still in the background
  released_ = false;
  enter_raw_mode();
  renderer_.forget_terminal_state();
  update_size();
  if (repaint_whole) renderer_.request_repaint();
}

}  // namespace con
