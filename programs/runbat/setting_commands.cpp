// The interpreter's own settings and screen: ECHO, SET, PROMPT, PATH, CLS,
// REM, and BREAK and VERIFY, which change nothing here.
#include <string>

#include "runbat/cmd_commands.h"
#include "runbat/interpreter_state.h"

namespace runbat {

namespace {

// The character after ECHO only separates ("ECHO." is an empty line); it is
// never '%', so it is the same before and after the references.
void echo_command(Interpreter& run, const CommandCall& call) {
  const std::string& tail = call.command.tail;
  const bool dot = !tail.empty() && tail[0] != ' ' && tail[0] != '\t';
  const std::string text = tail.empty() ? tail : tail.substr(1);
  const std::string_view word = trim_blanks(text);
  if (!dot && word.empty()) {
    const bool cmd = run.dialect == Dialect::cmd;
    call.out.line(run.echo ? (cmd ? "ECHO is on." : "ECHO is on") : (cmd ? "ECHO is off." : "ECHO is off"));
  } else if (!dot && same_blind(word, "ON")) {
    run.echo = true;
  } else if (!dot && same_blind(word, "OFF")) {
    run.echo = false;
  } else {
    call.out.line(text);
  }
}

// SET NAME=VALUE keeps the value exactly, trailing blanks and all.
void set_command(Interpreter& run, const CommandCall& call) {
  if (run.dialect == Dialect::cmd) {
    cmd_set_command(run, call);
    return;
  }
  const std::string& text = call.command.tail;
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    // The batch's own variables: the machine's environment stays readable
    // by name, but SET lists what a DOS PC would have held.
    for (const auto& [name, value] : run.variables.entries()) {
      if (!run.variables.from_host(name)) call.out.line(name + "=" + value);
    }
    return;
  }
  const size_t equals = text.find('=', first);
  if (equals == std::string::npos || equals == first) {
    run.message(syntax_error);
    return;
  }
  const std::string name = text.substr(first, equals - first);
  const std::string value = text.substr(equals + 1);
  if (value.empty()) {
    run.variables.remove(name);
  } else {
    run.variables.set(name, value);
  }
}

void prompt_command(Interpreter& run, const CommandCall& call) {
  const std::string& tail = call.command.tail;
  if (trim_blanks(tail).empty()) {
    run.variables.remove("PROMPT");
  } else {
    run.variables.set("PROMPT", tail.substr(tail.find_first_not_of(" \t")));
  }
}

void path_command(Interpreter& run, const CommandCall& call) {
  const std::string_view text = trim_blanks(call.command.tail);
  if (text.empty()) {
    // The machine's own PATH (with '/') names no DOS folder.
    const std::string* path = run.variables.find("PATH");
    const bool dos_path = path && !(run.variables.from_host("PATH") && path->find('/') != std::string::npos);
    call.out.line(dos_path ? "PATH=" + *path : std::string("No Path"));
  } else if (text == ";") {
    run.variables.remove("PATH");
  } else {
    run.variables.set("PATH", upper_case(text));
  }
}

void cls_command(Interpreter& run, const CommandCall& /*call*/) { run.machine.screen.clear(); }

// Remarks, and settings of the PC's own that change nothing here.
void nothing_command(Interpreter& /*run*/, const CommandCall& /*call*/) {}

}  // namespace

std::span<const BuiltIn> setting_commands() {
  static const BuiltIn table[] = {
      {"ECHO", {}, every_dialect, echo_command, "write a line, or turn the showing of commands ON or OFF"},
      {"SET", {}, every_dialect, set_command, "set, remove or list variables (SET NAME=VALUE)"},
      {"PROMPT", {}, every_dialect, prompt_command, "set the prompt shown before each command ($P$G)"},
      {"PATH", {}, every_dialect, path_command, "set or show where batch files are looked for"},
      {"CLS", {}, every_dialect, cls_command, "clear the screen"},
      {"REM", {}, every_dialect, nothing_command, "a remark"},
      {"BREAK", {}, every_dialect, nothing_command, "accepted; changes nothing here"},
      {"VERIFY", {}, every_dialect, nothing_command, "accepted; changes nothing here"},
  };
  return table;
}

}  // namespace runbat
