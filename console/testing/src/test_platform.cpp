#include "console/testing/test_platform.h"

#include <csignal>
#include <ctime>

#include "console/console.h"

#include "console/fatal.h"
#include "console/files.h"

#include <stdexcept>
#include <variant>

namespace con::testing {

int fatal_number(const std::function<void()>& step) {
  try {
    step();
  } catch (const FatalError& e) {
    return e.number;
  }
  return 0;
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

bool ScriptedTerminal::take_interrupt() {
  if (keys_.empty() || keys_.front().second.kind != Key::Kind::interrupt || keys_.front().first > clock_.now())
    return false;
  keys_.pop_front();
  return true;
}

void ScriptedTerminal::type(std::string_view text, std::optional<Nanoseconds> at) {
  for (char c : text) {
    switch (c) {
      case '\r': press(Key::enter(), at); break;
      case '\b': press(Key::backspace(), at); break;
      case '\x1b': press(Key::escape(), at); break;
      default: press(Key::character(static_cast<std::uint8_t>(c)), at);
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

EchoingInterpreter::EchoingInterpreter(FileSystem& files, EnvironmentLookup environment)
    : files_(files), environment_(std::move(environment)) {}

CommandResult EchoingInterpreter::run(std::string_view command_line) {
  const auto lookup = [this](std::string_view name) -> std::optional<std::string> {
    return environment_ ? environment_(name) : std::nullopt;
  };
  const DosCommand command = translate_dos_command(command_line, lookup);
  if (const auto* echo = std::get_if<EchoToFile>(&command)) return echo_to_file(files_, echo->file_name, echo->bytes);
  if (const auto* refused = std::get_if<RefusedCommand>(&command)) {
    return CommandResult{0, EchoOutcome::not_created, refused->message};
  }
  return result;
}

ProgramEnd RecordingProcessRunner::run(const ProgramStart& start) {
  started.push_back(start);
  return on_start ? on_start(start) : result;
}

// ---- Platform -------------------------------------------------------------------------

int write_whole_file(FileSystem& files, const std::string& name, std::string_view bytes) {
  int error = 0;
  const std::unique_ptr<OutputFile> file = files.open_output(name, error);
  if (!file) return error;
  if (file->write(bytes) != bytes.size()) return error::disk_full;
  return file->commit();
}

void TestPlatform::put_file(const std::string& name, std::string_view bytes) {
  if (const int error = write_whole_file(files(), name, bytes))
    throw std::runtime_error("cannot put " + name + ": error " + std::to_string(error));
}

void TestPlatform::put_folder(const std::string& path) {
  if (const int error = folders().make_folder(path)) {
    throw std::runtime_error("cannot make folder " + path + ": error " + std::to_string(error));
  }
}

std::optional<std::string> TestPlatform::file_bytes(const std::string& name) {
  int error = 0;
  const std::unique_ptr<InputFile> file = files().open_input(name, error);
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  while (const size_t n = file->read(buffer, sizeof buffer)) bytes.append(buffer, n);
  return bytes;
}

std::set<std::string> TestPlatform::names(const std::string& folder) {
  std::set<std::string> result;
  for (const FolderEntry& entry : folders().list(folder).value_or(std::vector<FolderEntry>{})) {
    result.insert(entry.name);
  }
  return result;
}

std::string trimmed_row(const ScreenModel& screen, int row) {
  std::string text = screen.row_text(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void set_random_state(Console& console, std::uint32_t state) { console.random_.state = state; }

std::optional<std::string> TestHost::program_file(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name;
  if (!program_files.contains(path)) return std::nullopt;
  return path;
}

std::optional<std::tm> TestHost::local_time(std::int64_t at) {
  const auto when = static_cast<std::time_t>(at);
  const std::tm* utc = std::gmtime(&when);  // the tests run on one thread
  if (utc == nullptr) return std::nullopt;
  return *utc;
}

bool TestHost::ended_by_interrupt(const ProgramEnd& end) {
  return end.kind == ProgramEnd::Kind::signalled && end.code == SIGINT;
}

}  // namespace con::testing
