#include "signals.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "console/posix/files.h"
#include "write_all.h"

namespace con::signals {

namespace {

constexpr int recorded_signals[] = {SIGWINCH, SIGTSTP, SIGCONT};

// ---- What the handlers reach ----
//
// Filled in before the handlers are installed; the flags are changed by the
// program only while the handlers stay correct whichever value they read.
struct State {
  int record_fd = -1;
  int out_fd = -1;
  int tty_fd = -1;
  termios saved_modes{};
  std::array<char, reset_capacity> reset{};
  size_t reset_length = 0;
  volatile sig_atomic_t owned = 0;
  volatile sig_atomic_t drawing = 0;
  volatile sig_atomic_t in_command = 0;
  volatile sig_atomic_t held = 0;    // a request waiting for the frame or the command
  volatile pid_t command_group = 0;  // where a held SIGTERM or SIGHUP goes on to
  bool installed = false;
  struct sigaction previous[NSIG] = {};
  bool replaced[NSIG] = {};
};
State state;

bool is_crash(int sig) {
  for (const EndingSignal& s : ending_signals) {
    if (s.number == sig) return s.kind == Kind::crash;
  }
  return false;
}

template <typename F>
void for_each_ending_signal(F f) {
  for (const EndingSignal& s : ending_signals) f(s.number, s.kind);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig, Kind::request);
}

// Async-signal-safe: no unfinished new file left behind, the precomputed
// reset, then the saved modes.
void give_back_from_handler() {
  remove_unfinished_files();
  if (!state.owned) return;
  // Written to a closed pipe the reset raises SIGPIPE; the program is ending
  // by another signal already, so that one is dropped.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  write_all(state.out_fd, std::string_view(state.reset.data(), state.reset_length));
  if (state.tty_fd >= 0) tcsetattr(state.tty_fd, TCSANOW, &state.saved_modes);
  state.owned = 0;
}

// Back to the default action, and raised: inside a handler the signal is
// blocked, so it ends the program as the handler returns.
void raise_by_default(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
  raise(sig);
}

void record_signal(int sig) {
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(sig);
  [[maybe_unused]] ssize_t n = write(state.record_fd, &byte, 1);
  errno = saved_errno;
}

void on_ending_signal(int sig) {
  const int saved_errno = errno;
  if (state.in_command && (sig == SIGINT || sig == SIGQUIT)) {
    errno = saved_errno;
    return;
  }
  if (state.in_command && (sig == SIGTERM || sig == SIGHUP)) {
    if (!state.held) state.held = sig;
    if (state.command_group > 0) kill(-state.command_group, sig);
    errno = saved_errno;
    return;
  }
  if (state.drawing && !state.held && !is_crash(sig)) {
    state.held = sig;
    errno = saved_errno;
    return;
  }
  give_back_from_handler();
  raise_by_default(sig);
  errno = saved_errno;
}

void install(int sig, void (*handler)(int), int flags, bool keep_ignored) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // One ending handler at a time: the first gives back and ends.
  for_each_ending_signal([&](int s, Kind) { sigaddset(&action.sa_mask, s); });
  action.sa_flags = flags;
  if (sigaction(sig, &action, &state.previous[sig]) != 0) return;
  state.replaced[sig] = true;
  if (keep_ignored && state.previous[sig].sa_handler == SIG_IGN) {
    sigaction(sig, &state.previous[sig], nullptr);
    state.replaced[sig] = false;
  }
}

}  // namespace

// ---- Handlers ----

Handlers::Handlers(int record_fd, int out_fd, Interrupt interrupt) {
  if (state.installed) throw std::logic_error("signal handlers installed twice");
  state.record_fd = record_fd;
  state.out_fd = out_fd;
  state.installed = true;
  for (int sig : recorded_signals) install(sig, record_signal, SA_RESTART, true);
  // SA_RESTART: a request held for a frame or a command lets the interrupted
  // call go on as if nothing had come.
  for_each_ending_signal([&](int sig, Kind kind) {
    const bool recorded = sig == SIGINT && interrupt == Interrupt::recorded;
    install(sig, recorded ? record_signal : on_ending_signal, SA_RESTART, kind == Kind::request);
  });
  install(SIGXFSZ, SIG_IGN, 0, false);
}

Handlers::~Handlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (state.replaced[sig]) sigaction(sig, &state.previous[sig], nullptr);
    state.replaced[sig] = false;
  }
  state.owned = 0;
  state.drawing = 0;
  state.in_command = 0;
  state.held = 0;
  state.command_group = 0;
  state.record_fd = -1;
  state.out_fd = -1;
  state.tty_fd = -1;
  state.installed = false;
}

void Handlers::set_reset(std::string_view bytes) {
  if (bytes.size() > state.reset.size()) throw std::length_error("terminal reset longer than its buffer");
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  std::memcpy(state.reset.data(), bytes.data(), bytes.size());
  state.reset_length = bytes.size();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void Handlers::set_saved_modes(int tty_fd, const termios& modes) {
  state.saved_modes = modes;
  state.tty_fd = tty_fd;
}

void Handlers::set_owned(bool owned) { state.owned = owned ? 1 : 0; }

void Handlers::begin_frame() { state.drawing = 1; }

int Handlers::end_frame() {
  state.drawing = 0;
  const int held = state.held;
  state.held = 0;
  return held;
}

void Handlers::begin_command() { state.in_command = 1; }

int Handlers::end_command() {
  state.in_command = 0;
  const int held = state.held;
  state.held = 0;
  return held;
}

// ---- Passing on to a command ----

ChildForwarding::ChildForwarding(pid_t group) {
  state.command_group = group;
  // A request that came while the command was being started.
  if (state.in_command && state.held) kill(-group, state.held);
}

ChildForwarding::~ChildForwarding() { state.command_group = 0; }

// ---- Ending ----

void prepare_to_end() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for_each_ending_signal([&](int s, Kind) { sigaddset(&blocked, s); });
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
}

void end_by_signal(int sig) {
  prepare_to_end();
  give_back_from_handler();
  raise_by_default(sig);
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, sig);
  pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
  _exit(128 + sig);
}

}  // namespace con::signals
