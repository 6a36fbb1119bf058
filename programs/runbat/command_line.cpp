#include "runbat/command_line.h"

#include <utility>

#include "runbat/built_ins.h"
#include "runbat/dos_text.h"

namespace runbat {

namespace {

bool joins_a_built_in(char c) { return c == '.' || c == '\\' || c == '[' || c == ']' || c == '+' || c == ':'; }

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

std::string expand(std::string_view written, const References& references) {
  std::string result;
  for (size_t i = 0; i < written.size();) {
    if (written[i] != '%') {
      result += written[i++];
      continue;
    }
    if (i + 1 >= written.size()) break;  // a lone '%' at the end is dropped
    const char next = written[i + 1];
    if (next == '%') {
      if (references.for_name != 0 && i + 2 < written.size() && written[i + 2] == references.for_name) {
        result += references.for_value;
        i += 3;
      } else {
        result += '%';
        i += 2;
      }
    } else if (next >= '0' && next <= '9') {
      if (references.argument) result += references.argument(next - '0');
      i += 2;
    } else {
      const size_t close = written.find('%', i + 1);
      if (close == std::string_view::npos) {
        ++i;  // a lone '%': dropped, the text after it kept
        continue;
      }
      const std::string_view name = written.substr(i + 1, close - i - 1);
      if (references.variable) {
        if (auto value = references.variable(name)) result += *value;
      }
      i = close + 1;
    }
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
    if (joins_a_built_in(word[cut]) && find_built_in(word.substr(0, cut), dialect)) {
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
