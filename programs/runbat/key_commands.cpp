// Keys: the interpreter's key reads (the keyboard or the command's input,
// Ctrl-C asking whether to end the batch job) and PAUSE, CHOICE and MORE.
#include <chrono>
#include <string>

#include "runbat/interpreter_state.h"

namespace runbat {

namespace {

std::string without_quotes(std::string_view text) {
  text = trim_blanks(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

}  // namespace

KeyRead Interpreter::read_key(Input& in, std::optional<con::Nanoseconds> deadline) {
  if (in.bytes) {
    if (in.at >= in.bytes->size()) throw BatchEnded{1};
    return KeyRead::key(static_cast<std::uint8_t>((*in.bytes)[in.at++]));
  }
  const KeyRead key = machine.screen.read_key(deadline);
  if (key.kind == KeyRead::Kind::ended) throw BatchEnded{1};
  if (key.kind == KeyRead::Kind::interrupted) {
    machine.screen.write("^C\r\n");
    ask_terminate();
    throw CommandAbandoned{};
  }
  return key;
}

// Asked until Y or N; Y ends the whole batch job.
void Interpreter::ask_terminate() {
  for (;;) {
    machine.screen.write(std::string(terminate_question));
    KeyRead key = machine.screen.read_key();
    if (key.kind == KeyRead::Kind::ended) throw BatchEnded{130};
    if (key.kind != KeyRead::Kind::key) {
      machine.screen.write(crlf);
      continue;
    }
    const char answer = upper_char(static_cast<char>(key.code));
    machine.screen.write(std::string(1, static_cast<char>(key.code)) + std::string(crlf));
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
      machine.screen.write(crlf);
      return typed;
    }
    if (key.code == 8 || key.code == 127) {
      if (!typed.empty()) {
        typed.pop_back();
        machine.screen.write("\b \b");
      }
      continue;
    }
    typed += static_cast<char>(key.code);
    machine.screen.write(std::string(1, static_cast<char>(key.code)));
  }
}

// ---- Built-ins: keys -------------------------------------------------------------------------

namespace {

void pause_command(Interpreter& run, const CommandCall& call) {
  Output& out = call.out;
  Input& in = call.in;
  out.write(press_any_key);
  run.read_key(in);
  out.write(crlf);
}

void choice_command(Interpreter& run, const CommandCall& call) {
  const std::string& tail = call.expanded;
  Output& out = call.out;
  Input& in = call.in;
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
      run.message("CHOICE: invalid switch - /" + switch_text);
      run.errorlevel = 255;
      return;
    }
  }
  if (!case_sensitive) keys = upper_case(keys);
  auto position = [&](char c) -> size_t { return keys.find(case_sensitive ? c : upper_char(c)); };
  if (timeout && position(timeout->first) == std::string::npos) {
    run.message("CHOICE: timeout default not in specified (or default) choices.");
    run.errorlevel = 255;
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
      timeout ? std::optional<con::Nanoseconds>(run.machine.clock.now() + std::chrono::seconds(timeout->second))
              : std::nullopt;
  for (;;) {
    const KeyRead key = run.read_key(in, deadline);
    const char c = key.kind == KeyRead::Kind::timed_out ? timeout->first : static_cast<char>(key.code);
    const size_t at = position(c);
    if (at == std::string::npos) {
      run.machine.screen.write("\a");
      continue;
    }
    out.write(std::string(1, keys[at]) + std::string(crlf));
    run.errorlevel = static_cast<int>(at) + 1;
    return;
  }
}

// MORE shows its input a screen at a time, asking for a key on the keyboard.
void more_command(Interpreter& run, const CommandCall& call) {
  Output& out = call.out;
  Input& in = call.in;
  std::string text = in.bytes ? *in.bytes : std::string();
  if (!in.bytes) {
    for (;;) {
      const KeyRead key = run.machine.screen.read_key();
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
      run.read_key(keyboard);
      out.write(crlf);
      lines = 0;
    }
  }
}

}  // namespace

std::span<const BuiltIn> key_commands() {
  static const BuiltIn table[] = {
      {"PAUSE", {}, every_dialect, pause_command, "wait for a key"},
      {"CHOICE", {}, every_dialect, choice_command, "ask for one of a set of keys (/C[:]keys /N /S /T[:]c,nn)"},
      {"MORE", {}, every_dialect, more_command, "show the command's input a screen at a time"},
  };
  return table;
}

}  // namespace runbat
