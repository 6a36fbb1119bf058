/*
 * Turns a written batch line into commands that are ready to run, in two stages. structure_of cuts
 * the raw text into pipeline parts, redirections, first words and tails; expand_line then puts the
 * current values into copies of those parts, so one structure serves many runs. Each Command from
 * expand_command points back at the WrittenParts it came from, so the structure has to outlive it;
 * parse_line and parse_command work on a temporary and clear that pointer before they return.
 */
#include "runbat/command_line.h"

#include <algorithm>
#include <utility>

#include "runbat/built_ins.h"
#include "runbat/dos_text.h"

namespace runbat {

namespace {

// A '(' ends a built-in's name in the cmd dialect alone; in the others the word is not cut there.
bool joins_a_built_in(char c, Dialect dialect) {
  return c == '.' || c == '\\' || c == '[' || c == ']' || c == '+' || c == ':' || (c == '(' && dialect == Dialect::cmd);
}

// The redirection target starting at `i`: blanks skipped, then up to the
// next blank or redirection character.
std::string take_target(std::string_view text, size_t& i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const size_t start = i;
  // Stops on the ending character without taking it, so split_pipeline still sees a '|' or '>'
  // that follows directly. With nothing before it the target is empty, as in `dir >` or `dir > |
  // more`.
  while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '<' && text[i] != '>' && text[i] != '|')
    ++i;
  return std::string(text.substr(start, i - start));
}

}  // namespace

std::vector<WrittenCommand> split_pipeline(std::string_view line) {
  // Starting with one command keeps back() valid and makes an empty line yield one empty command.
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
      // The text up to the next pipe or redirection goes over whole.
      size_t end = i;
      while (end < line.size() && line[end] != '|' && line[end] != '<' && line[end] != '>') ++end;
      // Appended, because a command's text can go on after a redirection: `type <%F% x.txt` gives
      // "type " and then " x.txt", joined as "type  x.txt" with both blanks kept.
      commands.back().text.append(line.substr(i, end - i));
      i = end;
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

// The length is at least 1 in each case, which is what moves the loop in expand forward.
Replaced reference_at(std::string_view written, size_t at, const References& references) {
  if (at + 1 >= written.size()) return {"", 1};  // a lone '%' at the end is dropped
  const char next = written[at + 1];
  if (next == '%') {
    // With for_name 'V', `%%V` takes three characters and gives FOR's value; otherwise `%%` gives
    // one '%' and the V stays as plain text. The test against 0 keeps a NUL in the line from
    // matching outside a FOR.
    const bool for_variable =
        references.for_name != 0 && at + 2 < written.size() && written[at + 2] == references.for_name;
    return for_variable ? Replaced{references.for_value, 3} : Replaced{"%", 2};
  }
  // Digits are tried before names, so `%1abc%` is argument 1 followed by the text `abc%`. An unset
  // callback counts as an empty value, since calling an empty std::function throws.
  if (next >= '0' && next <= '9') return {references.argument ? references.argument(next - '0') : "", 2};
  const size_t close = written.find('%', at + 1);
  if (close == std::string_view::npos) return {"", 1};  // a lone '%': dropped, the text after it kept
  const std::string_view name = written.substr(at + 1, close - at - 1);
  std::optional<std::string> value = references.variable ? references.variable(name) : std::nullopt;
  // Both percent signs are counted: `%GAME%` at 0 closes at 5, so 6 characters go. An unset
  // variable takes its whole reference out.
  return {value.value_or(""), close + 1 - at};
}

}  // namespace

std::string expand(std::string_view written, const References& references) {
  if (references.cmd) return expand_cmd(written, *references.cmd);
  std::string result;
  for (size_t i = 0;;) {
    // The text up to the next reference goes over whole.
    const size_t percent = written.find('%', i);
    result.append(written.substr(i, percent == std::string_view::npos ? percent : percent - i));
    if (percent == std::string_view::npos) return result;
    const Replaced replaced = reference_at(written, percent, references);
    result += replaced.text;
    // Goes on in the written text, past the reference, so a '%' inside a value is never expanded
    // in its turn.
    i = percent + replaced.length;
  }
}

CommandWords command_words(std::string_view written, Dialect dialect) {
  size_t start = 0;
  while (start < written.size() && is_delimiter(written[start])) ++start;
  // A '/' ends the word only after its first character: `DIR/W` splits into DIR and /W, while a
  // leading '/' stays in the word.
  size_t end = start;
  while (end < written.size() && !is_delimiter(written[end]) && (end == start || written[end] != '/')) ++end;
  std::string_view word = written.substr(start, end - start);
  // The shortest prefix that names a built-in wins, and the joining character stays in the tail:
  // `ECHO.%1` is cut at 4 into ECHO and `.%1`. A word with no such prefix stays whole.
  for (size_t cut = 1; cut < word.size(); ++cut) {
    if (joins_a_built_in(word[cut], dialect) && find_built_in(word.substr(0, cut), dialect)) {
      return CommandWords{word.substr(0, cut), written.substr(start + cut)};
    }
  }
  return CommandWords{word, written.substr(end)};
}

namespace {

// Calls `each` with every word of `text`, split at DOS's delimiters.
template <typename Each>
void for_each_word(std::string_view text, Each each) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_delimiter(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !is_delimiter(text[i])) ++i;
    if (i > start) each(text.substr(start, i - start));
  }
}

WrittenParts written_parts(std::string_view written, Dialect dialect) {
  const CommandWords parts = command_words(written, dialect);
  WrittenParts result;
  result.word = std::string(parts.word);
  result.tail = std::string(parts.tail);
  // A word with a '%' can name something else at each run, so its built-in is left for built_in_of
  // to look up after expansion.
  result.fixed_name = parts.word.find('%') == std::string_view::npos;
  if (result.fixed_name) result.built_in = find_built_in(parts.word, dialect);
  return result;
}

}  // namespace

Command expand_command(const WrittenParts& part, const References& references) {
  Command command;
  command.name = part.fixed_name ? part.word : expand(part.word, references);
  command.written_tail = part.tail;
  command.tail = expand(part.tail, references);
  // Split after expansion, so a value with blanks becomes several words here, while the name above
  // stays in one piece even with a blank in it.
  for_each_word(command.tail, [&](std::string_view w) { command.words.emplace_back(w); });
  command.built_in = part.built_in;
  command.built_in_known = part.fixed_name;
  command.parts = &part;
  return command;
}

// The first call's result is kept, so later calls for the same parts must pass the same dialect.
const WrittenParts& tail_command_of(const WrittenParts& parts, Dialect dialect) {
  if (!parts.tail_command)
    parts.tail_command = std::make_shared<const WrittenParts>(written_parts(parts.tail, dialect));
  return *parts.tail_command;
}

// The views point into `text`, which must outlive them.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  for_each_word(text, [&](std::string_view w) { words.push_back(w); });
  return words;
}

Command parse_command(std::string_view written, const References& references, Dialect dialect) {
  Command command = expand_command(written_parts(written, dialect), references);
  command.parts = nullptr;  // they end here
  return command;
}

LineStructure structure_of(std::string_view written, Dialect dialect) {
  LineStructure structure;
  structure.text = std::string(written);
  structure.dialect = dialect;
  // A NUL is no command name: a line of NULs and blanks is a blank line.
  structure.blank =
      std::all_of(written.begin(), written.end(), [](char c) { return c == ' ' || c == '\t' || c == '\0'; });
  // FOR's body keeps its redirections and pipes: they apply to each command it runs.
  if (same_blind(command_words(written, dialect).word, "FOR")) {
    // The whole line becomes one part, with any '|' or '>' still in its tail.
    structure.pipeline.push_back(written_parts(written, dialect));
    return structure;
  }
  for (WrittenCommand& part : split_pipeline(written)) {
    WrittenParts parts = written_parts(part.text, dialect);
    parts.redirections = std::move(part.redirections);
    structure.pipeline.push_back(std::move(parts));
  }
  return structure;
}

Line expand_line(const LineStructure& structure, const References& references, bool with_shown) {
  Line line;
  // Expanded from the whole line, not rebuilt from the parts, so redirections, pipes and spacing
  // show as written.
  if (with_shown) line.shown = expand(structure.text, references);
  line.pipeline.reserve(structure.pipeline.size());
  for (const WrittenParts& part : structure.pipeline) {
    Command command = expand_command(part, references);
    command.redirections = part.redirections;
    // Only the copy changes; the structure keeps the written target for the next run. Blanks or
    // '>' in a value stay inside this one target.
    for (Redirection& redirection : command.redirections) redirection.target = expand(redirection.target, references);
    line.pipeline.push_back(std::move(command));
  }
  return line;
}

Line parse_line(std::string_view written, const References& references, Dialect dialect) {
  Line line = expand_line(structure_of(written, dialect), references);
  for (Command& command : line.pipeline) command.parts = nullptr;  // the structure ends here
  return line;
}

}  // namespace runbat
