#include "runbat/interpreter.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <utility>

#include "runbat/batch_file.h"
#include "runbat/command_line.h"
#include "runbat/dos_names.h"
#include "runbat/dos_text.h"

namespace runbat {

namespace {

// ---- Messages, as DOS 6 worded them ---------------------------------------------

constexpr std::string_view crlf = "\r\n";
constexpr std::string_view bad_command = "Bad command or file name";
constexpr std::string_view file_not_found = "File not found";
constexpr std::string_view label_not_found = "Label not found";
constexpr std::string_view syntax_error = "Syntax error";
constexpr std::string_view terminate_question = "Terminate batch job (Y/N)?";
constexpr std::string_view press_any_key = "Press any key to continue . . .";
constexpr std::string_view invalid_directory = "Invalid directory";
constexpr std::string_view cannot_make_folder = "Unable to create directory";
constexpr std::string_view cannot_remove_folder = "Invalid path, not directory,\r\nor directory not empty";
constexpr std::string_view duplicate_or_missing = "Duplicate file name or file not found";
constexpr std::string_view copied_onto_itself = "File cannot be copied onto itself";
constexpr std::string_view access_denied = "Access denied";
constexpr std::string_view invalid_drive = "Invalid drive specification";
constexpr std::string_view required_parameter = "Required parameter missing";
constexpr std::string_view file_creation_error = "File creation error";
constexpr std::string_view all_files_question = "All files in directory will be deleted!\r\nAre you sure (Y/N)?";

constexpr size_t deepest_call = 200;  // CALLs inside CALLs, as far as DOS's memory went

// The host's local time now, as strftime writes it with `format`.
std::string local_time_text(con::HostLookups& host, const char* format) {
  const std::optional<std::tm> now = host.local_time(host.seconds_now());
  if (!now) return {};
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, format, &*now));
}

// ---- Ways out of a line ----------------------------------------------------------------

struct BatchEnded {
  int status = 0;
};
struct CommandAbandoned {};  // Ctrl-C answered N: on with the next line

// ---- Variables ---------------------------------------------------------------------

class Variables {
 public:
  explicit Variables(std::vector<std::pair<std::string, std::string>> start) : entries_(std::move(start)) {}

  // The exact upper-case name first, then any spelling (the machine's own
  // environment may hold lower-case names).
  const std::string* find(std::string_view name) const {
    const std::string upper = upper_case(name);
    for (const auto& [n, v] : entries_) {
      if (n == upper) return &v;
    }
    for (const auto& [n, v] : entries_) {
      if (same_blind(n, name)) return &v;
    }
    return nullptr;
  }
  void set(std::string_view name, std::string value) {
    remove(name);
    entries_.emplace_back(upper_case(name), std::move(value));
  }
  void remove(std::string_view name) {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [&](const auto& e) { return same_blind(e.first, name); }),
        entries_.end());
  }
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// ---- Where one command's output goes and its input comes from --------------------------

class Output {
 public:
  virtual ~Output() = default;
  virtual void write(std::string_view bytes) = 0;
  void line(std::string_view text) {
    write(text);
    write(crlf);
  }
};

class ScreenOutput final : public Output {
 public:
  explicit ScreenOutput(DosScreen& screen) : screen_(screen) {}
  void write(std::string_view bytes) override { screen_.write(bytes); }

 private:
  DosScreen& screen_;
};

class BufferOutput final : public Output {
 public:
  void write(std::string_view bytes) override { bytes_ += bytes; }
  std::string bytes_;
};

struct Input {
  std::optional<std::string> bytes;  // piped or redirected; the keyboard otherwise
  size_t at = 0;
};

bool is_device(std::string_view name) {
  std::string base = upper_case(name.substr(0, name.find('.')));
  for (std::string_view d : {"NUL", "CON", "PRN", "AUX", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3", "COM4"}) {
    if (base == d) return true;
  }
  return false;
}

std::string grouped(std::uintmax_t n) {
  std::string digits = std::to_string(n);
  std::string result;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) result += ',';
    result += digits[i];
  }
  return result;
}

std::string padded(std::string text, size_t width, bool right = false) {
  if (text.size() >= width) return text;
  return right ? std::string(width - text.size(), ' ') + text : text + std::string(width - text.size(), ' ');
}

std::string_view extension_of(std::string_view name) {
  const size_t dot = name.rfind('.');
  return (dot == std::string_view::npos || dot == 0) ? std::string_view{} : name.substr(dot + 1);
}

std::string without_quotes(std::string_view text) {
  text = trim_blanks(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

// ---- The interpreter's state ---------------------------------------------------------------

struct PendingFor {
  char name = 0;
  std::vector<std::string> items;
  size_t next = 0;
  std::string body;  // as written
};

struct Frame {
  std::string name;  // %0
  BatchFile file;
  size_t next = 0;
  std::vector<std::string> arguments;  // %1 on, before SHIFT
  size_t shifted = 0;
  bool shows_lines = true;  // a /C command line is not shown
  std::optional<PendingFor> pending_for;
};

class Interpreter {
 public:
  Interpreter(Machine& machine, const Settings& settings)
      : machine_(machine), settings_(settings), variables_(settings.environment), names_(machine.folders) {
    variables_.set("COMSPEC", settings.runner_path);
  }

  RunEnd run_batch(const std::string& dos_name, const std::vector<std::string>& arguments);
  RunEnd run_command_line(const std::string& line);

 private:
  // ---- The loop over lines ----
  RunEnd run_frames();
  void run_next_step();
  void run_line(std::string_view line, const References& references, bool shown);
  void show_command(std::string_view expanded);
  References references_for(const Frame* frame) const;

  // ---- One command ----
  void run_pipeline(std::string_view written, const References& references);
  void run_command(std::string_view written, const References& references, Output& out, Input& in);
  std::unique_ptr<Output> redirected_output(const Redirection& redirection, const References& references,
                                            std::string& file_path, bool& failed);
  bool run_built_in(const std::string& name, std::string_view tail, const References& references, Output& out,
                    Input& in);
  void run_program(const std::string& word, const std::string& tail, bool called);
  void run_program(const std::string& word, std::vector<std::string> arguments, bool called);

  // ---- Keys ----
  KeyRead read_key(Input& in, std::optional<con::Nanoseconds> deadline = std::nullopt);
  void ask_terminate();
  std::string read_answer_line(Input& in);

  // ---- Built-ins ----
  void echo_command(std::string_view tail, const References& references, Output& out);
  void set_command(std::string_view tail, const References& references, Output& out);
  void if_command(std::string_view tail, const References& references, Output& out, Input& in);
  void for_command(std::string_view tail, const References& references);
  void goto_command(std::string_view tail, const References& references);
  void shift_command();
  void pause_command(Output& out, Input& in);
  void type_command(const std::vector<std::string>& words, Output& out);
  void choice_command(const std::string& tail, Output& out, Input& in);
  void more_command(Output& out, Input& in);
  void delete_command(const std::vector<std::string>& words, Input& in);
  void copy_command(const std::vector<std::string>& words, Output& out);
  void rename_command(const std::vector<std::string>& words);
  void make_folder_command(const std::vector<std::string>& words);
  void remove_folder_command(const std::vector<std::string>& words);
  void change_folder_command(const std::vector<std::string>& words, Output& out);
  void dir_command(const std::vector<std::string>& words, Output& out);
  void prompt_command(const std::string& tail);
  void path_command(const std::string& tail, Output& out);

  // ---- Files ----
  std::optional<std::string> read_file(const std::string& path);
  bool write_file(const std::string& path, std::string_view bytes);
  std::vector<HostName> matching_files(std::string_view dos_pattern);
  std::optional<HostName> find_command_file(const std::string& word);
  std::string prompt_text();
  void message(std::string_view text) { machine_.screen.write(std::string(text) + std::string(crlf)); }

  Machine& machine_;
  const Settings& settings_;
  Variables variables_;
  DosNames names_;
  int errorlevel_ = 0;
  bool echo_ = true;
  std::vector<Frame> frames_;  // the CALL stack, innermost last
};

// ---- The loop over lines -----------------------------------------------------------------

// The arguments come from the runner's own command line, one word each, and
// are data from the start: never split again into redirections or pipes.
RunEnd Interpreter::run_batch(const std::string& dos_name, const std::vector<std::string>& arguments) {
  Frame start;
  start.shows_lines = false;
  frames_.push_back(std::move(start));
  try {
    run_program(dos_name, arguments, false);
  } catch (const BatchEnded& ended) {
    return RunEnd{ended.status, errorlevel_};
  }
  return run_frames();
}

RunEnd Interpreter::run_command_line(const std::string& line) {
  Frame start;
  start.shows_lines = false;
  start.file.lines.push_back(line);
  frames_.push_back(std::move(start));
  return run_frames();
}

RunEnd Interpreter::run_frames() {
  try {
    std::uint64_t steps = 0;
    while (!frames_.empty()) {
      if (settings_.most_steps && ++steps > *settings_.most_steps) break;
      try {
        if (machine_.screen.interrupted()) {
          machine_.screen.write("^C\r\n");
          ask_terminate();
          continue;
        }
        run_next_step();
      } catch (const CommandAbandoned&) {
      }
    }
  } catch (const BatchEnded& ended) {
    return RunEnd{ended.status, errorlevel_};
  }
  return RunEnd{0, errorlevel_};
}

// The next thing the innermost batch does: FOR's next item, or its next line.
void Interpreter::run_next_step() {
  Frame& frame = frames_.back();
  if (frame.pending_for) {
    PendingFor& pending = *frame.pending_for;
    if (pending.next < pending.items.size()) {
      References references = references_for(&frame);
      references.for_name = pending.name;
      references.for_value = pending.items[pending.next++];
      const std::string body = pending.body;
      run_line(body, references, frame.shows_lines);
      return;
    }
    frame.pending_for.reset();
  }
  if (frame.next >= frame.file.lines.size()) {
    frames_.pop_back();
    return;
  }
  const std::string line = frame.file.lines[frame.next++];
  if (label_of(line)) return;
  const LineStart start = line_start(line);
  run_line(start.rest, references_for(&frame), frame.shows_lines && !start.hidden);
}

void Interpreter::run_line(std::string_view line, const References& references, bool shown) {
  if (trim_blanks(line).empty()) return;
  if (shown && echo_) show_command(expand(line, references));
  run_pipeline(line, references);
}

void Interpreter::show_command(std::string_view expanded) {
  machine_.screen.write(std::string(crlf) + prompt_text() + std::string(expanded) + std::string(crlf));
}

References Interpreter::references_for(const Frame* frame) const {
  References references;
  references.variable = [this](std::string_view name) -> std::optional<std::string> {
    if (const std::string* value = variables_.find(name)) return *value;
    return std::nullopt;
  };
  if (frame) {
    // By place on the stack: a CALL in the line may move the frames.
    const size_t depth = static_cast<size_t>(frame - frames_.data());
    references.argument = [this, depth](int index) -> std::string {
      if (depth >= frames_.size()) return {};
      const Frame& f = frames_[depth];
      const size_t i = f.shifted + static_cast<size_t>(index);
      if (i == 0) return f.name;
      return i <= f.arguments.size() ? f.arguments[i - 1] : std::string();
    };
  }
  return references;
}

std::string Interpreter::prompt_text() {
  const std::string* prompt = variables_.find("PROMPT");
  const std::string code = prompt ? *prompt : "$P$G";
  std::string result;
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i] != '$' || i + 1 >= code.size()) {
      result += code[i];
      continue;
    }
    switch (upper_char(code[++i])) {
      case 'P': result += names_.shown_current(); break;
      case 'G': result += '>'; break;
      case 'L': result += '<'; break;
      case 'B': result += '|'; break;
      case 'Q': result += '='; break;
      case '$': result += '$'; break;
      case 'N': result += 'C'; break;
      case '_': result += crlf; break;
      case 'E': result += '\x1b'; break;
      case 'H': result += '\b'; break;
      case 'V': result += "runbat"; break;
      case 'T': {
        result += local_time_text(machine_.host, "%H:%M:%S");
        break;
      }
      case 'D': {
        result += local_time_text(machine_.host, "%a %m-%d-%Y");
        break;
      }
      default: break;  // DOS shows nothing for an unknown code
    }
  }
  return result;
}

// ---- One command -------------------------------------------------------------------------------

void Interpreter::run_pipeline(std::string_view written, const References& references) {
  const std::vector<WrittenCommand> commands = split_pipeline(written);
  std::optional<std::string> piped;
  for (size_t i = 0; i < commands.size(); ++i) {
    const WrittenCommand& command = commands[i];
    Input in;
    in.bytes = std::exchange(piped, std::nullopt);
    ScreenOutput screen(machine_.screen);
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
        const auto host = names_.resolve(name);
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
    if (upper_case(name.substr(0, 3)) == "CON") return std::make_unique<ScreenOutput>(machine_.screen);
    return std::make_unique<BufferOutput>();  // NUL, and printers and ports this machine has not
  }
  const auto host = names_.resolve(name);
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
  const CommandWords words = command_words(written);
  if (words.word.empty()) return;
  const std::string word = expand(words.word, references);
  if (word.empty()) return;
  if (is_built_in(word) && run_built_in(upper_case(word), words.tail, references, out, in)) return;
  run_program(word, expand(words.tail, references), false);
}

bool Interpreter::run_built_in(const std::string& name, std::string_view tail, const References& references,
                               Output& out, Input& in) {
  const std::string expanded = expand(tail, references);
  std::vector<std::string> words;
  for (std::string_view w : words_of(expanded)) words.emplace_back(w);
  if (name == "REM") return true;
  if (name == "ECHO") {
    echo_command(tail, references, out);
  } else if (name == "SET") {
    set_command(tail, references, out);
  } else if (name == "IF") {
    if_command(tail, references, out, in);
  } else if (name == "FOR") {
    for_command(tail, references);
  } else if (name == "GOTO") {
    goto_command(tail, references);
  } else if (name == "CALL") {
    const CommandWords called = command_words(tail);
    const std::string word = expand(called.word, references);
    if (word.empty()) return true;
    if (is_built_in(word)) {
      run_command(tail, references, out, in);
    } else {
      run_program(word, expand(called.tail, references), true);
    }
  } else if (name == "SHIFT") {
    shift_command();
  } else if (name == "EXIT") {
    throw BatchEnded{0};
  } else if (name == "PAUSE") {
    pause_command(out, in);
  } else if (name == "CLS") {
    machine_.screen.clear();
  } else if (name == "TYPE") {
    type_command(words, out);
  } else if (name == "CHOICE") {
    choice_command(expanded, out, in);
  } else if (name == "MORE") {
    more_command(out, in);
  } else if (name == "DEL" || name == "ERASE") {
    delete_command(words, in);
  } else if (name == "COPY") {
    copy_command(words, out);
  } else if (name == "REN" || name == "RENAME") {
    rename_command(words);
  } else if (name == "MD" || name == "MKDIR") {
    make_folder_command(words);
  } else if (name == "RD" || name == "RMDIR") {
    remove_folder_command(words);
  } else if (name == "CD" || name == "CHDIR") {
    change_folder_command(words, out);
  } else if (name == "DIR") {
    dir_command(words, out);
  } else if (name == "PROMPT") {
    prompt_command(expanded);
  } else if (name == "PATH") {
    path_command(expanded, out);
  } else if (name == "BREAK" || name == "VERIFY") {
    // Settings of the PC's own that change nothing here.
  } else {
    return false;
  }
  return true;
}

// ---- Programs and other batch files ----------------------------------------------------------

namespace episodes {

std::optional<std::string> named(std::string_view word) {
  const size_t last = word.find_last_of("\\:");
  std::string name = upper_case(last == std::string_view::npos ? word : word.substr(last + 1));
  for (std::string_view suffix : {".EXE", ".COM"}) {
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      name.resize(name.size() - suffix.size());
      break;
    }
  }
  if (name == "SHOOTOUT") return "shootout";
  if (name == "COMMREPAIR" || name == "COMMREPA") return "commrepair";
  if (name == "COUNTDOWN" || name == "COUNTDOW") return "countdown";
  return std::nullopt;
}

}  // namespace episodes

std::optional<HostName> Interpreter::find_command_file(const std::string& word) {
  const std::string extension = upper_case(extension_of(word));
  const bool has_folder = word.find_first_of("\\:") != std::string::npos;
  std::vector<std::string> folders{""};
  if (!has_folder) {
    if (const std::string* path = variables_.find("PATH")) {
      for (std::string_view entry : words_of(*path)) {
        // A machine's own PATH (with '/') names no DOS folder.
        if (entry.find('/') == std::string_view::npos) folders.push_back(std::string(entry) + "\\");
      }
    }
  }
  for (const std::string& folder : folders) {
    if (!extension.empty()) {
      if (extension != "BAT" && extension != "COM" && extension != "EXE") return std::nullopt;
      auto host = names_.resolve(folder + word);
      if (host && host->exists && !host->name.empty()) return host;
      continue;
    }
    for (std::string_view ext : {".COM", ".EXE", ".BAT"}) {
      auto host = names_.resolve(folder + word + std::string(ext));
      if (host && host->exists && !host->name.empty()) return host;
    }
  }
  return std::nullopt;
}

void Interpreter::run_program(const std::string& word, const std::string& tail, bool called) {
  std::vector<std::string> arguments;
  for (std::string_view w : words_of(tail)) arguments.emplace_back(w);
  run_program(word, std::move(arguments), called);
}

void Interpreter::run_program(const std::string& word, std::vector<std::string> arguments, bool called) {
  if (const auto episode = episodes::named(word)) {
    const auto program = settings_.find_episode ? settings_.find_episode(*episode) : std::nullopt;
    if (!program) {
      message(bad_command);
      message("(" + *episode + " is not installed beside runbat or on the PATH)");
      return;
    }
    con::ProgramStart start;
    start.program = *program;
    start.arguments = arguments;
    start.folder = names_.current;
    for (const auto& [name, value] : variables_.entries()) {
      if (name != "COMSPEC") start.environment.push_back(name + "=" + value);
    }
    start.environment.push_back("COMSPEC=" + settings_.runner_path);
    machine_.screen.before_program();
    const con::ProgramEnd end = machine_.programs.run(start);
    machine_.screen.after_program();
    switch (end.kind) {
      case con::ProgramEnd::Kind::exited: errorlevel_ = end.code & 0xff; break;
      case con::ProgramEnd::Kind::signalled:
        errorlevel_ = 255;
        if (machine_.host.ended_by_interrupt(end)) {  // Ctrl-C reached the program: DOS showed it as at a key read
          machine_.screen.write("^C\r\n");
          ask_terminate();
        }
        break;
      case con::ProgramEnd::Kind::not_started:
        message(bad_command);
        message("(" + *episode + " could not be started)");
        break;
    }
    return;
  }
  const auto file = find_command_file(word);
  if (!file) {
    message(bad_command);
    return;
  }
  if (upper_case(extension_of(file->name)) != "BAT") {
    message(bad_command);
    std::string missing = "(";
    missing += upper_case(file->name);
    missing += " is a DOS program, which cannot run here)";
    message(missing);
    return;
  }
  const auto bytes = read_file(file->path());
  if (!bytes) {
    message("Batch file missing");
    return;
  }
  Frame frame;
  frame.name = word;
  frame.file = read_batch_file(*bytes);
  frame.arguments = std::move(arguments);
  if (called || frames_.back().file.lines.empty() || !frames_.back().shows_lines) {
    // CALL comes back; so does the first batch, started from the command line.
    if (called && frames_.size() >= deepest_call) {
      message("Insufficient memory");
      throw BatchEnded{0};
    }
    if (!called) frames_.pop_back();
    frames_.push_back(std::move(frame));
  } else {
    frames_.back() = std::move(frame);  // without CALL, control passes for good
  }
}

// ---- Keys ---------------------------------------------------------------------------------------

KeyRead Interpreter::read_key(Input& in, std::optional<con::Nanoseconds> deadline) {
  if (in.bytes) {
    if (in.at >= in.bytes->size()) throw BatchEnded{1};
    return KeyRead::key(static_cast<std::uint8_t>((*in.bytes)[in.at++]));
  }
  const KeyRead key = machine_.screen.read_key(deadline);
  if (key.kind == KeyRead::Kind::ended) throw BatchEnded{1};
  if (key.kind == KeyRead::Kind::interrupted) {
    machine_.screen.write("^C\r\n");
    ask_terminate();
    throw CommandAbandoned{};
  }
  return key;
}

// Asked until Y or N; Y ends the whole batch job.
void Interpreter::ask_terminate() {
  for (;;) {
    machine_.screen.write(std::string(terminate_question));
    KeyRead key = machine_.screen.read_key();
    if (key.kind == KeyRead::Kind::ended) throw BatchEnded{130};
    if (key.kind != KeyRead::Kind::key) {
      machine_.screen.write(crlf);
      continue;
    }
    const char answer = upper_char(static_cast<char>(key.code));
    machine_.screen.write(std::string(1, static_cast<char>(key.code)) + std::string(crlf));
    if (answer == 'Y') throw BatchEnded{130};
    if (answer == 'N') return;
  }
}

// A typed answer up to Enter, echoed, Backspace erasing.
std::string Interpreter::read_answer_line(Input& in) {
  std::string typed;
  for (;;) {
    const KeyRead key = read_key(in);
    if (key.code == '\r' || key.code == '\n') {
      machine_.screen.write(crlf);
      return typed;
    }
    if (key.code == 8 || key.code == 127) {
      if (!typed.empty()) {
        typed.pop_back();
        machine_.screen.write("\b \b");
      }
      continue;
    }
    typed += static_cast<char>(key.code);
    machine_.screen.write(std::string(1, static_cast<char>(key.code)));
  }
}

// ---- Built-ins: the batch language ------------------------------------------------------

void Interpreter::echo_command(std::string_view tail, const References& references, Output& out) {
  // The character after ECHO only separates ("ECHO." is an empty line).
  const bool dot = !tail.empty() && tail[0] != ' ' && tail[0] != '\t';
  const std::string text = expand(tail.empty() ? tail : tail.substr(1), references);
  const std::string_view word = trim_blanks(text);
  if (!dot && word.empty()) {
    out.line(echo_ ? "ECHO is on" : "ECHO is off");
  } else if (!dot && same_blind(word, "ON")) {
    echo_ = true;
  } else if (!dot && same_blind(word, "OFF")) {
    echo_ = false;
  } else {
    out.line(text);
  }
}

// SET NAME=VALUE keeps the value exactly, trailing blanks and all.
void Interpreter::set_command(std::string_view tail, const References& references, Output& out) {
  const std::string text = expand(tail, references);
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    for (const auto& [name, value] : variables_.entries()) out.line(name + "=" + value);
    return;
  }
  const size_t equals = text.find('=', first);
  if (equals == std::string::npos || equals == first) {
    message(syntax_error);
    return;
  }
  const std::string name = text.substr(first, equals - first);
  const std::string value = text.substr(equals + 1);
  if (value.empty()) {
    variables_.remove(name);
  } else {
    variables_.set(name, value);
  }
}

void Interpreter::if_command(std::string_view tail, const References& references, Output& out, Input& in) {
  std::string_view rest = tail;
  // Each IF decides whether the rest of its line runs; IF after IF loops here.
  for (;;) {
    auto take_word = [&rest]() {
      size_t i = 0;
      while (i < rest.size() && (is_delimiter(rest[i]) && rest[i] != '=')) ++i;
      size_t j = i;
      while (j < rest.size() && !is_delimiter(rest[j])) ++j;
      const std::string_view word = rest.substr(i, j - i);
      rest = rest.substr(j);
      return word;
    };
    bool negate = false;
    std::string_view saved = rest;
    std::string_view word = take_word();
    if (same_blind(word, "NOT")) {
      negate = true;
      saved = rest;
      word = take_word();
    }
    bool holds = false;
    if (same_blind(word, "EXIST")) {
      const std::string name = expand(take_word(), references);
      if (name.empty()) {
        message(syntax_error);
        return;
      }
      // FOLDER\NUL is there whenever the folder is: DOS's test for a folder.
      const size_t last = name.find_last_of("\\:");
      const std::string_view base =
          last == std::string::npos ? std::string_view(name) : std::string_view(name).substr(last + 1);
      if (is_device(base)) {
        holds = last == std::string::npos || names_.folder(name.substr(0, last + 1)).has_value();
      } else {
        holds = !matching_files(name).empty();
      }
    } else if (same_blind(word, "ERRORLEVEL")) {
      const std::string number = expand(take_word(), references);
      if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        message(syntax_error);
        return;
      }
      holds = errorlevel_ >= std::stoi(number.substr(0, 4));
    } else {
      // text1==text2: blanks around == are skipped; the words compare case-sensitively.
      rest = saved;
      const size_t equals = rest.find("==");
      if (equals == std::string_view::npos) {
        message(syntax_error);
        return;
      }
      const std::string left = expand(trim_blanks(rest.substr(0, equals)), references);
      rest = rest.substr(equals + 2);
      while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t' || rest[0] == '=')) rest.remove_prefix(1);
      size_t end = 0;
      while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
      const std::string right = expand(rest.substr(0, end), references);
      rest = rest.substr(end);
      holds = trim_blanks(left) == trim_blanks(right);
    }
    if (holds == negate) return;
    const CommandWords next = command_words(rest);
    if (!same_blind(expand(next.word, references), "IF")) {
      run_command(rest, references, out, in);
      return;
    }
    rest = next.tail;
  }
}

void Interpreter::for_command(std::string_view tail, const References& references) {
  // FOR %%V IN (set) DO command, read as written.
  const size_t open = tail.find('(');
  const size_t close = open == std::string_view::npos ? open : tail.find(')', open);
  if (close == std::string_view::npos) {
    message(syntax_error);
    return;
  }
  const auto head = words_of(tail.substr(0, open));
  std::string_view after = tail.substr(close + 1);
  const CommandWords doing = command_words(after);
  std::string_view variable = head.empty() ? std::string_view{} : head[0];
  if (variable.size() == 3 && variable.substr(0, 2) == "%%") variable.remove_prefix(1);
  if (head.size() != 2 || variable.size() != 2 || variable[0] != '%' || !same_blind(head[1], "IN") ||
      !same_blind(doing.word, "DO")) {
    message(syntax_error);
    return;
  }
  if (frames_.back().pending_for) {
    message("FOR cannot be nested");
    return;
  }
  PendingFor pending;
  pending.name = variable[1];
  pending.body = std::string(trim_blanks(doing.tail));
  const std::string set = expand(tail.substr(open + 1, close - open - 1), references);
  for (std::string_view item : words_of(set)) {
    if (!has_wildcards(item)) {
      pending.items.emplace_back(item);
      continue;
    }
    const size_t last = item.find_last_of("\\:");
    const std::string prefix(last == std::string_view::npos ? std::string_view{} : item.substr(0, last + 1));
    for (const HostName& file : matching_files(item)) pending.items.push_back(prefix + upper_case(file.name));
  }
  frames_.back().pending_for = std::move(pending);
}

void Interpreter::goto_command(std::string_view tail, const References& references) {
  std::string target = expand(tail, references);
  const auto words = words_of(target);
  std::string_view label = words.empty() ? std::string_view{} : words[0];
  if (!label.empty() && label[0] == ':') label.remove_prefix(1);
  Frame& frame = frames_.back();
  const auto line = find_label(frame.file, label);
  if (!line) {
    message(label_not_found);
    throw BatchEnded{0};
  }
  frame.next = *line;
  frame.pending_for.reset();
}

void Interpreter::shift_command() { ++frames_.back().shifted; }

void Interpreter::pause_command(Output& out, Input& in) {
  out.write(press_any_key);
  read_key(in);
  out.write(crlf);
}

// ---- Built-ins: keys -------------------------------------------------------------------------

void Interpreter::choice_command(const std::string& tail, Output& out, Input& in) {
  std::string keys = "YN";
  bool show_keys = true;
  bool case_sensitive = false;
  std::optional<std::pair<char, int>> timeout;
  std::string text;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    if (i >= tail.size()) break;
    if (tail[i] != '/') {
      text = without_quotes(tail.substr(i));
      break;
    }
    size_t end = i + 1;
    while (end < tail.size() && tail[end] != ' ' && tail[end] != '\t' && tail[end] != '/') ++end;
    const std::string switch_text = tail.substr(i + 1, end - i - 1);
    i = end;
    const char letter = switch_text.empty() ? '\0' : upper_char(switch_text[0]);
    std::string value = switch_text.size() > 1 ? switch_text.substr(1) : std::string();
    if (!value.empty() && value[0] == ':') value.erase(0, 1);
    if (letter == 'C' && !value.empty()) {
      keys = value;
    } else if (letter == 'N' && value.empty()) {
      show_keys = false;
    } else if (letter == 'S' && value.empty()) {
      case_sensitive = true;
    } else if (letter == 'T' && value.size() >= 3 && value[1] == ',' &&
               value.find_first_not_of("0123456789", 2) == std::string::npos && value.size() <= 4) {
      timeout = std::make_pair(value[0], std::stoi(value.substr(2)));
    } else {
      message("CHOICE: invalid switch - /" + switch_text);
      errorlevel_ = 255;
      return;
    }
  }
  if (!case_sensitive) keys = upper_case(keys);
  auto position = [&](char c) -> size_t { return keys.find(case_sensitive ? c : upper_char(c)); };
  if (timeout && position(timeout->first) == std::string::npos) {
    message("CHOICE: timeout default not in specified (or default) choices.");
    errorlevel_ = 255;
    return;
  }
  std::string shown = text;
  if (show_keys) {
    if (!shown.empty()) shown += ' ';
    shown += '[';
    for (size_t k = 0; k < keys.size(); ++k) {
      if (k) shown += ',';
      shown += keys[k];
    }
    shown += "]?";
  }
  out.write(shown);
  const std::optional<con::Nanoseconds> deadline =
      timeout ? std::optional<con::Nanoseconds>(machine_.clock.now() + std::chrono::seconds(timeout->second))
              : std::nullopt;
  for (;;) {
    const KeyRead key = read_key(in, deadline);
    const char c = key.kind == KeyRead::Kind::timed_out ? timeout->first : static_cast<char>(key.code);
    const size_t at = position(c);
    if (at == std::string::npos) {
      machine_.screen.write("\a");
      continue;
    }
    out.write(std::string(1, keys[at]) + std::string(crlf));
    errorlevel_ = static_cast<int>(at) + 1;
    return;
  }
}

// MORE shows its input a screen at a time, asking for a key on the keyboard.
void Interpreter::more_command(Output& out, Input& in) {
  std::string text = in.bytes ? *in.bytes : std::string();
  if (!in.bytes) {
    for (;;) {
      const KeyRead key = machine_.screen.read_key();
      if (key.kind != KeyRead::Kind::key || key.code == 0x1a) break;
      text += static_cast<char>(key.code == '\r' ? '\n' : key.code);
    }
  }
  const size_t end_of_file = text.find('\x1a');
  if (end_of_file != std::string::npos) text.resize(end_of_file);
  int lines = 0;
  size_t start = 0;
  Input keyboard;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    out.write(text.substr(start, end - start));
    start = end;
    if (++lines == 24 && start < text.size()) {
      out.write("-- More --");
      read_key(keyboard);
      out.write(crlf);
      lines = 0;
    }
  }
}

// ---- Built-ins: files and folders -------------------------------------------------------------

std::optional<std::string> Interpreter::read_file(const std::string& path) {
  int error = 0;
  const auto file = machine_.files.open_input(path, error);
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  for (size_t n; (n = file->read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  return bytes;
}

bool Interpreter::write_file(const std::string& path, std::string_view bytes) {
  int error = 0;
  const auto file = machine_.files.open_output(path, error);
  if (!file) return false;
  if (file->write(bytes) != bytes.size()) return false;
  return file->commit() == 0;
}

// The files a DOS name or pattern names, in name order (hidden dot files left out).
std::vector<HostName> Interpreter::matching_files(std::string_view dos_pattern) {
  std::vector<HostName> result;
  const auto host = names_.resolve(dos_pattern);
  if (!host || host->name.empty()) return result;
  if (!has_wildcards(host->name)) {
    if (host->exists && !machine_.folders.is_folder(host->path())) result.push_back(*host);
    return result;
  }
  const auto entries = machine_.folders.list(host->folder);
  if (!entries) return result;
  for (const con::FolderEntry& entry : *entries) {
    if (entry.is_folder || entry.name.empty() || entry.name[0] == '.') continue;
    if (matches_wildcards(host->name, entry.name)) result.push_back(HostName{host->folder, entry.name, true});
  }
  std::sort(result.begin(), result.end(), [](const HostName& a, const HostName& b) { return a.name < b.name; });
  return result;
}

void Interpreter::type_command(const std::vector<std::string>& words, Output& out) {
  if (words.empty()) {
    message(required_parameter);
    return;
  }
  const auto host = names_.resolve(words[0]);
  const auto bytes = host && host->exists && !has_wildcards(words[0]) ? read_file(host->path()) : std::nullopt;
  if (!bytes) {
    message(file_not_found);
    return;
  }
  out.write(std::string_view(*bytes).substr(0, bytes->find('\x1a')));
}

void Interpreter::delete_command(const std::vector<std::string>& words, Input& in) {
  std::vector<std::string> names;
  for (const std::string& w : words) {
    if (w[0] != '/') names.push_back(w);
  }
  if (names.empty()) {
    message(required_parameter);
    return;
  }
  const auto host = names_.resolve(names[0]);
  if (!host) {
    message(names[0].size() >= 2 && names[0][1] == ':' && upper_char(names[0][0]) != 'C' ? invalid_drive
                                                                                         : file_not_found);
    return;
  }
  // A folder, or "*.*", is every file in it, asked for first.
  std::string pattern = names[0];
  if (host->name.empty() || machine_.folders.is_folder(host->path())) pattern += "\\*.*";
  const auto target = names_.resolve(pattern);
  if (target && (target->name == "*.*" || target->name == "*")) {
    machine_.screen.write(all_files_question);
    const std::string answer = read_answer_line(in);
    if (upper_case(trim_blanks(answer)) != "Y") return;
  }
  const auto files = matching_files(pattern);
  if (files.empty()) {
    message(file_not_found);
    return;
  }
  for (const HostName& file : files) {
    if (machine_.folders.remove_file(file.path()) != 0) message(access_denied);
  }
}

void Interpreter::copy_command(const std::vector<std::string>& words, Output& out) {
  std::vector<std::string> names;
  for (const std::string& w : words) {
    if (w[0] != '/') names.push_back(w);
  }
  if (names.empty()) {
    message(required_parameter);
    return;
  }
  // Sources joined by '+' go into one file.
  std::vector<std::string> source_names;
  for (size_t start = 0; start <= names[0].size();) {
    size_t end = names[0].find('+', start);
    if (end == std::string::npos) end = names[0].size();
    if (end > start) source_names.push_back(names[0].substr(start, end - start));
    start = end + 1;
  }
  std::vector<HostName> sources;
  for (const std::string& s : source_names) {
    const auto found = matching_files(s);
    sources.insert(sources.end(), found.begin(), found.end());
  }
  if (sources.empty()) {
    message(file_not_found);
    out.line("        0 file(s) copied");
    return;
  }
  const std::string destination = names.size() > 1 ? names[1] : std::string();
  const auto target =
      destination.empty() ? std::optional<HostName>(HostName{names_.current, "", true}) : names_.resolve(destination);
  if (!target) {
    message("Invalid path");
    out.line("        0 file(s) copied");
    return;
  }
  const bool into_folder = target->name.empty() || machine_.folders.is_folder(target->path());
  const bool combine = !into_folder && !has_wildcards(target->name) && (source_names.size() > 1 || sources.size() > 1);
  int copied = 0;
  std::string combined;
  for (const HostName& source : sources) {
    HostName to = *target;
    if (into_folder) {
      to = HostName{target->path(), upper_case(source.name), false};
      if (auto found = machine_.folders.find_any_case(to.folder, source.name)) to.name = *found;
    } else if (has_wildcards(target->name)) {
      to.name = apply_wildcards(target->name, source.name);
    }
    if (to.path() == source.path() && !combine) {
      message(copied_onto_itself);
      continue;
    }
    const auto bytes = read_file(source.path());
    if (!bytes) {
      message(file_not_found);
      continue;
    }
    if (combine) {
      combined += std::string_view(*bytes).substr(0, bytes->find('\x1a'));
      continue;
    }
    if (!write_file(to.path(), *bytes)) {
      message(file_creation_error);
      continue;
    }
    ++copied;
  }
  if (combine) {
    if (write_file(target->path(), combined)) {
      copied = 1;
    } else {
      message(file_creation_error);
    }
  }
  out.line("        " + std::to_string(copied) + " file(s) copied");
}

void Interpreter::rename_command(const std::vector<std::string>& words) {
  if (words.size() < 2) {
    message(required_parameter);
    return;
  }
  if (words[1].find_first_of("\\:") != std::string::npos) {
    message("Invalid parameter");
    return;
  }
  const auto files = matching_files(words[0]);
  if (files.empty()) {
    message(duplicate_or_missing);
    return;
  }
  for (const HostName& file : files) {
    const std::string new_name = has_wildcards(words[1]) ? apply_wildcards(words[1], file.name) : upper_case(words[1]);
    const HostName to{file.folder, new_name, false};
    if (machine_.folders.find_any_case(file.folder, new_name) || machine_.folders.rename(file.path(), to.path()) != 0) {
      message(duplicate_or_missing);
    }
  }
}

void Interpreter::make_folder_command(const std::vector<std::string>& words) {
  if (words.empty()) {
    message(required_parameter);
    return;
  }
  const auto host = names_.resolve(words[0]);
  if (!host || host->exists || host->name.empty() || has_wildcards(host->name) ||
      machine_.folders.make_folder(host->path()) != 0) {
    message(cannot_make_folder);
  }
}

void Interpreter::remove_folder_command(const std::vector<std::string>& words) {
  if (words.empty()) {
    message(required_parameter);
    return;
  }
  const auto host = names_.resolve(words[0]);
  if (!host || !host->exists || host->name.empty() || !machine_.folders.is_folder(host->path()) ||
      host->path() == names_.current || machine_.folders.remove_folder(host->path()) != 0) {
    message(cannot_remove_folder);
  }
}

void Interpreter::change_folder_command(const std::vector<std::string>& words, Output& out) {
  if (words.empty() || (words[0].size() == 2 && words[0][1] == ':')) {
    out.line(names_.shown_current());
    return;
  }
  const auto folder = names_.folder(words[0]);
  if (!folder) {
    message(invalid_directory);
    return;
  }
  names_.current = *folder;
}

void Interpreter::dir_command(const std::vector<std::string>& words, Output& out) {
  bool bare = false;
  std::string pattern;
  for (const std::string& w : words) {
    if (w[0] == '/') {
      if (same_blind(w, "/B")) bare = true;
    } else if (pattern.empty()) {
      pattern = w;
    }
  }
  // A folder lists all it holds; a name without an extension means any.
  std::string folder = names_.current;
  std::string match = "*.*";
  if (!pattern.empty()) {
    const auto host = names_.resolve(pattern);
    if (!host) {
      message(file_not_found);
      return;
    }
    if (host->name.empty() || (host->exists && machine_.folders.is_folder(host->path()))) {
      folder = host->path();
    } else {
      folder = host->folder;
      match = host->name.find('.') == std::string::npos ? host->name + ".*" : host->name;
    }
  }
  auto entries = machine_.folders.list(folder);
  if (!entries) {
    message(file_not_found);
    return;
  }
  std::vector<con::FolderEntry> shown;
  for (const con::FolderEntry& e : *entries) {
    if (!e.name.empty() && e.name[0] != '.' && matches_wildcards(match, e.name)) shown.push_back(e);
  }
  std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  if (!bare) {
    out.line("");
    out.line(" Volume in drive C has no label");
    out.line(" Directory of " + names_.shown(folder));
    out.line("");
  }
  if (shown.empty()) {
    message(file_not_found);
    return;
  }
  std::uintmax_t total = 0;
  int files = 0;
  for (const con::FolderEntry& e : shown) {
    const std::string name = upper_case(e.name);
    if (bare) {
      out.line(name);
      continue;
    }
    const size_t dot = name.rfind('.');
    const bool split = dot != std::string::npos && dot > 0 && dot <= 8 && name.size() - dot - 1 <= 3;
    std::string column =
        split ? padded(name.substr(0, dot), 8) + " " + padded(name.substr(dot + 1), 3) : padded(name, 12);
    char stamp[32] = "";
    if (const std::optional<std::tm> at = machine_.host.local_time(e.modified_seconds)) {
      const std::tm& local = *at;
      const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
      std::snprintf(stamp, sizeof stamp, "%02d-%02d-%02d  %2d:%02d%c", local.tm_mon + 1, local.tm_mday,
                    local.tm_year % 100, hour, local.tm_min, local.tm_hour < 12 ? 'a' : 'p');
    }
    const std::string size = e.is_folder ? std::string("<DIR>       ") : padded(grouped(e.size), 12, true);
    out.line(column + " " + size + " " + stamp);
    if (!e.is_folder) {
      total += e.size;
      ++files;
    }
  }
  if (bare) return;
  out.line(padded(std::to_string(files), 9, true) + " file(s) " + padded(grouped(total), 14, true) + " bytes");
  if (const auto free = machine_.folders.free_space(folder)) {
    out.line(padded(grouped(*free), 38, true) + " bytes free");
  }
}

void Interpreter::prompt_command(const std::string& tail) {
  const std::string_view text = trim_blanks(tail);
  if (text.empty()) {
    variables_.remove("PROMPT");
  } else {
    variables_.set("PROMPT", std::string(tail.substr(tail.find_first_not_of(" \t"))));
  }
}

void Interpreter::path_command(const std::string& tail, Output& out) {
  const std::string_view text = trim_blanks(tail);
  if (text.empty()) {
    const std::string* path = variables_.find("PATH");
    out.line(path ? "PATH=" + *path : std::string("No Path"));
  } else if (text == ";") {
    variables_.remove("PATH");
  } else {
    variables_.set("PATH", upper_case(text));
  }
}

}  // namespace

RunEnd run_batch(Machine& machine, const Settings& settings, const std::string& dos_name,
                 const std::vector<std::string>& arguments) {
  Interpreter interpreter(machine, settings);
  return interpreter.run_batch(dos_name, arguments);
}

RunEnd run_command_line(Machine& machine, const Settings& settings, const std::string& line) {
  Interpreter interpreter(machine, settings);
  return interpreter.run_command_line(line);
}

}  // namespace runbat
