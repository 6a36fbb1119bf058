#pragma once
// The program's signal handlers and the little static state they may reach
// (a handler sees nothing else). The terminal installs them for its lifetime
// and keeps them told what it owns; the command interpreter tells them which
// child to pass an ending request on to.
//
// Three kinds of signal:
//  - recorded (SIGWINCH, SIGTSTP, SIGCONT): one byte each on the terminal's
//    self-pipe, acted on by the main loop;
//  - ending (every signal whose default action ends the process): new files
//    not yet in place are removed and the terminal is given back, then the
//    signal ends the program by its default action, so the parent sees 128+n;
//  - SIGXFSZ, ignored, so a file-size limit shows as a short write.

#include <signal.h>
#include <sys/types.h>
#include <termios.h>

#include <array>
#include <cstddef>
#include <string_view>

namespace con::signals {

// What an ending signal may wait for. A request (Ctrl-C, kill) lets a frame
// that is being written finish first, so the screen left behind is whole; a
// crash ends at once, as the program cannot go on safely.
enum class Kind { request, crash };

struct EndingSignal {
  int number;
  Kind kind;
};

// Every signal whose default action ends the process. The real-time signals
// end it too and are requests; they are added by number range at install.
inline constexpr EndingSignal ending_signals[] = {
    {SIGINT, Kind::request},    {SIGTERM, Kind::request}, {SIGHUP, Kind::request},  {SIGQUIT, Kind::request},
    {SIGPIPE, Kind::request},   {SIGUSR1, Kind::request}, {SIGUSR2, Kind::request}, {SIGALRM, Kind::request},
    {SIGVTALRM, Kind::request}, {SIGPROF, Kind::request}, {SIGXCPU, Kind::request}, {SIGIO, Kind::request},
#ifdef SIGPWR
    {SIGPWR, Kind::request},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, Kind::request},
#endif
    {SIGSEGV, Kind::crash},     {SIGBUS, Kind::crash},    {SIGFPE, Kind::crash},    {SIGILL, Kind::crash},
    {SIGTRAP, Kind::crash},     {SIGSYS, Kind::crash},    {SIGABRT, Kind::crash},
};

// The bytes an ending handler writes; computed before any signal can come.
inline constexpr size_t reset_capacity = 64;

// What SIGINT (Ctrl-C) is: an ending request, or (for the batch runner,
// which reads it as a key) recorded on the pipe like a resize.
enum class Interrupt { ends_program, recorded };

// Installs the handlers for its lifetime; one at a time. A request signal
// the program was started with ignored (under `nohup`, say) stays ignored;
// a crash signal is always handled.
class Handlers {
 public:
  // `record_fd`: the self-pipe's write end; `out_fd`: where the reset goes.
  Handlers(int record_fd, int out_fd, Interrupt interrupt = Interrupt::ends_program);
  ~Handlers();
  Handlers(const Handlers&) = delete;
  Handlers& operator=(const Handlers&) = delete;

  // The reset written when an ending signal finds the terminal owned (no
  // handler runs while it changes); throws std::length_error past
  // reset_capacity.
  void set_reset(std::string_view bytes);
  // The terminal whose modes an ending signal restores, and those modes.
  void set_saved_modes(int tty_fd, const termios& modes);
  // Set before raw mode is entered, cleared only after it is left, so a
  // signal in between still gives the terminal back.
  void set_owned(bool owned);

  // Around the write of one frame: a request that comes meanwhile waits for
  // the end of it (a second one does not). Returns that request, or 0.
  void begin_frame();
  int end_frame();

  // While a command runs, as system() does: SIGINT and SIGQUIT are ignored
  // (the terminal sends them to the command too) and SIGTERM and SIGHUP are
  // held and passed on to the command (ChildForwarding). end_command
  // returns a held one, or 0.
  void begin_command();
  int end_command();
};

// While the command interpreter waits for its child, the leader of the
// command's process group: a SIGTERM or SIGHUP held for the command is passed
// on to the whole group, also one that came before. Inert unless Handlers is
// in its command state.
class ChildForwarding {
 public:
  explicit ChildForwarding(pid_t group);
  ~ChildForwarding();  // the child is no longer passed anything
  ChildForwarding(const ChildForwarding&) = delete;
  ChildForwarding& operator=(const ChildForwarding&) = delete;
};

// The start of an orderly end in the program's own flow: no other ending
// signal interrupts it, and a write to a closed pipe fails without one.
void prepare_to_end();

// Ends the program by `sig`'s default action: unfinished new files removed,
// and the reset and the modes first when the terminal is still owned; 128+sig by exit should the signal not
// end it.
[[noreturn]] void end_by_signal(int sig);

}  // namespace con::signals
