// One line: shown, split into its pipeline, each command's redirections
// opened and the command run, a built-in through the table of built-ins.
#include <memory>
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

void Interpreter::run_line(std::string_view line, const References& references, bool shown) {
  if (trim_blanks(line).empty()) return;
  if (shown && echo) show_command(expand(line, references));
  run_pipeline(line, references);
}

// ---- One command -------------------------------------------------------------------------------

void Interpreter::run_pipeline(std::string_view written, const References& references) {
  const std::vector<WrittenCommand> commands = split_pipeline(written);
  std::optional<std::string> piped;
  for (size_t i = 0; i < commands.size(); ++i) {
    const WrittenCommand& command = commands[i];
    Input in;
    in.bytes = std::exchange(piped, std::nullopt);
    ScreenOutput screen(machine.screen);
    BufferOutput pipe_buffer;
    Output* out = i + 1 < commands.size() ? static_cast<Output*>(&pipe_buffer) : &screen;
    std::unique_ptr<Output> file_output;
    std::string file_path;
    bool failed = false;
    for (const Redirection& redirection : command.redirections) {
      if (redirection.kind == Redirection::Kind::input) {
        const std::string name = expand(redirection.target, references);
        if (is_device(name)) {
          if (upper_case(name.substr(0, 3)) == "NUL") in.bytes = std::string();
          continue;
        }
        const auto host = names.resolve(name);
        const auto bytes = host && host->exists ? read_file(host->path()) : std::nullopt;
        if (!bytes) {
          message(file_not_found);
          failed = true;
          break;
        }
        in.bytes = *bytes;
      } else {
        file_output = redirected_output(redirection, references, file_path, failed);
        if (failed) break;
        if (file_output) out = file_output.get();
      }
    }
    if (failed) return;
    run_command(command.text, references, *out, in);
    if (!file_path.empty()) {
      if (!write_file(file_path, static_cast<BufferOutput*>(file_output.get())->bytes_)) message(file_creation_error);
    }
    if (i + 1 < commands.size()) piped = std::move(pipe_buffer.bytes_);
  }
}

// `> NAME` and `>> NAME`: a device keeps its own place (NUL swallows, CON is
// the screen); a file is written whole once the command has ended.
std::unique_ptr<Output> Interpreter::redirected_output(const Redirection& redirection, const References& references,
                                                       std::string& file_path, bool& failed) {
  const std::string name = expand(redirection.target, references);
  if (name.empty()) {
    message(syntax_error);
    failed = true;
    return nullptr;
  }
  if (is_device(name)) {
    file_path.clear();
    if (upper_case(name.substr(0, 3)) == "CON") return std::make_unique<ScreenOutput>(machine.screen);
    return std::make_unique<BufferOutput>();  // NUL, and printers and ports this machine has not
  }
  const auto host = names.resolve(name);
  if (!host || host->name.empty() || has_wildcards(host->name)) {
    message(file_creation_error);
    failed = true;
    return nullptr;
  }
  auto buffer = std::make_unique<BufferOutput>();
  if (redirection.kind == Redirection::Kind::append && host->exists) {
    if (auto old = read_file(host->path())) {
      const size_t end_of_file = old->find('\x1a');
      buffer->bytes_ = old->substr(0, end_of_file);
    }
  }
  file_path = host->path();
  return buffer;
}

void Interpreter::run_command(std::string_view written, const References& references, Output& out, Input& in) {
  const CommandWords words = command_words(written, dialect);
  if (words.word.empty()) return;
  const std::string word = expand(words.word, references);
  if (word.empty()) return;
  if (const BuiltIn* built_in = find_built_in(word, dialect)) {
    run_built_in(*built_in, words.tail, references, out, in);
    return;
  }
  run_program(word, expand(words.tail, references), false);
}

void Interpreter::run_built_in(const BuiltIn& built_in, std::string_view tail, const References& references,
                               Output& out, Input& in) {
  CommandCall call{tail, references, expand(tail, references), {}, out, in};
  for (std::string_view w : words_of(call.expanded)) call.words.emplace_back(w);
  built_in.handler(*this, call);
}

}  // namespace runbat
