// The batch language's flow: IF, FOR, GOTO, CALL, SHIFT and EXIT.
#include <string>

#include "runbat/interpreter_state.h"

namespace runbat {

namespace {

void if_command(Interpreter& run, const CommandCall& call) {
  const std::string_view tail = call.tail;
  const References& references = call.references;
  Output& out = call.out;
  Input& in = call.in;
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
        run.message(syntax_error);
        return;
      }
      // FOLDER\NUL is there whenever the folder is: DOS's test for a folder.
      const size_t last = name.find_last_of("\\:");
      const std::string_view base =
          last == std::string::npos ? std::string_view(name) : std::string_view(name).substr(last + 1);
      if (is_device(base)) {
        holds = last == std::string::npos || run.names.folder(name.substr(0, last + 1)).has_value();
      } else {
        holds = !run.matching_files(name).empty();
      }
    } else if (same_blind(word, "ERRORLEVEL")) {
      const std::string number = expand(take_word(), references);
      if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        run.message(syntax_error);
        return;
      }
      holds = run.errorlevel >= std::stoi(number.substr(0, 4));
    } else {
      // text1==text2: blanks around == are skipped; the words compare case-sensitively.
      rest = saved;
      const size_t equals = rest.find("==");
      if (equals == std::string_view::npos) {
        run.message(syntax_error);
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
    const CommandWords next = command_words(rest, run.dialect);
    if (!same_blind(expand(next.word, references), "IF")) {
      run.run_command(rest, references, out, in);
      return;
    }
    rest = next.tail;
  }
}

void for_command(Interpreter& run, const CommandCall& call) {
  const std::string_view tail = call.tail;
  const References& references = call.references;
  // FOR %%V IN (set) DO command, read as written.
  const size_t open = tail.find('(');
  const size_t close = open == std::string_view::npos ? open : tail.find(')', open);
  if (close == std::string_view::npos) {
    run.message(syntax_error);
    return;
  }
  const auto head = words_of(tail.substr(0, open));
  std::string_view after = tail.substr(close + 1);
  const CommandWords doing = command_words(after, run.dialect);
  std::string_view variable = head.empty() ? std::string_view{} : head[0];
  if (variable.size() == 3 && variable.substr(0, 2) == "%%") variable.remove_prefix(1);
  if (head.size() != 2 || variable.size() != 2 || variable[0] != '%' || !same_blind(head[1], "IN") ||
      !same_blind(doing.word, "DO")) {
    run.message(syntax_error);
    return;
  }
  if (run.frames.back().pending_for) {
    run.message("FOR cannot be nested");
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
    for (const HostName& file : run.matching_files(item)) pending.items.push_back(prefix + upper_case(file.name));
  }
  run.frames.back().pending_for = std::move(pending);
}

void goto_command(Interpreter& run, const CommandCall& call) {
  const std::string_view tail = call.tail;
  const References& references = call.references;
  std::string target = expand(tail, references);
  const auto words = words_of(target);
  std::string_view label = words.empty() ? std::string_view{} : words[0];
  if (!label.empty() && label[0] == ':') label.remove_prefix(1);
  Frame& frame = run.frames.back();
  const auto line = find_label(frame.file, label);
  if (!line) {
    run.message(label_not_found);
    throw BatchEnded{0};
  }
  frame.next = *line;
  frame.pending_for.reset();
}

void shift_command(Interpreter& run, const CommandCall& /*call*/) { ++run.frames.back().shifted; }

// CALL runs a batch file and comes back; a built-in it names runs as itself.
void call_command(Interpreter& run, const CommandCall& call) {
  const CommandWords called = command_words(call.tail, run.dialect);
  const std::string word = expand(called.word, call.references);
  if (word.empty()) return;
  if (find_built_in(word, run.dialect)) {
    run.run_command(call.tail, call.references, call.out, call.in);
  } else {
    run.run_program(word, expand(called.tail, call.references), true);
  }
}

void exit_command(Interpreter& /*run*/, const CommandCall& /*call*/) { throw BatchEnded{0}; }

}  // namespace

std::span<const BuiltIn> flow_commands() {
  static const BuiltIn table[] = {
      {"IF", {}, every_dialect, if_command, "run a command if a condition holds (NOT, ==, EXIST, ERRORLEVEL)"},
      {"FOR", {}, every_dialect, for_command, "run a command for each item of a set (FOR %%V IN (set) DO)"},
      {"GOTO", {}, every_dialect, goto_command, "go on at a label"},
      {"CALL", {}, every_dialect, call_command, "run another batch file and come back"},
      {"SHIFT", {}, every_dialect, shift_command, "move the arguments %1-%9 down by one"},
      {"EXIT", {}, every_dialect, exit_command, "end runbat"},
  };
  return table;
}

}  // namespace runbat
