#include "console/posix/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "console/posix/files.h"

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

// Removes unfinished new files, writes the precomputed reset, restores the
// modes, and lets the signal end the program by its default action (the
// handler was installed one-shot).
void give_back_and_die(int sig) {
  remove_unfinished_files();  // a new file not yet in place must not outlive us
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
  classify_input();
  signal_state.pipe_write = signal_pipe_[1];
  signal_state.out_fd = out_fd_;
  signal_state.tty_fd = in_is_tty_ ? in_fd_ : -1;
  if (in_is_tty_) tcgetattr(in_fd_, &signal_state.saved_modes);
  const std::string reset = Renderer::emergency_reset(mode_, style);
  std::memcpy(signal_state.reset, reset.data(), reset.size());
  signal_state.reset_length = reset.size();

  for (int sig : recorded_signals) install(sig, record_signal, SA_RESTART);
  for (int sig : fatal_signals) install(sig, give_back_and_die, static_cast<int>(SA_RESETHAND));
  install(SIGXFSZ, SIG_IGN, 0);  // a file-size limit then shows as short writes

  update_size();
  enter_raw_mode();
}

PosixTerminal::~PosixTerminal() {
  give_back_unread_input();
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
  give_back_unread_input();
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
//
// Nothing is read past the key in hand, so that keys typed during the last
// waits, and piped lines meant for the next program, stay for whatever reads
// standard input next: terminals and pipes are read a byte at a time, only
// when a key is wanted (or a byte in hand starts a sequence that may go on),
// and a file read ahead is wound back when the terminal is given back.

std::optional<Key> PosixTerminal::read_key() {
  bool timed_out = false;
  return next_key(std::nullopt, timed_out);
}

std::optional<Key> PosixTerminal::read_key_until(Nanoseconds deadline, bool& timed_out) {
  return next_key(deadline, timed_out);
}

std::optional<Key> PosixTerminal::next_key(std::optional<Nanoseconds> until, bool& timed_out) {
  timed_out = false;
  for (;;) {
    const bool held = size_message_holds_keys();
    if (!held) {
      // Bytes that were waiting together are decided as of when they were
      // seen together, so a sequence in their midst never times out.
      const Nanoseconds now = waiting_bytes_ > 0 ? waiting_seen_at_ : monotonic_now();
      if (auto key = decoder_.next(now)) return key;
    }
    if (input_ended_ && decoder_.empty()) return std::nullopt;
    if (!held && take_waiting_byte()) continue;
    if (until && monotonic_now() >= *until) {
      timed_out = true;
      return std::nullopt;
    }
    std::optional<Nanoseconds> wake = held ? std::nullopt : decoder_.deadline();
    if (until) wake = wake ? std::min(*wake, *until) : *until;
    serve_once(wake);
  }
}

// Waits read no keys: what is typed meanwhile stays in the system's buffer for
// the next read, or for the shell when the program ends first.
void PosixTerminal::wait_until(Nanoseconds deadline) {
  while (monotonic_now() < deadline) serve_once(deadline, false);
}

void PosixTerminal::serve_once(std::optional<Nanoseconds> deadline, bool take_keys) {
  refresh_blink(monotonic_now());
  if (const auto change = next_blink_change(monotonic_now())) deadline = deadline ? std::min(*deadline, *change) : *change;
  note_size_message();
  pollfd fds[2] = {{signal_pipe_[0], POLLIN, 0}, {in_fd_, POLLIN, 0}};
  // Ended input is not polled again (it would be ready for ever). While the
  // size message stands, what is typed is read only to be dropped.
  const bool poll_input = !input_ended_ && (take_keys || size_message_holds_keys());
  const nfds_t count = poll_input ? 2 : 1;
  // Plain poll is race-free here: a signal's byte in the pipe wakes it even
  // when the signal came just before the call.
  const int ready = poll(fds, count, poll_timeout(deadline));
  if (ready <= 0) return;  // timed out, or a signal (its byte is in the pipe)
  if (fds[0].revents & POLLIN) {
    handle_signals();
    waiting_bytes_ = 0;  // others may have read the input while we were stopped
  }
  if (count == 2 && fds[1].revents) read_input();
}

void PosixTerminal::classify_input() {
  struct stat st {};
  if (in_is_tty_) {
    input_kind_ = InputKind::terminal;
  } else if (fstat(in_fd_, &st) == 0 && S_ISREG(st.st_mode)) {
    input_kind_ = InputKind::file;
  } else {
    input_kind_ = InputKind::stream;
  }
  decoder_ = KeyDecoder(in_is_tty_ ? KeyDecoder::Source::terminal : KeyDecoder::Source::plain_bytes);
}

// Standard input was found ready: one byte, after learning how many more are
// waiting, so that the next ones are read without polling first.
void PosixTerminal::read_input() {
  if (size_message_holds_keys()) {
    drop_typed_keys();
    return;
  }
  if (input_kind_ == InputKind::file) {
    take_waiting_byte();
    return;
  }
  int available = 0;
  if (ioctl(in_fd_, FIONREAD, &available) != 0) available = 0;
  waiting_bytes_ = static_cast<size_t>(std::max(available, 1));
  waiting_seen_at_ = monotonic_now();
  read_one_byte();
}

// A byte that can be had without blocking: from the file's read-ahead, or
// from a terminal or pipe that said it holds more. False when none is known.
// Bytes typed during a wait are only read after it; all that were waiting
// together count as arriving when they were seen, so that a pasted CR LF, or
// an arrow key's sequence, is still one key.
bool PosixTerminal::take_waiting_byte() {
  if (input_kind_ == InputKind::file) {
    if (ahead_used_ == ahead_.size()) fill_read_ahead();
    if (ahead_used_ < ahead_.size()) decoder_.feed(std::string_view(&ahead_[ahead_used_++], 1), monotonic_now());
    return true;
  }
  if (waiting_bytes_ == 0) return false;
  read_one_byte();
  return true;
}

void PosixTerminal::read_one_byte() {
  char byte;
  const ssize_t n = read(in_fd_, &byte, 1);
  if (n == 1) {
    --waiting_bytes_;
    decoder_.feed(std::string_view(&byte, 1), waiting_seen_at_);
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    end_input();  // end of file, or a terminal that hung up
  } else {
    waiting_bytes_ = 0;
  }
}

void PosixTerminal::fill_read_ahead() {
  ahead_.resize(read_ahead_size);
  ahead_used_ = 0;
  ssize_t n;
  do {
    n = read(in_fd_, ahead_.data(), ahead_.size());
  } while (n < 0 && errno == EINTR);
  ahead_.resize(n > 0 ? static_cast<size_t>(n) : 0);
  if (n <= 0) end_input();
}

void PosixTerminal::end_input() {
  input_ended_ = true;
  waiting_bytes_ = 0;
  decoder_.end_of_input();
}

// Whatever reads standard input next starts at the first byte this program
// did not take: a file's read-ahead is wound back, and the LF of a CR LF line
// end already taken goes with it.
void PosixTerminal::give_back_unread_input() {
  waiting_bytes_ = 0;
  if (input_ended_ || input_kind_ == InputKind::terminal) return;
  if (decoder_.line_end_open() && next_byte_is_line_feed()) {
    char byte;
    if (input_kind_ == InputKind::file) {
      ++ahead_used_;
    } else if (read(in_fd_, &byte, 1) != 1) {
      return;
    }
    decoder_.feed("\n", monotonic_now());
    decoder_.next(monotonic_now());  // taken as the rest of the CR's Enter
  }
  if (input_kind_ != InputKind::file) return;
  const auto unread = static_cast<off_t>(ahead_.size() - ahead_used_);
  if (unread > 0) lseek(in_fd_, -unread, SEEK_CUR);
  ahead_.clear();
  ahead_used_ = 0;
}

// Looks at the next byte without taking it: in the read-ahead of a file; in a
// pipe by copying it into a scratch pipe with tee(2), which leaves it queued.
// Never waits for the byte to come.
bool PosixTerminal::next_byte_is_line_feed() {
  if (input_kind_ == InputKind::file) {
    if (ahead_used_ == ahead_.size()) fill_read_ahead();
    return ahead_used_ < ahead_.size() && ahead_[ahead_used_] == '\n';
  }
  int scratch[2];
  if (pipe2(scratch, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  char byte = 0;
  const bool peeked = tee(in_fd_, scratch[1], 1, SPLICE_F_NONBLOCK) == 1 && read(scratch[0], &byte, 1) == 1;
  close(scratch[0]);
  close(scratch[1]);
  return peeked && byte == '\n';
}

// ---- The size message ----
//
// While the terminal is too small for the screen, keys typed answer a screen
// the user cannot see: they are dropped. Keys typed before the message went up
// were typed at a visible screen; they are kept and wait with the ones already
// queued until the message is gone. Input that is not a terminal is a script,
// which goes on as it is.

bool PosixTerminal::size_message_holds_keys() const { return in_is_tty_ && renderer_.shows_size_message(); }

void PosixTerminal::note_size_message() {
  const bool shown = size_message_holds_keys();
  if (shown && !size_message_shown_) keep_typed_ahead();
  size_message_shown_ = shown;
}

void PosixTerminal::keep_typed_ahead() {
  int available = 0;
  if (ioctl(in_fd_, FIONREAD, &available) != 0) return;
  std::string bytes(static_cast<size_t>(std::max(available, 0)), '\0');
  const ssize_t n = bytes.empty() ? 0 : read(in_fd_, bytes.data(), bytes.size());
  if (n > 0) decoder_.feed(std::string_view(bytes.data(), static_cast<size_t>(n)), monotonic_now());
  waiting_bytes_ = 0;
}

void PosixTerminal::drop_typed_keys() {
  char bytes[256];
  const ssize_t n = read(in_fd_, bytes, sizeof bytes);
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) end_input();
  waiting_bytes_ = 0;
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
