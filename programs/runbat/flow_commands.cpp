// The batch language's flow: IF, FOR, GOTO, CALL, SHIFT and EXIT.
#include "runbat/flow_commands.h"

#include <string>

#include "runbat/interpreter_state.h"
#include "runbat/set_arithmetic.h"

namespace runbat {

namespace {

// The next word of IF's text: DOS's delimiters ('=', ';' and ',' as blanks
// too: IF ERRORLEVEL==2) skipped, up to a delimiter.
std::string_view take_if_word(std::string_view& rest) {
  size_t i = 0;
  while (i < rest.size() && is_delimiter(rest[i])) ++i;
  size_t j = i;
  while (j < rest.size() && !is_delimiter(rest[j])) ++j;
  const std::string_view word = rest.substr(i, j - i);
  rest = rest.substr(j);
  return word;
}

// text1==text2: blanks (';' and ',' too: IF;A==A;ECHO) around == are
// skipped, and '=' after it.
std::optional<IfCondition> parse_comparison(IfCondition condition, std::string_view rest) {
  while (!rest.empty() && is_delimiter(rest[0]) && rest[0] != '=') rest.remove_prefix(1);
  const size_t equals = rest.find("==");
  if (equals == std::string_view::npos) return std::nullopt;
  condition.operand = trim_blanks(rest.substr(0, equals));
  rest = rest.substr(equals + 2);
  while (!rest.empty() && is_delimiter(rest[0])) rest.remove_prefix(1);
  size_t end = 0;
  while (end < rest.size() && (!is_delimiter(rest[end]) || rest[end] == '=')) ++end;
  condition.text2 = rest.substr(0, end);
  condition.rest = rest.substr(end);
  return condition;
}

}  // namespace

std::optional<IfCondition> parse_if_condition(std::string_view written) {
  IfCondition condition;
  std::string_view rest = written;
  std::string_view before = rest;
  std::string_view word = take_if_word(rest);
  if (same_blind(word, "NOT")) {
    condition.negated = true;
    before = rest;
    word = take_if_word(rest);
  }
  const bool exist = same_blind(word, "EXIST");
  if (!exist && !same_blind(word, "ERRORLEVEL")) return parse_comparison(condition, before);
  condition.kind = exist ? IfCondition::Kind::exist : IfCondition::Kind::errorlevel;
  condition.operand = take_if_word(rest);
  condition.rest = rest;
  return condition;
}

std::optional<ForParts> parse_for(std::string_view written, Dialect dialect) {
  const size_t open = written.find('(');
  const size_t close = open == std::string_view::npos ? open : written.find(')', open);
  if (close == std::string_view::npos) return std::nullopt;
  const auto head = words_of(written.substr(0, open));
  const CommandWords doing = command_words(written.substr(close + 1), dialect);
  std::string_view variable = head.empty() ? std::string_view{} : head[0];
  if (variable.size() == 3 && variable.substr(0, 2) == "%%") variable.remove_prefix(1);
  if (head.size() != 2 || variable.size() != 2 || variable[0] != '%' || !same_blind(head[1], "IN") ||
      !same_blind(doing.word, "DO")) {
    return std::nullopt;
  }
  return ForParts{variable[1], written.substr(open + 1, close - open - 1), trim_blanks(doing.tail)};
}

namespace {

// EXIST: FOLDER\NUL is there whenever the folder is, DOS's test for a folder.
bool exists(Interpreter& run, const std::string& name) {
  const size_t last = name.find_last_of("\\:");
  const std::string_view base =
      last == std::string::npos ? std::string_view(name) : std::string_view(name).substr(last + 1);
  if (is_device(base)) return last == std::string::npos || run.names.folder(name.substr(0, last + 1)).has_value();
  return !run.matching_files(name).empty();
}

// ERRORLEVEL's number as DOS read it: the level is a byte, so 258 is 2.
int errorlevel_number(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = (n * 10 + (c - '0')) % 256;
  return n;
}

// Whether the condition holds, its parts' references replaced; nullopt (and
// "Syntax error") when an operand is not what its test needs.
std::optional<bool> condition_holds(Interpreter& run, const IfCondition& condition, const References& references) {
  const std::string operand = expand(condition.operand, references);
  switch (condition.kind) {
    case IfCondition::Kind::exist:
      if (operand.empty()) break;
      return exists(run, operand);
    case IfCondition::Kind::errorlevel:
      if (operand.empty() || operand.find_first_not_of("0123456789") != std::string::npos) break;
      return run.errorlevel >= errorlevel_number(operand);
    case IfCondition::Kind::compare:
      // The words compare case-sensitively.
      return trim_blanks(operand) == trim_blanks(expand(condition.text2, references));
  }
  run.message(syntax_error);
  return std::nullopt;
}

// Each IF decides whether the rest of its line runs; IF after IF loops here.
void if_command(Interpreter& run, const CommandCall& call) {
  std::string written = call.command.written_tail;
  for (;;) {
    const auto condition = parse_if_condition(written);
    if (!condition) {
      run.message(syntax_error);
      return;
    }
    const auto holds = condition_holds(run, *condition, call.references);
    if (!holds || *holds == condition->negated) return;
    Command next = parse_command(condition->rest, call.references, run.dialect);
    if (!same_blind(next.name, "IF")) {
      run.run_command(next, call.references, call.out, call.in);
      return;
    }
    written = std::move(next.written_tail);
  }
}

// The set's items, a wildcard one becoming the files it matches.
std::vector<std::string> for_items(Interpreter& run, const std::string& set) {
  std::vector<std::string> items;
  for (std::string_view item : words_of(set)) {
    if (!has_wildcards(item)) {
      items.emplace_back(item);
      continue;
    }
    const size_t last = item.find_last_of("\\:");
    const std::string prefix(last == std::string_view::npos ? std::string_view{} : item.substr(0, last + 1));
    for (const HostName& file : run.matching_files(item)) items.push_back(prefix + upper_case(file.name));
  }
  return items;
}

// The items are run one a step by the loop over lines, as the next lines are.
void for_command(Interpreter& run, const CommandCall& call) {
  const auto parts = parse_for(call.command.written_tail, run.dialect);
  if (!parts) {
    run.message(syntax_error);
    return;
  }
  if (run.frames.back().pending_for) {
    run.message("FOR cannot be nested");
    return;
  }
  PendingFor pending;
  pending.name = parts->name;
  pending.body = std::string(parts->command);
  pending.items = for_items(run, expand(parts->set, call.references));
  run.frames.back().pending_for = std::move(pending);
}

// GOTO: DOS matches a label's first eight letters, cmd.exe the whole name,
// and cmd.exe's GOTO :EOF ends the batch (or the CALL :label).
void goto_command(Interpreter& run, const CommandCall& call) {
  const std::vector<std::string>& words = call.command.words;
  std::string_view label = words.empty() ? std::string_view{} : words[0];
  if (!label.empty() && label[0] == ':') label.remove_prefix(1);
  Frame& frame = run.frames.back();
  const bool cmd = run.dialect == Dialect::cmd;
  run.left_line = true;
  if (cmd && same_blind(label, "EOF")) {
    frame.next = frame.file.lines.size();
    return;
  }
  const auto line = find_label(frame.file, label, cmd);
  if (!line) {
    run.message(cmd ? "The system cannot find the batch label specified - " + std::string(label)
                    : std::string(label_not_found));
    throw BatchEnded{0};
  }
  frame.next = *line;
  frame.pending_for.reset();
}

void shift_command(Interpreter& run, const CommandCall& /*call*/) { ++run.frames.back().shifted; }

// cmd.exe's CALL runs what it calls to its end before its line goes on:
// a label of this batch, another batch, or a built-in whose text is
// replaced once more (values only: CALL SET A=%%B_%N%%%).
void cmd_call(Interpreter& run, const CommandCall& call) {
  const Command called = parse_command(call.command.written_tail, call.references, run.dialect);
  if (called.name.empty()) return;
  if (called.name[0] == ':') {
    run.call_label(std::string_view(called.name).substr(1), called.words);
  } else if (find_built_in(called.name, run.dialect)) {
    CmdReferences values = run.cmd_references(run.frames.size() - 1);
    values.in_batch = false;
    values.delayed = nullptr;
    Command twice = called;
    twice.tail = expand_cmd(called.tail, values);
    twice.words.clear();
    for (std::string_view w : words_of(twice.tail)) twice.words.emplace_back(w);
    run.run_command(twice, call.references, call.out, call.in);
  } else {
    const size_t depth = run.frames.size();
    run.run_program(called.name, called.words, true);
    if (run.frames.size() > depth) run.run_called(depth);
  }
}

// CALL runs a batch file and comes back; a built-in it names runs as itself.
void call_command(Interpreter& run, const CommandCall& call) {
  if (run.dialect == Dialect::cmd) {
    cmd_call(run, call);
    return;
  }
  // A kept line's CALL finds its command's structure kept with it.
  const Command called = call.command.parts
                             ? expand_command(tail_command_of(*call.command.parts, run.dialect), call.references)
                             : parse_command(call.command.written_tail, call.references, run.dialect);
  if (called.name.empty()) return;
  if (built_in_of(called, run.dialect)) {
    run.run_command(called, call.references, call.out, call.in);
  } else {
    run.run_program(called.name, called.words, true);
  }
}

// EXIT ends the runner; cmd.exe's EXIT /B [n] ends only this batch (or
// CALL :label), with ERRORLEVEL n.
void exit_command(Interpreter& run, const CommandCall& call) {
  const std::vector<std::string>& words = call.command.words;
  const bool only_batch = run.dialect == Dialect::cmd && !words.empty() && same_blind(words[0], "/B");
  const size_t code_at = only_batch ? 1 : 0;
  if (run.dialect == Dialect::cmd && words.size() > code_at) run.errorlevel = number_of_text(words[code_at]);
  if (!only_batch) throw BatchEnded{0};
  Frame& frame = run.frames.back();
  frame.next = frame.file.lines.size();
  run.left_line = true;
}

}  // namespace

std::span<const BuiltIn> flow_commands() {
  static const BuiltIn table[] = {
      {"IF", {}, every_dialect, if_command, "run a command if a condition holds (NOT, ==, EXIST, ERRORLEVEL)"},
      {"FOR", {}, every_dialect, for_command, "run a command for each item of a set (FOR %%V IN (set) DO)"},
      {"GOTO", {}, every_dialect, goto_command, "go on at a label"},
      {"CALL", {}, every_dialect, call_command, "run another batch file and come back"},
      {"SHIFT", {}, every_dialect, shift_command, "move the arguments %1-%9 down by one"},
      {"EXIT", {}, every_dialect, exit_command, "end runbat (cmd.exe: /B [n] ends the batch, ERRORLEVEL n)"},
  };
  return table;
}

}  // namespace runbat
