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
#include <system_error>
#include <utility>

#include "poll_timeout.h"
#include "signals.h"
#include "write_all.h"

#include "console/posix/files.h"
#include "console/posix/monotonic_clock.h"
#include "console/vt/cursor_report.h"
#include "console/vt/window_requests.h"

namespace con {

namespace {

// The "on" half of the drawn blinking period comes first.
bool blink_visible_at(Nanoseconds now) { return (now / PosixTerminal::blink_half_period) % 2 == 0; }

// tcsetattr from the background, where the runner stands while a program's
// group has the foreground: SIGTTOU would stop it otherwise.
void set_modes_from_background(int fd, int when, const termios& modes) {
  sigset_t ttou, previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &previous);
  tcsetattr(fd, when, &modes);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// The interrupt key's byte, read as a key where Ctrl-C is recorded.
constexpr char interrupt_byte = '\x03';

}  // namespace

// ---- Set-up and giving back ----

void open_missing_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one, as the lower ones are open.
    const int opened = open("/dev/null", O_RDWR);
    if (opened != fd) throw std::system_error(errno, std::generic_category(), "cannot open /dev/null");
  }
}

namespace {

// The program's own descriptors stay clear of 0-2 even if one of those was
// closed, so they are never read or written as standard input or output.
int above_standard_descriptors(int fd) {
  if (fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int err = errno;
  close(fd);
  if (moved < 0) throw std::system_error(err, std::generic_category(), "no signal pipe");
  return moved;
}

}  // namespace

PosixTerminal::SignalPipe::SignalPipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::system_error(errno, std::generic_category(), "no signal pipe");
  read_end = above_standard_descriptors(fds[0]);
  write_end = above_standard_descriptors(fds[1]);
}

PosixTerminal::SignalPipe::~SignalPipe() {
  close(read_end);
  close(write_end);
}

PosixTerminal::PosixTerminal(DisplayMode mode, RenderStyle style, int in_fd, int out_fd, CtrlC ctrl_c)
    : mode_(mode), style_(style), renderer_(mode, style), in_fd_(in_fd), out_fd_(out_fd), ctrl_c_(ctrl_c) {
  in_is_tty_ = isatty(in_fd_) == 1;
  out_is_tty_ = isatty(out_fd_) == 1;
  classify_input();
  handlers_ = std::make_unique<signals::Handlers>(
      signal_pipe_.write_end, out_fd_,
      ctrl_c_ == CtrlC::recorded ? signals::Interrupt::recorded : signals::Interrupt::ends_program);
  prepare_emergency_reset();
  if (in_is_tty_ && tcgetattr(in_fd_, &saved_modes_) == 0) handlers_->set_saved_modes(in_fd_, saved_modes_);
  update_size();
  take();
}

PosixTerminal::~PosixTerminal() {
  give_back_unread_input();
  give_back();
  restore_title();
  handlers_.reset();
}

void PosixTerminal::take() {
  enter_raw_mode();
  raw_kept_ = false;
  taken_ = true;
}

// After a command or a stop the terminal is given back already: nothing is
// sent again. Raw mode kept for a program's hand-over is left here, unless
// kept again.
void PosixTerminal::give_back(bool keep_raw_mode) {
  if (taken_) {
    out_.clear();
    renderer_.release(shown_cursor_, out_);
    write_all(out_fd_, out_);
    taken_ = false;
    raw_kept_ = true;
    size_message_shown_ = false;  // the screen is someone else's now
  }
  if (raw_kept_ && !keep_raw_mode) {
    leave_raw_mode();
    raw_kept_ = false;
  }
}

// The bytes an ending signal's handler writes, for the display in use.
void PosixTerminal::prepare_emergency_reset() {
  std::string reset = Renderer::emergency_reset(mode_, style_);
  if (title_pushed_) reset += vt::title_pop;
  handlers_->set_reset(reset);
}

// The handlers are told first on the way in and last on the way out, so a
// signal while the modes change still finds them to restore.
void PosixTerminal::enter_raw_mode() {
  handlers_->set_owned(true);
  if (in_is_tty_) {
    const termios raw = raw_modes();
    tcsetattr(in_fd_, TCSANOW, &raw);
  }
}

// Keys one by one, unechoed, CR kept as CR; ISIG stays, so Ctrl-Z and
// Ctrl-\ remain signals, and Ctrl-C too but for the batch runner. TCSANOW
// keeps type-ahead.
termios PosixTerminal::raw_modes() const {
  termios raw = saved_modes_;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | ISTRIP));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // The batch runner's Ctrl-C is a key it reads, as the DOS interpreter
  // read it: a signal would reach a shell that started it as well.
  if (ctrl_c_ == CtrlC::recorded) raw.c_cc[VINTR] = _POSIX_VDISABLE;
  return raw;
}

void PosixTerminal::leave_raw_mode() {
  if (in_is_tty_) tcsetattr(in_fd_, TCSADRAIN, &saved_modes_);
  handlers_->set_owned(false);
}

[[noreturn]] void PosixTerminal::end_by_signal(int sig) {
  signals::prepare_to_end();
  give_back();
  restore_title();
  signals::end_by_signal(sig);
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
  add_window_requests(out_);
  renderer_.set_blink_phase(blink_visible_at(monotonic_now()));
  renderer_.render(model, cursor, out_);
  note_size_message();
  write_frame(out_);
}

void PosixTerminal::write_frame(const std::string& bytes) {
  handlers_->begin_frame();
  const int err = write_all(out_fd_, bytes).error;
  if (const int sig = handlers_->end_frame()) end_by_signal(sig);
  // The reader of the output is gone (SIGPIPE was ignored, or held above).
  if (err == EPIPE) end_by_signal(SIGPIPE);
}

// ---- The window's title and size ----

// Plain output (a pipe, a file, a dumb terminal) has no escape byte: there
// the title is dropped.
void PosixTerminal::set_title(std::string_view cp437_text) {
  if (!style_.plain_text) pending_title_ = std::string(cp437_text);
}

void PosixTerminal::ask_window_size(int columns, int rows) {
  if (!style_.plain_text) pending_size_request_ = vt::window_size_request(rows, columns);
}

// The push goes before the first title, and the ending signal's reset pops
// it from then on.
void PosixTerminal::add_window_requests(std::string& out) {
  out += pending_size_request_;
  pending_size_request_.clear();
  if (!pending_title_) return;
  if (!title_pushed_) {
    out += vt::title_push;
    title_pushed_ = true;
    prepare_emergency_reset();
  }
  out += vt::title_sequence(*pending_title_, style_.utf8);
  pending_title_.reset();
}

// Not from the background after Ctrl-Z: the shell owns the terminal then.
void PosixTerminal::restore_title() {
  if (!title_pushed_ || released_) return;
  write_all(out_fd_, vt::title_pop);
  title_pushed_ = false;
  prepare_emergency_reset();
}

// From the bell's own thread: a plain write, whatever becomes of it.
void PosixTerminal::ring_bell() { [[maybe_unused]] ssize_t n = write(out_fd_, "\a", 1); }

// ---- Shell commands ----

// The batch runner keeps its raw mode until its program's group has the
// foreground (hand_to_job): until then the interrupt key stays a key.
void PosixTerminal::suspend_for_command() {
  give_back_unread_input();
  if (ctrl_c_ == CtrlC::recorded) take_interrupt_from_typed_ahead();
  give_back(ctrl_c_ == CtrlC::recorded);
  suspended_ = true;
  handlers_->begin_command();
}

// Keys typed ahead are the program's, but a Ctrl-C among them (typed while
// the runner ran its lines) is the runner's. Where the terminal lets a
// program put keys back (TIOCSTI, probed with no key: EFAULT says it may),
// they are read: with a Ctrl-C, as the runner's keys (the interrupt, and its
// answer after it); without, put back in order for the program. Elsewhere
// they stay as they are, for the program.
void PosixTerminal::take_interrupt_from_typed_ahead() {
  int available = 0;
  if (input_kind_ != InputKind::terminal || input_ended_ || ioctl(in_fd_, FIONREAD, &available) != 0 || available <= 0)
    return;
  if (ioctl(in_fd_, TIOCSTI, nullptr) == 0 || errno != EFAULT) return;
  std::string bytes(static_cast<size_t>(available), '\0');
  const ssize_t n = read(in_fd_, bytes.data(), bytes.size());
  if (n <= 0) return;
  bytes.resize(static_cast<size_t>(n));
  if (bytes.find(interrupt_byte) != std::string::npos) {
    feed_typed(bytes, monotonic_now());
    return;
  }
  for (const char& byte : bytes) ioctl(in_fd_, TIOCSTI, &byte);
}

void PosixTerminal::hand_to_job() {
  if (!raw_kept_) return;
  raw_kept_ = false;
  if (in_is_tty_) set_modes_from_background(in_fd_, TCSADRAIN, saved_modes_);
  handlers_->set_owned(false);
}

// Before the foreground comes back, so a Ctrl-C from here on is a key: one
// typed earlier reached the program's group, whose leader saw it.
void PosixTerminal::take_from_job() {
  handlers_->set_owned(true);
  if (in_is_tty_) set_modes_from_background(in_fd_, TCSANOW, raw_modes());
  raw_kept_ = true;
}

// A Ctrl-Z during the command stopped it and the program with it (the
// interpreter sees to that), so the signals recorded meanwhile are spent;
// a resize still counts. A SIGTERM or SIGHUP that came meanwhile has been
// passed on to the command, which has ended: now it ends the program.
void PosixTerminal::resume_after_command() {
  resume_after_program();
  if (shown_) present(*shown_, shown_cursor_);
}

void PosixTerminal::resume_after_program() {
  last_read_at_ = monotonic_now();
  if (const int sig = handlers_->end_command()) end_by_signal(sig);
  suspended_ = false;
  released_ = true;
  discard_recorded_signals();
  take_back_if_foreground(false);
}

void PosixTerminal::adopt_program_screen(const ScreenModel& model, Cursor cursor) {
  shown_ = model;
  shown_cursor_ = cursor;
  renderer_.adopt_program_screen(model, cursor);
}

// ---- Input and waiting ----
//
// Nothing is read past the key in hand, so that keys typed during the last
// waits, and piped lines meant for the next program, stay for whatever reads
// standard input next: terminals and pipes are read a byte at a time, only
// when a key is wanted (or a byte in hand starts a sequence that may go on),
// and a file read ahead is wound back when the terminal is given back.

// Keys typed after a read are typed ahead for what comes next: the look
// between lines leaves them a while (typed_ahead_period).
std::optional<Key> PosixTerminal::read_key() {
  bool timed_out = false;
  const std::optional<Key> key = next_key(std::nullopt, timed_out);
  last_read_at_ = monotonic_now();
  return key;
}

std::optional<Key> PosixTerminal::read_key_until(Nanoseconds deadline, bool& timed_out) {
  const std::optional<Key> key = next_key(deadline, timed_out);
  last_read_at_ = monotonic_now();
  return key;
}

std::optional<Key> PosixTerminal::next_key(std::optional<Nanoseconds> until, bool& timed_out) {
  timed_out = false;
  for (;;) {
    if (interrupted_) {
      interrupted_ = false;
      return Key::interrupt();
    }
    const bool held = size_message_holds_keys();
    if (auto key = held ? std::nullopt : decoded_key()) return key;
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

// Bytes that were waiting together are decided as of when they were seen
// together, so a sequence in their midst never times out.
std::optional<Key> PosixTerminal::decoded_key() {
  const Nanoseconds now = waiting_bytes_ > 0 ? waiting_seen_at_ : monotonic_now();
  return decoder_.next(now);
}

// Waits read no keys: what is typed meanwhile stays in the system's buffer for
// the next read, or for the shell when the program ends first.
void PosixTerminal::wait_until(Nanoseconds deadline) {
  while (monotonic_now() < deadline) serve_once(deadline, false);
}

void PosixTerminal::serve_once(std::optional<Nanoseconds> deadline, bool take_keys) {
  refresh_blink(monotonic_now());
  if (const auto change = next_blink_change(monotonic_now()))
    deadline = deadline ? std::min(*deadline, *change) : *change;
  // Ended input is not polled again (it would be ready for ever). While the
  // size message stands, what is typed is read only to be dropped.
  const bool poll_input = !input_ended_ && (take_keys || size_message_holds_keys());
  // The output is watched only for its reader going away.
  pollfd fds[3] = {{signal_pipe_.read_end, POLLIN, 0}, {poll_input ? in_fd_ : -1, POLLIN, 0}, {out_fd_, 0, 0}};
  // Plain poll is race-free here: a signal's byte in the pipe wakes it even
  // when the signal came just before the call.
  const int ready = poll(fds, 3, poll_timeout(deadline));
  if (ready <= 0) return;  // timed out, or a signal (its byte is in the pipe)
  // A closed output ends the program as the signal of its kind would.
  if (fds[2].revents & (POLLERR | POLLHUP)) end_by_signal(out_is_tty_ ? SIGHUP : SIGPIPE);
  if (fds[0].revents & POLLIN) {
    handle_signals();
    waiting_bytes_ = 0;  // others may have read the input while we were stopped
  }
  if (fds[1].revents) read_input();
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
    feed_typed(std::string_view(&byte, 1), waiting_seen_at_);
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    end_input();  // end of file, or a terminal that hung up
  } else {
    waiting_bytes_ = 0;
  }
}

// Where Ctrl-C is recorded, its byte from a terminal is the interrupt (the
// terminal's interrupt key is off in raw mode): the keys typed before it are
// dropped, as the terminal's own interrupt drops them, and those after it
// answer what comes next.
void PosixTerminal::feed_typed(std::string_view bytes, Nanoseconds arrival) {
  if (ctrl_c_ == CtrlC::recorded && input_kind_ == InputKind::terminal) {
    const size_t last = bytes.rfind(interrupt_byte);
    if (last != std::string_view::npos) {
      interrupted_ = true;
      decoder_ = KeyDecoder(KeyDecoder::Source::terminal);
      bytes.remove_prefix(last + 1);
    }
  }
  if (!bytes.empty()) decoder_.feed(bytes, arrival);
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

bool PosixTerminal::size_message_holds_keys() const { return size_message_shown_; }

// Called with each frame just before it is written: what is waiting then was
// typed before the message could be seen, and everything after it is not.
void PosixTerminal::note_size_message() {
  const bool shows = in_is_tty_ && renderer_.shows_size_message();
  if (shows && !size_message_shown_) keep_typed_ahead();
  size_message_shown_ = shows;
}

void PosixTerminal::keep_typed_ahead() {
  int available = 0;
  if (ioctl(in_fd_, FIONREAD, &available) != 0) return;
  std::string bytes(static_cast<size_t>(std::max(available, 0)), '\0');
  const ssize_t n = bytes.empty() ? 0 : read(in_fd_, bytes.data(), bytes.size());
  if (n > 0) feed_typed(std::string_view(bytes.data(), static_cast<size_t>(n)), monotonic_now());
  waiting_bytes_ = 0;
}

// Ctrl-C still interrupts: it is no key for the hidden screen.
void PosixTerminal::drop_typed_keys() {
  char bytes[256];
  const ssize_t n = read(in_fd_, bytes, sizeof bytes);
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) end_input();
  if (n > 0 && ctrl_c_ == CtrlC::recorded &&
      std::string_view(bytes, static_cast<size_t>(n)).find(interrupt_byte) != std::string_view::npos)
    interrupted_ = true;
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
  while ((n = read(signal_pipe_.read_end, sigs, sizeof sigs)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      resized |= sigs[i] == SIGWINCH;
      stop |= sigs[i] == SIGTSTP;
      continued |= sigs[i] == SIGCONT;
      interrupted_ |= sigs[i] == SIGINT;  // only ever recorded when Ctrl-C is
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
  } else if (resized && shown_ && !suspended_ && !released_) {
    // The renderer repaints on a real change of size and sends nothing else.
    update_size();
    present(*shown_, shown_cursor_);
  }
}

// Ctrl-Z: the terminal is given back and the program stops. Continued, it
// takes the terminal again only once it is in the foreground: resumed in the
// background it leaves the shell's screen alone until a later `fg`.
void PosixTerminal::stop_for_job_control() {
  give_back();
  released_ = true;
  // A script that started us in our group stops at once, and its shell takes
  // the terminal: our giving back then stops on SIGTTOU, and a SIGCONT record
  // here means `fg` has already continued us.
  if (discard_recorded_signals()) return;
  raise(SIGSTOP);
  // Here again after SIGCONT; its record is absorbed with this resume.
  discard_recorded_signals();
}

// A recorded Ctrl-C is never spent: it asks its question once the runner
// reads again.
bool PosixTerminal::discard_recorded_signals() {
  unsigned char sigs[64];
  ssize_t n;
  bool continued = false;
  while ((n = read(signal_pipe_.read_end, sigs, sizeof sigs)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      interrupted_ |= sigs[i] == SIGINT;
      continued |= sigs[i] == SIGCONT;
    }
  }
  return continued;
}

namespace {

// A terminal that is not the session's controlling one (as in a session
// started without one, which `su -c` makes) has no foreground to lose.
bool foreground_of(int fd) {
  const pid_t group = tcgetpgrp(fd);
  return group == getpgrp() || (group < 0 && errno == ENOTTY);
}

}  // namespace

// In the foreground of every terminal it uses: the one it reads keys from
// and the one it draws on (with piped input, only that one).
bool PosixTerminal::in_foreground() const {
  for (const auto& [fd, is_tty] : {std::pair{in_fd_, in_is_tty_}, std::pair{out_fd_, out_is_tty_}}) {
    if (is_tty && !foreground_of(fd)) return false;
  }
  return true;
}

// Raw mode again, the next frame drawn whole or (after a command, whose
// output may stay) only where it differs.
void PosixTerminal::take_back_if_foreground(bool repaint_whole) {
  if (!in_foreground()) return;
  released_ = false;
  take();
  renderer_.forget_terminal_state();
  update_size();
  if (repaint_whole) renderer_.request_repaint();
}

}  // namespace con
