#include "e2e/harness/pty_session.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace e2e {

// ---- Files and folders ----

std::filesystem::path episode_binary(const std::string& name) {
  const char* bin = std::getenv("EPISODES_BIN");
  if (!bin || !*bin) throw std::runtime_error("EPISODES_BIN is not set");
  return std::filesystem::path(bin) / name;
}

// ---- Starting the program ----

// Debian's libfaketime, in the folder of the machine's architecture.
std::filesystem::path faketime_library() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", ec)) {
    auto candidate = entry.path() / "faketime" / "libfaketime.so.1";
    if (std::filesystem::exists(candidate, ec)) return candidate;
  }
  throw std::runtime_error("libfaketime is not installed (scripts/setup.sh installs it)");
}

// The batch runner keeps the real clock: its own waits are for the terminal
// (the answer to where the cursor is, keys typed ahead for the next program),
// and ten times as fast they would be a few milliseconds, which a loaded
// machine misses; the episodes it starts still run fast.
std::vector<std::string> faster_clock_environment(int speed) {
  return {"LD_PRELOAD=" + faketime_library().string(), "FAKETIME=+0 x" + std::to_string(speed),
          "FAKETIME_SKIP_CMDS=runbat"};
}

namespace {

std::vector<std::string> environment_for(const SessionOptions& options) {
  std::map<std::string, std::string> env = {
      {"PATH", "/usr/local/bin:/usr/bin:/bin"},
      {"HOME", options.folder.string()},
      {"TERM", "xterm-256color"},
      {"LANG", "C.UTF-8"},
  };
  // A sanitized build's programs keep the test run's sanitizer settings; faketime
  // preloads itself ahead of the sanitizer runtime, which must then be allowed.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env[name] = value;
  }
  env["ASAN_OPTIONS"] = (env.contains("ASAN_OPTIONS") ? env["ASAN_OPTIONS"] + ":" : "") + "verify_asan_link_order=0";
  if (options.clock_speed > 1) {
    for (const std::string& setting : faster_clock_environment(options.clock_speed)) {
      const size_t equals = setting.find('=');
      env[setting.substr(0, equals)] = setting.substr(equals + 1);
    }
  }
  for (const auto& [name, value] : options.environment) {
    if (value.empty()) {
      env.erase(name);
    } else {
      env[name] = value;
    }
  }
  std::vector<std::string> out;
  out.reserve(env.size());
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

void answer_terminal_queries(const char* bytes, size_t length, void* user) {
  const int master = *static_cast<int*>(user);
  [[maybe_unused]] ssize_t n = write(master, bytes, length);
}

// libvterm's indexed colours are ANSI numbers: blue and red swap places
// against the PC's. Entries past 15 are the 256-colour palette's nearest to
// each VGA colour, listed here on purpose apart from the renderer's table.
int pc_colour(const VTermColor& colour, VTermScreen* screen, bool background) {
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    static const int entries256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
    const int i = colour.indexed.idx;
    if (i > 15) {
      for (int pc = 0; pc < 16; ++pc)
        if (entries256[pc] == i) return pc;
      return -1;
    }
    return (i & 0b1010) | ((i & 1) << 2) | ((i >> 2) & 1);
  }
  static const int vga[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                 {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                 {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                 {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
  VTermColor rgb = colour;
  vterm_screen_convert_color_to_rgb(screen, &rgb);
  for (int i = 0; i < 16; ++i)
    if (rgb.rgb.red == vga[i][0] && rgb.rgb.green == vga[i][1] && rgb.rgb.blue == vga[i][2]) return i;
  return -1;
}

// Its own small encoder, on purpose apart from the glyph table it checks.
std::string utf8(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// The job-control parent's loop, in the session leader: it waits for the job
// and, while it is stopped, holds the terminal itself, as a shell does.
[[noreturn]] void supervise_job(pid_t job, int report, int control) {
  setpgid(job, job);
  tcsetpgrp(STDOUT_FILENO, job);
  [[maybe_unused]] ssize_t n = write(report, &job, sizeof job);
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(job, &status, WUNTRACED | WNOHANG);
    if (r < 0 && errno != EINTR) _exit(125);
    if (r == job && WIFEXITED(status)) _exit(WEXITSTATUS(status));
    if (r == job && WIFSIGNALED(status)) _exit(128 + WTERMSIG(status));
    if (r == job && WIFSTOPPED(status)) {
      tcsetpgrp(STDOUT_FILENO, getpgrp());
      n = write(report, "S", 1);
    }
    pollfd p{control, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    char command = 0;
    if (read(control, &command, 1) != 1) continue;
    // 'h': the terminal taken from a running job, as a shell takes it when
    // a script in the job's group stops before the program does.
    if (command == 'h') {
      tcsetpgrp(STDOUT_FILENO, getpgrp());
      continue;
    }
    if (command == 'f') tcsetpgrp(STDOUT_FILENO, job);
    kill(-job, SIGCONT);
  }
}

}  // namespace

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc)) && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

PtySession::PtySession(const std::filesystem::path& program, SessionOptions options)
    : rows_(options.rows), columns_(options.columns) {
  if (options.folder.empty()) throw std::invalid_argument("a session needs a folder");
  std::vector<std::string> args = {program.string()};
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  const std::vector<std::string> env = environment_for(options);
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(columns_);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty failed");
  tcgetattr(slave, &initial_modes_);
  int input[2] = {-1, -1}, output[2] = {-1, -1}, report[2] = {-1, -1}, control[2] = {-1, -1};
  if (options.input_pipe && pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("no input pipe");
  if (options.output_pipe && pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("no output pipe");
  if (options.job_control && (pipe2(report, O_CLOEXEC) != 0 || pipe2(control, O_CLOEXEC) != 0))
    throw std::runtime_error("no job-control pipes");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    if (login_tty(slave) != 0) _exit(126);
    // The program gets only its standard descriptors, as from a shell; the
    // job-control parent keeps its pipes until it starts the program.
    close(master_);
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);  // the crash cases leave no core file behind
    if (chdir(options.folder.c_str()) != 0) _exit(126);
    if (!options.input_file.empty()) {
      const int in = open(options.input_file.c_str(), O_RDONLY);
      if (in < 0 || dup2(in, 0) < 0) _exit(126);
      close(in);
    }
    if (options.input_pipe && dup2(input[0], 0) < 0) _exit(126);
    if (options.output_pipe && dup2(output[1], 1) < 0) _exit(126);
    if (options.sigpipe_ignored) signal(SIGPIPE, SIG_IGN);
    for (int fd : options.closed_descriptors) close(fd);
    if (options.open_files_limit) {
      const rlimit files{static_cast<rlim_t>(*options.open_files_limit),
                         static_cast<rlim_t>(*options.open_files_limit)};
      setrlimit(RLIMIT_NOFILE, &files);
    }
    if (options.stack_limit_kib) {
      const auto bytes = static_cast<rlim_t>(*options.stack_limit_kib) * 1024;
      const rlimit stack{bytes, bytes};
      setrlimit(RLIMIT_STACK, &stack);
    }
    if (options.job_control) start_job(argv, envp, report[1], control[0]);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(slave);
  waited_ = pid_;
  if (options.input_pipe) {
    close(input[0]);
    input_fd_ = input[1];
  }
  if (options.output_pipe) {
    close(output[1]);
    output_fd_ = output[0];
    fcntl(output_fd_, F_SETFL, O_NONBLOCK);
  }
  if (options.job_control) {
    close(report[1]);
    close(control[0]);
    report_fd_ = report[0];
    control_fd_ = control[1];
    pid_t job = -1;
    if (read(report_fd_, &job, sizeof job) != sizeof job) throw std::runtime_error("the job did not start");
    pid_ = job;
    fcntl(report_fd_, F_SETFL, O_NONBLOCK);
  }
  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, answer_terminal_queries, &master_);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

// In the forked session leader: the program becomes a job in its own process
// group, in the terminal's foreground, and this process its parent.
void PtySession::start_job(const std::vector<char*>& argv, const std::vector<char*>& envp, int report, int control) {
  signal(SIGTTOU, SIG_IGN);  // a shell hands the terminal over without being stopped
  const pid_t job = fork();
  if (job < 0) _exit(126);
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDOUT_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  supervise_job(job, report, control);
}

PtySession::~PtySession() {
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    if (waited_ != pid_) kill(pid_, SIGCONT);
    int status = 0;
    waitpid(waited_, &status, 0);
  }
  // A faster clock's shared memory and semaphore outlive a program that was
  // killed; left behind, they would refuse a later program given the same pid.
  for (pid_t pid : {pid_, waited_}) {
    if (pid <= 0) continue;
    unlink(("/dev/shm/faketime_shm_" + std::to_string(pid)).c_str());
    unlink(("/dev/shm/sem.faketime_sem_" + std::to_string(pid)).c_str());
  }
  for (int fd : {report_fd_, control_fd_, input_fd_, output_fd_})
    if (fd >= 0) close(fd);
  if (master_ >= 0) close(master_);
  if (vt_) vterm_free(vt_);
}

// ---- Talking to it ----

void PtySession::type(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (errno != EINTR) {
      return;
    }
  }
}

bool PtySession::wait_until_typed_keys_read(std::chrono::milliseconds timeout) {
  // The count waiting at the program's side of the terminal. The kernel hands
  // typed bytes over to that side a moment later, so they are first awaited
  // there (briefly: a program quick to read may have taken them already).
  const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) return false;
  const auto waiting = [&] {
    int count = 0;
    return ioctl(slave, FIONREAD, &count) == 0 ? count : -1;
  };
  wait_for([&] { return waiting() != 0; }, 100ms);
  const bool read = wait_for([&] { return waiting() == 0; }, timeout);
  close(slave);
  return read;
}

void PtySession::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  vterm_set_size(vt_, rows, columns);
  ioctl(master_, TIOCSWINSZ, &ws);  // the kernel tells the program by SIGWINCH
}

void PtySession::send_signal(int sig) { kill(pid_, sig); }

bool PtySession::wait_for_stop(std::chrono::milliseconds timeout) {
  const bool stopped = wait_for(
      [&] {
        reap(false);
        read_job_reports();
        return stopped_;
      },
      timeout);
  if (stopped) read_output_written_before_the_stop();
  return stopped;
}

// The kernel hands what the program wrote (and the terminal's echo) to this
// side a moment after the write, later still on a loaded machine: a stop can
// be seen before the output that came before it. The program writes no more
// while stopped, so the output is read until it has been quiet for a while.
void PtySession::read_output_written_before_the_stop() {
  for (size_t seen = output_.size();; seen = output_.size()) {
    pump(200ms);
    if (output_.size() == seen) return;
  }
}

void PtySession::read_job_reports() {
  if (report_fd_ < 0) return;
  char reports[16];
  ssize_t n;
  while ((n = read(report_fd_, reports, sizeof reports)) > 0) stopped_ = true;
}

void PtySession::resume(bool in_foreground) {
  stopped_ = false;
  if (control_fd_ < 0) {
    kill(pid_, SIGCONT);
    return;
  }
  const char command = in_foreground ? 'f' : 'b';
  [[maybe_unused]] ssize_t n = write(control_fd_, &command, 1);
}

void PtySession::take_terminal() {
  const char command = 'h';
  [[maybe_unused]] ssize_t n = write(control_fd_, &command, 1);
}

void PtySession::feed_input(std::string_view bytes) {
  size_t done = 0;
  while (input_fd_ >= 0 && done < bytes.size()) {
    const ssize_t n = write(input_fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (errno != EINTR) {
      return;
    }
  }
}

void PtySession::close_input() {
  if (input_fd_ >= 0) close(input_fd_);
  input_fd_ = -1;
}

std::string PtySession::read_piped_output() {
  std::string out;
  char buffer[8192];
  ssize_t n;
  while (output_fd_ >= 0 && (n = read(output_fd_, buffer, sizeof buffer)) > 0)
    out.append(buffer, static_cast<size_t>(n));
  return out;
}

void PtySession::close_output_reader() {
  if (output_fd_ >= 0) close(output_fd_);
  output_fd_ = -1;
}

termios PtySession::modes() const {
  termios t{};
  tcgetattr(master_, &t);
  return t;
}

void PtySession::pump(std::chrono::milliseconds timeout) {
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return;
  char buffer[8192];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n > 0) {
    output_.append(buffer, static_cast<size_t>(n));
    vterm_input_write(vt_, buffer, static_cast<size_t>(n));
  } else {
    // The program's side is closed: nothing more will come.
    reap(true);
  }
}

void PtySession::reap(bool block) {
  if (status_) return;
  int status = 0;
  rusage usage{};
  const pid_t r = wait4(waited_, &status, (block ? 0 : WNOHANG) | WUNTRACED | WCONTINUED, &usage);
  if (r != waited_) return;
  if (WIFEXITED(status) || WIFSIGNALED(status)) {
    const auto micros = [](const timeval& t) { return std::chrono::microseconds(t.tv_sec * 1'000'000LL + t.tv_usec); };
    final_cpu_ = micros(usage.ru_utime) + micros(usage.ru_stime);
  }
  if (WIFSTOPPED(status)) stopped_ = true;
  if (WIFCONTINUED(status)) stopped_ = false;
  if (WIFEXITED(status)) status_ = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) status_ = 128 + WTERMSIG(status);
}

bool PtySession::wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (status_) {
      // Ended: whatever output is left is read at once.
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) return condition();
    }
    pump(std::min(left, std::chrono::milliseconds(100)));
  }
}

bool PtySession::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) {
  return wait_for([&] { return screen_text().find(text) != std::string::npos; }, timeout);
}

std::optional<int> PtySession::wait_for_exit(std::chrono::milliseconds timeout) {
  wait_for(
      [&] {
        reap(false);
        return status_.has_value();
      },
      timeout);
  // Drain what is still buffered, so the screen shows the final state.
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
    char buffer[8192];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    output_.append(buffer, static_cast<size_t>(n));
    vterm_input_write(vt_, buffer, static_cast<size_t>(n));
  }
  return status_;
}

// ---- What the screen shows ----

ScreenCell PtySession::cell(int row, int column) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
  ScreenCell out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) out.text += utf8(c.chars[i]);
  out.foreground = pc_colour(c.fg, screen_, false);
  out.background = pc_colour(c.bg, screen_, true);
  out.blink = c.attrs.blink;
  out.bold = c.attrs.bold;
  if (VTERM_COLOR_IS_RGB(&c.fg)) out.foreground_rgb = std::array<int, 3>{c.fg.rgb.red, c.fg.rgb.green, c.fg.rgb.blue};
  if (VTERM_COLOR_IS_RGB(&c.bg)) out.background_rgb = std::array<int, 3>{c.bg.rgb.red, c.bg.rgb.green, c.bg.rgb.blue};
  return out;
}

std::string PtySession::row_text(int row) const {
  std::string text;
  for (int c = 1; c <= columns_; ++c) {
    const std::string t = cell(row, c).text;
    text += t.empty() ? " " : t;
  }
  return text;
}

std::string PtySession::screen_text() const {
  std::string text;
  for (int r = 1; r <= rows_; ++r) text += row_text(r) + "\n";
  return text;
}

std::pair<int, int> PtySession::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row + 1, pos.col + 1};
}

std::chrono::microseconds PtySession::cpu_time() const {
  if (final_cpu_) return *final_cpu_;
  // schedstat's first field is the time on a CPU in nanoseconds, finer than
  // the clock ticks of /proc/<pid>/stat.
  std::ifstream in("/proc/" + std::to_string(pid_) + "/schedstat");
  long long ns = 0;
  in >> ns;
  return std::chrono::microseconds(ns / 1000);
}

}  // namespace e2e
