// The interpreter's loop over lines: the CALL stack of batch files, FOR's
// pending items, the shown prompt, and the programs and batch files a
// command names.
#include "runbat/interpreter.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "console/settings.h"
#include "runbat/interpreter_state.h"

namespace runbat {

namespace {

constexpr size_t deepest_call = 200;  // CALLs inside CALLs, as far as DOS's memory went

// The host's local time now, as strftime writes it with `format`.
std::string local_time_text(con::HostLookups& host, const char* format) {
  const std::optional<std::tm> now = host.local_time(host.seconds_now());
  if (!now) return {};
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, format, &*now));
}

std::string_view extension_of(std::string_view name) {
  const size_t dot = name.rfind('.');
  return (dot == std::string_view::npos || dot == 0) ? std::string_view{} : name.substr(dot + 1);
}

namespace episodes {

std::optional<std::string> named(std::string_view word) {
  const size_t last = word.find_last_of("\\:");
  const std::string_view base = last == std::string_view::npos ? word : word.substr(last + 1);
  // Every CALL asks; each episode's name begins with S or C.
  if (base.empty() || (upper_char(base[0]) != 'S' && upper_char(base[0]) != 'C')) return std::nullopt;
  std::string name = upper_case(base);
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

// The structure of the frame's line `at`, parsed the first time it runs and
// again only when its text or the dialect is not what it was parsed from.
std::shared_ptr<const KeptLine> kept_line(Frame& frame, size_t at, Dialect dialect) {
  if (frame.kept.size() != frame.file.lines.size()) frame.kept.assign(frame.file.lines.size(), nullptr);
  std::shared_ptr<const KeptLine>& kept = frame.kept[at];
  const std::string& text = frame.file.lines[at];
  if (kept && kept->structure.dialect == dialect && kept->text == text) return kept;
  auto line = std::make_shared<KeptLine>();
  line->text = text;
  line->label = label_of(text).has_value();
  const LineStart start = line_start(text);
  line->hidden = start.hidden;
  line->structure = structure_of(start.rest, dialect);
  kept = std::move(line);
  return kept;
}

}  // namespace

// ---- Variables ---------------------------------------------------------------------

// One pass, with no copy of the name: every line looks its references up.
const std::string* Variables::find(std::string_view name) const {
  const std::string* any_spelling = nullptr;
  for (const auto& [n, v] : entries_) {
    if (n.size() != name.size()) continue;
    if (std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return a == upper_char(b); })) return &v;
    if (!any_spelling && same_blind(n, name)) any_spelling = &v;
  }
  return any_spelling;
}

bool Variables::from_host(std::string_view name) const {
  return std::any_of(host_.begin(), host_.end(), [&](const std::string& n) { return same_blind(n, name); });
}

void Variables::set(std::string_view name, std::string value) {
  remove(name);
  entries_.emplace_back(upper_case(name), std::move(value));
}

void Variables::remove(std::string_view name) {
  host_.erase(std::remove_if(host_.begin(), host_.end(), [&](const std::string& n) { return same_blind(n, name); }),
              host_.end());
  entries_.erase(
      std::remove_if(entries_.begin(), entries_.end(), [&](const auto& e) { return same_blind(e.first, name); }),
      entries_.end());
}

// ---- The interpreter ------------------------------------------------------------------------

Interpreter::Interpreter(Machine& on, const Settings& given)
    : screen_filter(on.screen),
      machine{screen_filter, on.files, on.folders, on.programs, on.clock, on.host},
      settings(given),
      variables(given.environment),
      names(on.folders) {
  variables.set("COMSPEC", given.runner_path);
}

// ---- The loop over lines -----------------------------------------------------------------

// The arguments come from the runner's own command line, one word each, and
// are data from the start: never split again into redirections or pipes.
RunEnd Interpreter::run_batch(const std::string& dos_name, const std::vector<std::string>& arguments) {
  Frame start;
  start.shows_lines = false;
  frames.push_back(std::move(start));
  // DOS's message, but a status of its own: a mistyped name is not a batch that ran.
  if (!command_exists(dos_name)) {
    message(bad_command);
    return RunEnd{batch_not_found, errorlevel};
  }
  try {
    run_program(dos_name, arguments, false);
  } catch (const BatchEnded& ended) {
    return RunEnd{ended.status, errorlevel};
  }
  return run_frames();
}

RunEnd Interpreter::run_command_line(const std::string& line) {
  Frame start;
  start.shows_lines = false;
  start.file.lines.push_back(line);
  start.dialect = settings.cmd_dialect ? Dialect::cmd : Dialect::dos6;
  dialect = start.dialect;
  frames.push_back(std::move(start));
  return run_frames();
}

// One line of the batch, or the question a Ctrl-C asks before the next.
void Interpreter::step_or_ask() {
  try {
    if (machine.screen.interrupted()) {
      machine.screen.write("^C\r\n");
      ask_terminate();
      return;
    }
    run_next_step();
  } catch (const CommandAbandoned&) {
  }
}

RunEnd Interpreter::run_frames() {
  try {
    std::uint64_t steps = 0;
    while (!frames.empty()) {
      if (settings.most_steps && ++steps > *settings.most_steps) break;
      step_or_ask();
    }
  } catch (const BatchEnded& ended) {
    return RunEnd{ended.status, errorlevel};
  }
  return RunEnd{0, errorlevel};
}

// The next thing the innermost batch does: FOR's next item, or its next line.
void Interpreter::run_next_step() {
  Frame& frame = frames.back();
  dialect = frame.dialect;
  screen_filter.utf8 = frame.dialect == Dialect::cmd && (code_page == 65001 || (code_page == 0 && frame.utf8));
  if (frame.dialect == Dialect::cmd) {
    if (frame.next >= frame.file.lines.size()) {
      end_frame();
    } else {
      run_cmd_step(frame);
    }
    return;
  }
  if (frame.pending_for) {
    PendingFor& pending = *frame.pending_for;
    if (pending.next < pending.items.size()) {
      References references = references_for(&frame);
      references.for_name = pending.name;
      references.for_value = pending.items[pending.next++];
      if (!pending.structure || pending.structure->dialect != dialect) {
        pending.structure = std::make_shared<const LineStructure>(structure_of(pending.body, dialect));
      }
      // Held here: the body may end the FOR (GOTO) or replace the batch.
      const std::shared_ptr<const LineStructure> body = pending.structure;
      run_line(*body, references, frame.shows_lines);
      return;
    }
    frame.pending_for.reset();
  }
  if (frame.next >= frame.file.lines.size()) {
    end_frame();
    return;
  }
  // Held here: the line may replace the batch it came from.
  const std::shared_ptr<const KeptLine> line = kept_line(frame, frame.next++, dialect);
  if (line->label) return;
  run_line(line->structure, references_for(&frame), frame.shows_lines && !line->hidden);
}

// A batch file has ended: DOS gives a CALL's caller its ECHO state back;
// cmd.exe keeps one state.
void Interpreter::end_frame() {
  Frame& ended = frames.back();
  if (ended.caller_echo && ended.dialect == Dialect::dos6) echo = *ended.caller_echo;
  // cmd.exe ends what SETLOCAL began when its batch (or CALL :label) ends.
  if (!ended.locals.empty()) {
    variables = std::move(ended.locals.front().variables);
    delayed_expansion = ended.locals.front().delayed;
  }
  frames.pop_back();
  if (!frames.empty()) dialect = frames.back().dialect;
}

void Interpreter::show_command(std::string_view expanded) {
  machine.screen.write(std::string(crlf) + prompt_text() + std::string(expanded) + std::string(crlf));
}

References Interpreter::references_for(const Frame* frame) const {
  References references;
  references.variable = [this](std::string_view name) -> std::optional<std::string> {
    if (const std::string* value = variables.find(name)) return *value;
    return std::nullopt;
  };
  if (frame) {
    // By place on the stack: a CALL in the line may move the frames.
    const size_t depth = static_cast<size_t>(frame - frames.data());
    references.argument = [this, depth](int index) -> std::string {
      if (depth >= frames.size()) return {};
      const Frame& f = frames[depth];
      const size_t i = f.shifted + static_cast<size_t>(index);
      if (i == 0) return f.name;
      return i <= f.arguments.size() ? f.arguments[i - 1] : std::string();
    };
  }
  return references;
}

std::string Interpreter::prompt_text() {
  const std::string* prompt = variables.find("PROMPT");
  const std::string code = prompt ? *prompt : "$P$G";
  std::string result;
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i] != '$' || i + 1 >= code.size()) {
      result += code[i];
      continue;
    }
    switch (upper_char(code[++i])) {
      case 'P': result += names.shown_current(); break;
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
        result += local_time_text(machine.host, "%H:%M:%S");
        break;
      }
      case 'D': {
        result += local_time_text(machine.host, "%a %m-%d-%Y");
        break;
      }
      default: break;  // DOS shows nothing for an unknown code
    }
  }
  return result;
}

// ---- Programs and other batch files ----------------------------------------------------------

// The folders a command is looked for in: the current one, then (for a name
// without a folder) the batch's PATH.
std::vector<std::string> Interpreter::command_folders(const std::string& word) const {
  std::vector<std::string> folders{""};
  if (word.find_first_of("\\:") != std::string::npos) return folders;
  if (const std::string* path = variables.find("PATH")) {
    for (std::string_view entry : words_of(*path)) {
      // A machine's own PATH (with '/') names no DOS folder.
      if (entry.find('/') == std::string_view::npos) folders.push_back(std::string(entry) + "\\");
    }
  }
  return folders;
}

// A name with its extension is that file alone; without, .COM, .EXE and
// .BAT in that order (and .CMD in cmd.exe's dialect), folder by folder.
std::optional<HostName> Interpreter::find_command_file(const std::string& word) {
  const std::string extension = upper_case(extension_of(word));
  if (!extension.empty() && extension != "BAT" && extension != "COM" && extension != "EXE" && extension != "CMD") {
    return std::nullopt;
  }
  std::vector<std::string_view> tried{""};
  if (extension.empty()) {
    tried = {".COM", ".EXE", ".BAT"};
    // DOS 6 knew no .CMD files; the runner's own batch may be one.
    if (dialect == Dialect::cmd || !frames.back().shows_lines) tried.emplace_back(".CMD");
  }
  const auto found_in = [&](const std::string& folder) -> std::optional<HostName> {
    for (std::string_view ext : tried) {
      auto host = names.resolve(folder + word + std::string(ext));
      if (host && host->exists && !host->name.empty()) return host;
    }
    return std::nullopt;
  };
  // The current folder comes first, so PATH is read only for a name not there.
  if (auto host = found_in("")) return host;
  const std::vector<std::string> folders = command_folders(word);
  for (size_t i = 1; i < folders.size(); ++i) {
    if (auto host = found_in(folders[i])) return host;
  }
  return std::nullopt;
}

bool Interpreter::command_exists(const std::string& word) { return episodes::named(word) || find_command_file(word); }

// An episode, on the machine: the batch's variables as its environment,
// COMSPEC naming the runner, and its exit code as ERRORLEVEL.
void Interpreter::run_episode(const std::string& episode, const std::vector<std::string>& arguments) {
  const auto program = settings.find_episode ? settings.find_episode(episode) : std::nullopt;
  if (!program) {
    message(bad_command);
    message("(" + episode + " is not installed beside runbat or on the PATH)");
    return;
  }
  con::ProgramStart start;
  start.program = *program;
  start.arguments = arguments;
  start.folder = names.current;
  // A program that writes lines into the runner's PC screen follows its
  // colours (one started from the terminal's own lines keeps them).
  const bool pc_screen = machine.screen.shows_pc_colours();
  for (const auto& [name, value] : variables.entries()) {
    if (name != "COMSPEC" && !(pc_screen && name == con::pc_screen_variable))
      start.environment.push_back(name + "=" + value);
  }
  start.environment.push_back("COMSPEC=" + settings.runner_path);
  if (pc_screen)
    start.environment.push_back(std::string(con::pc_screen_variable) + "=" + std::string(con::pc_screen_value));
  machine.screen.before_program();
  const con::ProgramEnd end = machine.programs.run(start);
  machine.screen.after_program();
  switch (end.kind) {
    case con::ProgramEnd::Kind::exited: errorlevel = end.code & 0xff; break;
    case con::ProgramEnd::Kind::signalled:
      errorlevel = 255;
      if (machine.host.ended_by_interrupt(end)) {  // Ctrl-C reached the program: DOS showed it as at a key read
        machine.screen.write("^C\r\n");
        ask_terminate();
      }
      break;
    case con::ProgramEnd::Kind::not_started:
      message(bad_command);
      message("(" + episode + " could not be started)");
      break;
  }
}

// The batch file a command names and its text; nullopt, its message given,
// when there is none to run.
std::optional<std::pair<HostName, std::string>> Interpreter::batch_named(const std::string& word) {
  if (auto direct = batch_opened_directly(word)) return direct;
  const auto file = find_command_file(word);
  if (!file) {
    if (dialect == Dialect::cmd) {
      message("'" + word +
              "' is not recognized as an internal or external command,\r\noperable program or batch file.");
      errorlevel = 9009;
      return std::nullopt;
    }
    message(bad_command);
    return std::nullopt;
  }
  const std::string extension = upper_case(extension_of(file->name));
  if (extension != "BAT" && extension != "CMD") {
    message(bad_command);
    std::string missing = "(";
    missing += upper_case(file->name);
    missing += " is a DOS program, which cannot run here)";
    message(missing);
    return std::nullopt;
  }
  auto bytes = read_file(file->path());
  if (!bytes) {
    message("Batch file missing");
    return std::nullopt;
  }
  return std::pair{*file, std::move(*bytes)};
}

// A batch named with its extension in the current folder: its upper-case
// name is the spelling looked for first, so the file is opened under it and
// read at once (the same confined open), with no look beforehand. nullopt
// when it is not there under that spelling.
std::optional<std::pair<HostName, std::string>> Interpreter::batch_opened_directly(const std::string& word) {
  const std::string extension = upper_case(extension_of(word));
  const auto in_a_folder_or_wild = [](char c) { return c == '\\' || c == ':' || c == '/' || c == '*' || c == '?'; };
  if ((extension != "BAT" && extension != "CMD") || std::any_of(word.begin(), word.end(), in_a_folder_or_wild)) {
    return std::nullopt;
  }
  HostName file{names.current, upper_case(word), true};
  auto bytes = read_file(file.path());
  if (!bytes) return std::nullopt;
  return std::pair{std::move(file), std::move(*bytes)};
}

void Interpreter::run_program(const std::string& word, std::vector<std::string> arguments, bool called) {
  if (const auto episode = episodes::named(word)) {
    run_episode(*episode, arguments);
    return;
  }
  auto batch = batch_named(word);
  if (!batch) return;
  const auto& [file, bytes] = *batch;
  Frame frame;
  frame.name = word;
  frame.file = read_batch_file(bytes);
  frame.arguments = std::move(arguments);
  frame.dialect = settings.cmd_dialect ? Dialect::cmd : dialect_of(file.name, frame.file.lines);
  frame.utf8 = is_utf8_beyond_ascii(bytes);
  const std::string folder = names.shown(file.folder);
  frame.batch_name = folder + (folder.back() == '\\' ? "" : "\\") + upper_case(file.name);
  if (called) frame.caller_echo = echo;
  if (called || frames.back().file.lines.empty() || !frames.back().shows_lines) {
    // CALL comes back; so does the first batch, started from the command line.
    if (called && frames.size() >= deepest_call) {
      message("Insufficient memory");
      throw BatchEnded{0};
    }
    if (!called) frames.pop_back();
    frames.push_back(std::move(frame));
  } else {
    // Without CALL, control passes for good (and a CALL's caller still waits).
    frame.caller_echo = frames.back().caller_echo;
    frames.back() = std::move(frame);
    left_line = true;  // nothing more of the line that passed control runs
  }
  dialect = frames.back().dialect;
}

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
