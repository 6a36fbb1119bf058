// The page's platforms: the first program's and, nested in it, one for each
// program the batch runner starts, all sharing the page's keys, time, tones
// and drive C:, each with its own terminal renderer, environment and folder,
// as a process of its own would have them.
#include <variant>

#include "bridge.h"
#include "console/dos_command.h"
#include "console/files.h"
#include "parts.h"

namespace con::web {

namespace {

// The exit status of a program ended by Ctrl-C, as the batch runner reads a
// signal's end.
constexpr int interrupt_signal = 2;
// The interpreter cannot be started: there is no shell in a page.
constexpr int no_interpreter = 53;

// The browser terminal shows true colour, and the block and line glyphs it
// draws itself; it cannot blink, so the programs blink their cells.
RenderStyle page_style() {
  RenderStyle style;
  style.utf8 = true;
  style.colours = ColourDepth::truecolor;
  style.blink = BlinkStyle::drawn;
  return style;
}

std::optional<std::string> variable(const std::vector<std::string>& environment, std::string_view name) {
  for (const std::string& entry : environment) {
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

// COMSPEC counts only when it names the batch runner by an absolute path (the
// runner sets it for the programs it starts), as on the real machine.
bool names_batch_runner(const std::optional<std::string>& comspec) {
  if (!comspec) return false;
  const std::string path = comspec->substr(std::min(comspec->find_first_not_of(' '), comspec->size()));
  return !path.empty() && path[0] == '/' && path.size() >= 7 && path.compare(path.size() - 7, 7, "/runbat") == 0;
}

}  // namespace

struct PageShared {
  PageShared(std::vector<PageProgram> table, PageOptions options)
      : programs(std::move(table)), time(options), tones(time) {}

  std::vector<PageProgram> programs;
  PageTime time;
  KeyInput keys;
  WebTones tones;
  testing::MemoryDisk disk;

  const PageProgram* find(const std::string& name) const {
    for (const PageProgram& program : programs) {
      if (program.name == name) return &program;
    }
    return nullptr;
  }
  ProgramEnd run(const ProgramStart& start);
};

namespace {

class WebPlatform;

// What a program's commands come to in a page: echo carried out here, and
// every other command given to the batch runner (/C) when COMSPEC names it;
// nothing ever reaches a shell, since there is none.
class WebCommandInterpreter final : public CommandInterpreter {
 public:
  WebCommandInterpreter(PageShared& shared, FolderView& files, const ProgramStart& start)
      : shared_(shared), files_(files), start_(start) {}
  CommandResult run(std::string_view command_line) override;

 private:
  PageShared& shared_;
  FolderView& files_;
  const ProgramStart& start_;
};

class WebProgramRunner final : public ProcessRunner {
 public:
  WebProgramRunner(PageShared& shared, const std::string& root) : shared_(shared), root_(root) {}
  ProgramEnd run(const ProgramStart& start) override {
    ProgramStart nested = start;
    nested.folder = root_ + start.folder;
    return shared_.run(nested);
  }

 private:
  PageShared& shared_;
  const std::string& root_;
};

class WebPlatform final : public RunnerPlatform {
 public:
  WebPlatform(PageShared& shared, const PageProgram& program, const ProgramStart& start)
      : start_(start),
        terminal_(shared.keys, shared.time, program.mode, page_style(), program.ctrl_c_recorded),
        clock_(shared.time, terminal_),
        files_(shared.disk, start.folder.empty() ? std::string() : start.folder + "/"),
        interpreter_(shared, files_, start_),
        runner_(shared, files_.root()),
        tones_(shared.tones) {}

  RunnerTerminal& terminal() override { return terminal_; }
  TickClock& clock() override { return clock_; }
  CommandInterpreter& interpreter() override { return interpreter_; }
  ToneOutput& tones() override { return tones_; }
  FileSystem& files() override { return files_; }
  FolderCalls& folders() override { return files_; }
  ProcessRunner& programs() override { return runner_; }
  HostLookups& host() override { return host_; }
  std::string command_line_tail() override {
    std::string tail;
    for (const std::string& argument : start_.arguments) tail += " " + argument;
    return tail;
  }
  WebTerminal& page_terminal() { return terminal_; }

 private:
  ProgramStart start_;
  WebTerminal terminal_;
  WebClock clock_;
  FolderView files_;
  WebCommandInterpreter interpreter_;
  WebProgramRunner runner_;
  ToneOutput& tones_;
  WebHost host_;
};

CommandResult WebCommandInterpreter::run(std::string_view command_line) {
  const DosCommand command =
      translate_dos_command(command_line, [this](std::string_view name) { return variable(start_.environment, name); });
  if (const auto* echo = std::get_if<EchoToFile>(&command)) return echo_to_file(files_, echo->file_name, echo->bytes);
  if (const auto* refused = std::get_if<RefusedCommand>(&command)) {
    return CommandResult{0, EchoOutcome::not_created, refused->message};
  }
  if (!names_batch_runner(variable(start_.environment, "COMSPEC"))) return CommandResult{no_interpreter, {}, {}};
  // The runner replaces %NAME% itself, as data; an empty command runs nothing.
  if (command_line.empty()) return CommandResult{};
  ProgramStart runner{"runbat", {"/C", std::string(command_line)}, start_.environment, files_.root()};
  if (!runner.folder.empty()) runner.folder.pop_back();
  const ProgramEnd end = shared_.run(runner);
  return CommandResult{end.kind == ProgramEnd::Kind::not_started ? end.code : 0, EchoOutcome::not_an_echo, {}};
}

}  // namespace

// ---- The runner's host ----

std::optional<std::string> WebHost::dos_path(const std::string& path) {
  if (path.empty() || path[0] == '/' || path.find("..") != std::string::npos) return std::nullopt;
  std::string dos;
  for (char c : path) dos += c == '/' ? '\\' : c;
  return dos;
}

std::int64_t WebHost::seconds_now() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::optional<std::tm> WebHost::local_time(std::int64_t seconds) {
  const auto when = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&when, &local)) return std::nullopt;
  return local;
}

bool WebHost::ended_by_interrupt(const ProgramEnd& end) {
  return end.kind == ProgramEnd::Kind::signalled && end.code == interrupt_signal;
}

// A program of the table on a platform of its own; Ctrl-C ends it as the
// interrupt signal would, its terminal given back, no hand-off written.
ProgramEnd PageShared::run(const ProgramStart& start) {
  const PageProgram* program = find(start.program);
  if (!program) return ProgramEnd::not_started(no_interpreter);
  WebPlatform platform(*this, *program, start);
  try {
    Console console(platform, program->mode);
    int status = 0;
    const int end = run_episode(console, [&](Console& c) { status = program->run(c, platform, start); });
    return ProgramEnd::exited_with(end != 0 ? end : status);
  } catch (const ProgramInterrupted&) {
    platform.page_terminal().give_back();
    return ProgramEnd::signalled_by(interrupt_signal);
  }
}

// ---- The page's calls ----

Page::Page(std::vector<PageProgram> programs, PageOptions options)
    : shared_(std::make_unique<PageShared>(std::move(programs), options)) {}

Page::~Page() = default;

testing::MemoryDisk& Page::disk() { return shared_->disk; }

void Page::feed_keys(std::string_view bytes) { shared_->keys.feed(bytes, shared_->time.now()); }

bool Page::put_file(const std::string& path, std::string_view bytes) {
  std::string name;
  for (char c : path) name += c == '\\' ? '/' : c;
  name = testing::normal_path(name);
  for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
    shared_->disk.make_folder(name.substr(0, slash));  // already there is as good
  }
  int error = 0;
  auto file = shared_->disk.open_output(name, error);
  return file && file->write(bytes) == bytes.size() && file->commit() == 0;
}

namespace {

void send_folder(testing::MemoryDisk& disk, const std::string& folder) {
  const auto entries = disk.list(folder);
  if (!entries) return;
  for (const FolderEntry& entry : *entries) {
    const std::string path = folder.empty() ? entry.name : folder + "/" + entry.name;
    if (entry.is_folder) {
      send_folder(disk, path);
      continue;
    }
    int error = 0;
    auto file = disk.open_input(path, error);
    if (!file) continue;
    std::string bytes;
    char buffer[4096];
    while (const size_t n = file->read(buffer, sizeof buffer)) bytes.append(buffer, n);
    std::string dos_path;
    for (char c : path) dos_path += c == '/' ? '\\' : c;
    web_disk_file(dos_path.c_str(), bytes.data(), bytes.size());
  }
}

}  // namespace

void Page::send_disk() { send_folder(shared_->disk, ""); }

int Page::run(const ProgramStart& start) {
  const ProgramEnd end = shared_->run(start);
  return end.kind == ProgramEnd::Kind::exited ? end.code : 255;
}

}  // namespace con::web
