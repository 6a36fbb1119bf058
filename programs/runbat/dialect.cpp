/*
 * Decides whether a batch file is DOS 6's or cmd.exe's by looking at what stands at a command's
 * place in its lines. A .CMD name settles it at once; otherwise the first line with a cmd.exe
 * construct does. command_is_cmd judges one command, and for IF and FOR it passes on to helpers
 * that check the condition or head and then call it again for the command behind, one level
 * deeper. No state is kept between lines. The UTF-8 check at the end works on raw bytes and is
 * independent of the rest.
 */
#include "runbat/dialect.h"

#include "runbat/batch_file.h"
#include "runbat/dos_text.h"

namespace runbat {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The word at `at` (letters up to a delimiter, '/', '(' or a quote), upper-cased.
std::string word_at(std::string_view text, size_t at) {
  size_t end = at;
  while (end < text.size() && !is_delimiter(text[end]) &&
         std::string_view("/(\"&|<>").find(text[end]) == std::string_view::npos) {
    ++end;
  }
  return upper_case(text.substr(at, end - at));
}

// Goes by is_delimiter, while is_blank above knows just space and tab.
size_t skip_blanks(std::string_view text, size_t at) {
  while (at < text.size() && is_delimiter(text[at])) ++at;
  return at;
}

bool starts_blind(std::string_view text, size_t at, std::string_view prefix) {
  // The min keeps the unsigned subtraction from wrapping when `at` lies past the end.
  return text.size() - std::min(at, text.size()) >= prefix.size() && same_blind(text.substr(at, prefix.size()), prefix);
}

// !NAME!, with no blank inside: delayed expansion.
bool has_delayed_reference(std::string_view text) {
  // A closing mark is tried again as an opening one. In "Wow! Great!" the text between the marks
  // holds a blank and the second mark has no partner, so the answer is false.
  for (size_t open = text.find('!'); open != std::string_view::npos; open = text.find('!', open + 1)) {
    const size_t close = text.find('!', open + 1);
    if (close == std::string_view::npos) return false;
    const std::string_view name = text.substr(open + 1, close - open - 1);
    if (!name.empty() && name.find_first_of(" \t") == std::string_view::npos) return true;
  }
  return false;
}

// %~1, %%~nV and %NAME:~n,m% or %NAME:a=b%.
bool has_cmd_reference(std::string_view text) {
  for (size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1)) {
    size_t i = at + 1;
    // Steps over the second percent sign of a FOR variable, so "%%~nV" is recognised like "%~1".
    if (i < text.size() && text[i] == '%') ++i;
    if (i < text.size() && text[i] == '~') return true;
    const size_t close = text.find('%', at + 1);
    if (close == std::string_view::npos) return false;
    const std::string_view inside = text.substr(at + 1, close - at - 1);
    const size_t colon = inside.find(':');
    // In "%NAME:~0,1%" the colon is at 4 with "~" right after it; in "%A:x=y%" an "=" follows it.
    // A blank inside suggests that the two percent signs do not belong together, and a colon at 0
    // leaves no variable name.
    if (colon != std::string_view::npos && colon > 0 && inside.find_first_of(" \t") == std::string_view::npos &&
        (inside.substr(colon + 1, 1) == "~" || inside.find('=', colon) != std::string_view::npos)) {
      return true;
    }
  }
  return false;
}

bool is_compare_word(std::string_view word) {
  for (std::string_view op : {"EQU", "NEQ", "LSS", "LEQ", "GTR", "GEQ"}) {
    if (word == op) return true;
  }
  return false;
}

bool command_is_cmd(std::string_view text, size_t at, int depth);
bool for_is_cmd(std::string_view text, size_t at, size_t next, int depth);

// IF's condition, then the command it guards.
bool if_is_cmd(std::string_view text, size_t at, int depth) {
  at = skip_blanks(text, at);
  const size_t start = at;
  if (starts_blind(text, at, "/I")) return true;
  if (word_at(text, at) == "NOT") at = skip_blanks(text, at + 3);
  const std::string word = word_at(text, at);
  if (word == "DEFINED" || word == "CMDEXTVERSION") return true;
  // Moves past one side of the comparison, up to a blank or "==" outside quotes. For "a b"=="c"
  // the quoted blank does not end it. An unclosed quote runs to the end of the line, which leaves
  // no command to judge.
  auto skip_operand = [&]() {
    at = skip_blanks(text, at);
    bool quoted = false;
    while (at < text.size() && (quoted || !is_blank(text[at])) && (quoted || text.substr(at, 2) != "==")) {
      if (text[at] == '"') quoted = !quoted;
      ++at;
    }
  };
  if (word == "EXIST" || word == "ERRORLEVEL") {
    at += word.size();
    skip_operand();
  } else {
    skip_operand();
    at = skip_blanks(text, at);
    // For "%N% GEQ 10" the first operand is %N% and the next word is GEQ, which is enough to
    // decide.
    if (is_compare_word(word_at(text, at))) return true;
    while (at < text.size() && text[at] == '=') ++at;
    skip_operand();
  }
  // Just the condition is searched here. The guarded command is judged by its own rules, so the
  // "!Y!" in an ECHO after IF stays plain text.
  const std::string_view condition = text.substr(start, at - start);
  if (has_delayed_reference(condition) || has_cmd_reference(condition)) return true;
  return command_is_cmd(text, at, depth + 1);
}

bool command_is_cmd(std::string_view text, size_t at, int depth) {
  // Bounds the recursion for long chains of IF and FOR; a command nested deeper than this counts
  // as DOS 6's.
  if (depth > 8) return false;
  while (at < text.size() && (is_delimiter(text[at]) || text[at] == '@')) ++at;
  if (at >= text.size()) return false;
  if (text[at] == '(' || text[at] == ')') return true;
  const std::string word = word_at(text, at);
  // Must come before the search for references, which would otherwise find them in plain text. The
  // prefix test also takes in forms written together, such as "echo.".
  if (word == "REM" || word == "ECHO" || word.rfind("ECHO", 0) == 0) return false;
  const size_t next = skip_blanks(text, at + word.size());
  if (word == "SETLOCAL" || word == "ENDLOCAL") return true;
  if (word == "IF") return if_is_cmd(text, at + 2, depth);
  // FOR is left out because its body may be an ECHO; for_is_cmd searches the head alone and judges
  // the body separately.
  if (word != "FOR" && (has_delayed_reference(text.substr(at)) || has_cmd_reference(text.substr(at)))) return true;
  if (word == "SET") return starts_blind(text, next, "/A") || starts_blind(text, next, "/P");
  if (word == "CALL") return next < text.size() && text[next] == ':';
  if (word == "GOTO") return starts_blind(text, next, ":EOF");
  if (word == "EXIT") return starts_blind(text, next, "/B");
  if (word == "FOR") return for_is_cmd(text, at, next, depth);
  return false;
}

// FOR with a switch, cmd.exe's references in its head, or a cmd.exe command
// after DO.
bool for_is_cmd(std::string_view text, size_t at, size_t next, int depth) {
  if (next < text.size() && text[next] == '/') return true;
  // The first closing parenthesis is taken as the end of the list. Without one, or without DO
  // behind it, the line is not counted as cmd.exe's.
  const size_t close = text.find(')', at);
  if (close == std::string_view::npos) return false;
  size_t body = skip_blanks(text, close + 1);
  if (word_at(text, body) != "DO") return false;
  if (has_delayed_reference(text.substr(at, body - at)) || has_cmd_reference(text.substr(at, body - at))) return true;
  return command_is_cmd(text, body + 2, depth + 1);
}

}  // namespace

bool uses_cmd_only_construct(std::string_view line) {
  // Labels, and "::" lines used as remarks, hold no command, whatever their text says.
  if (label_of(line)) return false;
  return command_is_cmd(line, 0, 0);
}

Dialect dialect_of(std::string_view file_name, const std::vector<std::string>& lines) {
  const size_t dot = file_name.rfind('.');
  if (dot != std::string_view::npos && same_blind(file_name.substr(dot), ".CMD")) return Dialect::cmd;
  for (const std::string& line : lines) {
    if (uses_cmd_only_construct(line)) return Dialect::cmd;
  }
  return Dialect::dos6;
}

bool is_utf8_beyond_ascii(std::string_view bytes) {
  bool beyond = false;
  for (size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    size_t length = 1;
    // The lead byte gives the sequence length, and 0 marks a byte that cannot lead: 0x80 to 0xc1
    // and everything above 0xf4.
    if (c >= 0xf0 && c <= 0xf4) {
      length = 4;
    } else if (c >= 0xe0) {
      length = c <= 0xef ? 3 : 0;
    } else if (c >= 0xc2) {
      length = 2;
    } else if (c >= 0x80) {
      length = 0;
    }
    if (length == 0 || i + length > bytes.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      // Each following byte must have the form 10xxxxxx. The pair cd cd fails here: cd announces
      // two bytes, but the second one masks to c0 instead of 80.
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xc0) != 0x80) return false;
    }
    beyond = beyond || length > 1;
    i += length;
  }
  return beyond;
}

}  // namespace runbat
