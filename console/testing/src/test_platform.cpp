#include "console/testing/test_platform.h"

#include "console/console.h"

#include "console/fatal.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <random>

namespace con::testing {

int fatal_number(const std::function<void()>& step) {
  try {
    step();
  } catch (const FatalError& e) {
    return e.number;
  }
  return 0;
}

int result_in_child(const std::function<int()>& work, ChildLimits limits) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (limits.unprivileged && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(255);
    }
    if (limits.file_size_limit) {
      std::signal(SIGXFSZ, SIG_IGN);  // the short write is the signal we want
      const rlimit limit{*limits.file_size_limit, *limits.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(255);
    }
    ::_exit(work() & 0xff);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}

int fatal_number_in_child(const std::function<void()>& step, ChildLimits limits) {
  return result_in_child([&] { return fatal_number(step); }, limits);
}

// ---- Clock ----------------------------------------------------------------------

Ticks VirtualClock::ticks_since_midnight() {
  const int64_t ticks_per_day = tick_index(std::chrono::hours(24));
  const int64_t elapsed = tick_index(now_) - tick_index(start_);
  return Ticks((time_of_day_at_start.count() + elapsed) % ticks_per_day);
}

void VirtualClock::sleep_until(Nanoseconds deadline) {
  const Nanoseconds from = now_;
  if (deadline > now_) now_ = deadline;
  sleeps.emplace_back(from, now_);
  if (on_sleep) on_sleep();
}

// ---- Terminal ---------------------------------------------------------------------

void ScriptedTerminal::present(const ScreenModel& model, Cursor cursor) {
  shown = model;
  shown_cursor = cursor;
  ++presents;
  if (on_present) on_present(model, cursor);
}

std::optional<Key> ScriptedTerminal::read_key() {
  if (keys_.empty()) return std::nullopt;
  auto [at, key] = keys_.front();
  keys_.pop_front();
  // A key typed later than now: the read waits for it.
  if (at > clock_.now()) clock_.advance(at - clock_.now());
  return key;
}

std::optional<Key> ScriptedTerminal::read_key_until(Nanoseconds deadline, bool& timed_out) {
  timed_out = false;
  if (!keys_.empty() && keys_.front().first > deadline) {
    if (deadline > clock_.now()) clock_.advance(deadline - clock_.now());
    timed_out = true;
    return std::nullopt;
  }
  return read_key();
}

void ScriptedTerminal::type(std::string_view text, std::optional<Nanoseconds> at) {
  for (char c : text) {
    switch (c) {
      case '\r':
        press(Key::enter(), at);
        break;
      case '\b':
        press(Key::backspace(), at);
        break;
      case '\x1b':
        press(Key::escape(), at);
        break;
      default:
        press(Key::character(static_cast<std::uint8_t>(c)), at);
    }
  }
}

void ScriptedTerminal::press(Key key, std::optional<Nanoseconds> at) {
  keys_.emplace_back(at.value_or(clock_.now()), key);
}

// ---- Commands -----------------------------------------------------------------------

CommandResult RecordingInterpreter::run(std::string_view command_line) {
  commands.emplace_back(command_line);
  return delegate ? delegate->run(command_line) : result;
}

ProgramEnd RecordingProcessRunner::run(const ProgramStart& start) {
  started.push_back(start);
  return on_start ? on_start(start) : result;
}

// ---- Platform -------------------------------------------------------------------------

namespace {
std::filesystem::path fresh_scratch_folder() {
  std::random_device rd;
  for (;;) {
    auto p = std::filesystem::temp_directory_path() / ("episode-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(p)) return p;
  }
}
}  // namespace

TestPlatform::TestPlatform(std::optional<std::filesystem::path> scratch) {
  if (scratch) {
    scratch_ = *scratch;
  } else {
    scratch_ = fresh_scratch_folder();
    owns_scratch_ = true;
  }
  files_ = std::make_unique<PosixFileSystem>(scratch_);
  folders_ = std::make_unique<PosixFolderCalls>(scratch_);
}

TestPlatform::~TestPlatform() {
  files_.reset();
  if (owns_scratch_) {
    std::error_code ec;
    std::filesystem::remove_all(scratch_, ec);
  }
}

std::optional<std::string> TestPlatform::file_bytes(const std::string& name) const {
  std::ifstream in(scratch_ / name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string trimmed_row(const ScreenModel& screen, int row) {
  std::string text = screen.row_text(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void set_random_state(Console& console, std::uint32_t state) { console.random_.state = state; }

}  // namespace con::testing
