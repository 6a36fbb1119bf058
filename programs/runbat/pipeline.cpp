// One line: parsed once, shown, and run command by command along its
// pipeline, each command's redirections opened first and a built-in run
// through the table of built-ins.
#include <optional>
#include <string>
#include <utility>

#include "runbat/interpreter_state.h"

namespace runbat {

bool is_device(std::string_view name) {
  std::string base = upper_case(name.substr(0, name.find('.')));
  for (std::string_view d : {"NUL", "CON", "PRN", "AUX", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3", "COM4"}) {
    if (base == d) return true;
  }
  return false;
}

namespace {

// Where one command of a pipeline reads and writes: the screen, the pipe to
// the next command, or its redirection's buffer (a file's bytes, written
// once the command has ended, or what NUL swallows).
struct Streams {
  enum class Target { screen, pipe, redirected };

  explicit Streams(DosScreen& on) : screen(on) {}
  Output& out() {
    switch (target) {
      case Target::screen: return screen;
      case Target::pipe: return pipe;
      case Target::redirected: break;
    }
    return redirected;
  }

  Input in;
  ScreenOutput screen;
  BufferOutput pipe;
  BufferOutput redirected;
  Target target = Target::screen;
  std::optional<std::string> file_path;  // where `redirected` is written
  bool appends = false;                  // at the file's end (`>>`), not over it
};

// `< NAME`: a file's bytes; NUL is no bytes, the other devices the keyboard.
bool open_input(Interpreter& run, const std::string& name, Streams& streams) {
  if (is_device(name)) {
    if (upper_case(name.substr(0, 3)) == "NUL") streams.in.bytes = std::string();
    return true;
  }
  const auto host = run.names.resolve(name);
  const auto bytes = host && host->exists ? run.read_file(host->path()) : std::nullopt;
  if (!bytes) {
    run.message(file_not_found);
    return false;
  }
  streams.in.bytes = *bytes;
  return true;
}

// `> NAME` and `>> NAME`: a device keeps its own place (NUL swallows, CON is
// the screen); a file is written whole once the command has ended.
bool open_output(Interpreter& run, const Redirection& redirection, Streams& streams) {
  const std::string& name = redirection.target;
  if (name.empty()) {
    run.message(syntax_error);
    return false;
  }
  streams.redirected.bytes_.clear();
  streams.file_path.reset();
  if (is_device(name)) {
    const bool console = upper_case(name.substr(0, 3)) == "CON";
    // NUL, and printers and ports this machine has not, swallow it.
    streams.target = console ? Streams::Target::screen : Streams::Target::redirected;
    return true;
  }
  const auto host = run.names.resolve(name);
  if (!host || host->name.empty() || has_wildcards(host->name)) {
    run.message(file_creation_error);
    return false;
  }
  streams.target = Streams::Target::redirected;
  streams.file_path = host->path();
  streams.appends = redirection.kind == Redirection::Kind::append;
  return true;
}

bool open_redirections(Interpreter& run, const Command& command, Streams& streams) {
  for (const Redirection& redirection : command.redirections) {
    const bool opened = redirection.kind == Redirection::Kind::input ? open_input(run, redirection.target, streams)
                                                                     : open_output(run, redirection, streams);
    if (!opened) return false;
  }
  return true;
}

}  // namespace

void Interpreter::run_line(const LineStructure& structure, const References& references, bool shown) {
  if (structure.blank) return;
  const bool showing = shown && echo;
  const Line line = expand_line(structure, references, showing);
  if (showing) show_command(line.shown);
  run_pipeline(line, references);
}

// Each command reads what the one before it wrote.
void Interpreter::run_pipeline(const Line& line, const References& references) {
  std::optional<std::string> piped;
  for (size_t i = 0; i < line.pipeline.size(); ++i) {
    const Command& command = line.pipeline[i];
    const bool last = i + 1 == line.pipeline.size();
    Streams streams(machine.screen);
    streams.in.bytes = std::exchange(piped, std::nullopt);
    streams.target = last ? Streams::Target::screen : Streams::Target::pipe;
    if (!open_redirections(*this, command, streams)) return;
    run_command(command, references, streams.out(), streams.in);
    if (streams.file_path) {
      const std::string& bytes = streams.redirected.bytes_;
      const bool written =
          streams.appends ? append_file(*streams.file_path, bytes) : write_file(*streams.file_path, bytes);
      if (!written) message(file_creation_error);
    }
    if (!last) piped = std::move(streams.pipe.bytes_);
  }
}

void Interpreter::run_command(const Command& command, const References& references, Output& out, Input& in) {
  if (command.name.empty()) return;
  if (const BuiltIn* built_in = built_in_of(command, dialect)) {
    built_in->handler(*this, CommandCall{command, references, out, in});
    return;
  }
  run_program(command.name, command.words, false);
}

}  // namespace runbat
