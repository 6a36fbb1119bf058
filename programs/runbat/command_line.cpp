#include "runbat/command_line.h"

#include <utility>

#include "runbat/built_ins.h"
#include "runbat/dos_text.h"

namespace runbat {

namespace {

bool joins_a_built_in(char c, Dialect dialect) {
  return c == '.' || c == '\\' || c == '[' || c == ']' || c == '+' || c == ':' || (c == '(' && dialect == Dialect::cmd);
}

// The redirection target starting at `i`: blanks skipped, then up to the
// next blank or redirection character.
std::string take_target(std::string_view text, size_t& i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const size_t start = i;
  while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '<' && text[i] != '>' && text[i] != '|')
    ++i;
  return std::string(text.substr(start, i - start));
}

}  // namespace

std::vector<WrittenCommand> split_pipeline(std::string_view line) {
  std::vector<WrittenCommand> commands(1);
  for (size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (c == '|') {
      commands.emplace_back();
      ++i;
    } else if (c == '>' || c == '<') {
      Redirection redirection;
      if (c == '<') {
        redirection.kind = Redirection::Kind::input;
        ++i;
      } else if (i + 1 < line.size() && line[i + 1] == '>') {
        redirection.kind = Redirection::Kind::append;
        i += 2;
      } else {
        redirection.kind = Redirection::Kind::output;
        ++i;
      }
      redirection.target = take_target(line, i);
      commands.back().redirections.push_back(std::move(redirection));
    } else {
      commands.back().text += c;
      ++i;
    }
  }
  return commands;
}

namespace {

// What the reference at written[at] (a '%') stands for, and how many
// characters it takes.
struct Replaced {
  std::string text;
  size_t length = 0;
};

Replaced reference_at(std::string_view written, size_t at, const References& references) {
  if (at + 1 >= written.size()) return {"", 1};  // a lone '%' at the end is dropped
  const char next = written[at + 1];
  if (next == '%') {
    const bool for_variable =
        references.for_name != 0 && at + 2 < written.size() && written[at + 2] == references.for_name;
    return for_variable ? Replaced{references.for_value, 3} : Replaced{"%", 2};
  }
  if (next >= '0' && next <= '9') return {references.argument ? references.argument(next - '0') : "", 2};
  const size_t close = written.find('%', at + 1);
  if (close == std::string_view::npos) return {"", 1};  // a lone '%': dropped, the text after it kept
  const std::string_view name = written.substr(at + 1, close - at - 1);
  std::optional<std::string> value = references.variable ? references.variable(name) : std::nullopt;
  return {value.value_or(""), close + 1 - at};
}

}  // namespace

std::string expand(std::string_view written, const References& references) {
  if (references.cmd) return expand_cmd(written, *references.cmd);
  std::string result;
  for (size_t i = 0; i < written.size();) {
    if (written[i] != '%') {
      result += written[i++];
      continue;
    }
    const Replaced replaced = reference_at(written, i, references);
    result += replaced.text;
    i += replaced.length;
  }
  return result;
}

CommandWords command_words(std::string_view written, Dialect dialect) {
  size_t start = 0;
  while (start < written.size() && is_delimiter(written[start])) ++start;
  size_t end = start;
  while (end < written.size() && !is_delimiter(written[end]) && (end == start || written[end] != '/')) ++end;
  std::string_view word = written.substr(start, end - start);
  for (size_t cut = 1; cut < word.size(); ++cut) {
    if (joins_a_built_in(word[cut], dialect) && find_built_in(word.substr(0, cut), dialect)) {
      return CommandWords{word.substr(0, cut), written.substr(start + cut)};
    }
  }
  return CommandWords{word, written.substr(end)};
}

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_delimiter(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !is_delimiter(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

Command parse_command(std::string_view written, const References& references, Dialect dialect) {
  const CommandWords parts = command_words(written, dialect);
  Command command;
  command.name = expand(parts.word, references);
  command.written_tail = std::string(parts.tail);
  command.tail = expand(parts.tail, references);
  for (std::string_view w : words_of(command.tail)) command.words.emplace_back(w);
  return command;
}

Line parse_line(std::string_view written, const References& references, Dialect dialect) {
  Line line;
  line.shown = expand(written, references);
  // FOR's body keeps its redirections and pipes: they apply to each command it runs.
  if (same_blind(command_words(written, dialect).word, "FOR")) {
    line.pipeline.push_back(parse_command(written, references, dialect));
    return line;
  }
  for (WrittenCommand& part : split_pipeline(written)) {
    Command command = parse_command(part.text, references, dialect);
    for (Redirection& redirection : part.redirections) redirection.target = expand(redirection.target, references);
    command.redirections = std::move(part.redirections);
    line.pipeline.push_back(std::move(command));
  }
  return line;
}

}  // namespace runbat
