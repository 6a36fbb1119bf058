/*
 * Turns pieces of batch-language text into edited values, option sets, tokens, counts and
 * comparison results, keeping no state between calls. Text that can't be read comes back as
 * nullopt or a length of 0 rather than an exception, so callers must test the result before using
 * it. For FOR /F, parse_for_f_options fills a ForFOptions, for_f_lines uses its skip count to cut
 * text into lines, and for_f_tokens splits one line by its delimiters. That last step relies on
 * the token list being sorted, which the parser sees to. File knowledge enters only through the
 * callback given to apply_modifiers.
 */
#include "runbat/cmd_text.h"

#include <algorithm>

#include "runbat/dos_text.h"
#include "runbat/set_arithmetic.h"

namespace runbat {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A whole signed decimal number ("-3", "12"), as %NAME:~n,m% writes them.
std::optional<long long> whole_decimal(std::string_view text) {
  // A lone sign is refused along with empty text. The limit of 12 characters, sign included, keeps
  // std::stoll from throwing for a value out of range.
  if (text.empty()) return std::nullopt;
  size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (at == text.size() || text.size() > 12) return std::nullopt;
  for (size_t i = at; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  return std::stoll(std::string(text));
}

// Positions are clamped as signed numbers before they become size_t, so a negative one can't wrap.
// For "ABCDEFG" and "-3,2", start is 7 - 3 = 4 and end is min(7, 4 + 2) = 6, which gives "EF".
std::optional<std::string> substring(std::string_view value, std::string_view pattern) {
  const size_t comma = pattern.find(',');
  const auto first = whole_decimal(pattern.substr(0, comma));
  if (!first) return std::nullopt;
  const auto length = static_cast<long long>(value.size());
  const long long start = *first < 0 ? std::max(0LL, length + *first) : std::min(*first, length);
  long long end = length;
  if (comma != std::string_view::npos) {
    const auto count = whole_decimal(pattern.substr(comma + 1));
    if (!count) return std::nullopt;
    // A negative count is measured back from the end of the value: "1,-1" on seven characters ends
    // at 6. It may even fall below zero, as "0,-10" does with -3, and the check below turns that
    // into an empty string.
    end = *count < 0 ? length + *count : std::min(length, start + *count);
  }
  if (end <= start) return std::string();
  return std::string(value.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

// Returns the first match at or after `from`, ignoring case. The size check and the loop bound
// keep each compared slice at the full length of `part`.
size_t find_blind(std::string_view text, std::string_view part, size_t from) {
  if (part.size() > text.size()) return std::string_view::npos;
  for (size_t i = from; i + part.size() <= text.size(); ++i) {
    if (same_blind(text.substr(i, part.size()), part)) return i;
  }
  return std::string_view::npos;
}

// `pattern` must hold a '=', which edit_value checks first. The first '=' divides it, so the
// replacement may contain more of them but the text sought can't.
std::string replaced(std::string_view value, std::string_view pattern) {
  const size_t equals = pattern.find('=');
  std::string_view from = pattern.substr(0, equals);
  const std::string_view to = pattern.substr(equals + 1);
  const bool through_first = !from.empty() && from[0] == '*';
  if (through_first) from.remove_prefix(1);
  // With nothing to look for the value is returned as it is. A match of no length would also leave
  // `at` where it was and keep the loop from advancing.
  if (from.empty()) return std::string(value);
  std::string result;
  size_t at = 0;
  // The search runs over the original value and resumes after each match, so inserted text is
  // never searched again, even when it contains the text sought. In the '*' form the text before
  // the first match is dropped and the loop stops there: "key=value" with "*y=" leaves "=value".
  for (size_t found = find_blind(value, from, 0); found != std::string_view::npos;
       found = find_blind(value, from, at)) {
    result += through_first ? std::string_view{} : value.substr(at, found - at);
    result += to;
    at = found + from.size();
    if (through_first) break;
  }
  return result + std::string(value.substr(at));
}

// Both cases are listed because modifiers_length looks up characters without folding them.
constexpr std::string_view modifier_letters = "fdpnxsatzFDPNXSATZ";

}  // namespace

std::optional<std::string> edit_value(std::string_view value, std::string_view edit) {
  // The '~' is tested before '=', so an edit such as "~a=b" is read as a substring, fails as a
  // number and gives nullopt instead of a replacement.
  if (!edit.empty() && edit[0] == '~') return substring(value, edit.substr(1));
  if (edit.find('=') == std::string_view::npos) return std::nullopt;
  return replaced(value, edit);
}

// ---- %~ modifiers ---------------------------------------------------------------------

size_t modifiers_length(std::string_view after_tilde, char for_variable) {
  // Takes the longest run of modifier letters first, then looks at the character that stopped it.
  // For "dp0" the run is 2 and the digit makes the result 3. A `for_variable` of 0 means there is
  // no FOR variable, and the match with it is case-sensitive.
  size_t run = 0;
  while (run < after_tilde.size() && modifier_letters.find(after_tilde[run]) != std::string_view::npos) ++run;
  if (run < after_tilde.size()) {
    const char c = after_tilde[run];
    if ((c >= '0' && c <= '9') || (for_variable != 0 && c == for_variable)) return run + 1;
  }
  // The variable may itself be a modifier's letter (%%~nf): the last of the run.
  for (size_t j = run; j > 0; --j) {
    if (for_variable != 0 && after_tilde[j - 1] == for_variable) return j;
  }
  return 0;
}

namespace {

// The parts of a full path the modifiers keep: drive (D), folder (P), name
// (N) and extension (X), all of them for F or when none is asked for.
std::string modified_path(std::string_view full, const std::string& wanted) {
  // `wanted` must already be in capitals, as apply_modifiers passes it.
  auto has = [&](char m) { return wanted.find(m) != std::string::npos; };
  const size_t last_slash = full.rfind('\\');
  const size_t name_start = last_slash == std::string_view::npos ? 0 : last_slash + 1;
  size_t dot = full.rfind('.');
  // A dot inside a folder name is not an extension. For "C:\A.B\README" the last dot lies before
  // name_start, so it moves to the end of the path and the extension is empty.
  if (dot == std::string_view::npos || dot < name_start) dot = full.size();
  const bool whole = has('F') || wanted.find_first_of("DPNXS") == std::string::npos;
  std::string path;
  if (whole || has('D')) path += full.substr(0, std::min<size_t>(2, full.size()));
  // The folder part runs from after the two drive characters through the last backslash: in
  // "C:\GAMES\GAME.BAT" name_start is 9, giving the 7 characters "\GAMES\". The min keeps the
  // unsigned subtraction from wrapping when name_start is below 2.
  if (whole || has('P'))
    path += full.substr(std::min<size_t>(2, name_start), name_start - std::min<size_t>(2, name_start));
  if (whole || has('N')) path += full.substr(name_start, dot - name_start);
  if (whole || has('X')) path += full.substr(dot);
  return path;
}

}  // namespace

std::string apply_modifiers(std::string_view modifiers, std::string_view value,
                            const std::function<PathFacts(std::string_view)>& facts) {
  // The size check stops a single quote character from counting as both the opening and the
  // closing one.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  // This return comes before the callback, so a plain argument costs no file lookup. With at least
  // one modifier `facts` is called once, on the unquoted value.
  if (modifiers.empty()) return std::string(value);
  const std::string wanted = upper_case(modifiers);
  auto has = [&](char m) { return wanted.find(m) != std::string::npos; };
  const PathFacts file = facts(value);
  const std::string path = modified_path(file.full, wanted);
  const bool path_wanted = wanted.find_first_of("FDPNXS") != std::string::npos;
  std::vector<std::string> parts;
  // The order of the output is fixed as attributes, time, size, path, whatever order the letters
  // came in: "zf" and "fz" both give "120 C:\GAMES\GAME.BAT". The first three are left out for a
  // file that doesn't exist, while the path can still be built.
  if (file.exists && has('A')) parts.emplace_back(file.folder ? "d--------" : "--a------");
  if (file.exists && has('T')) parts.push_back(file.stamp);
  if (file.exists && has('Z')) parts.push_back(std::to_string(file.size));
  if (path_wanted) parts.push_back(path);
  std::string result;
  for (const std::string& part : parts) result += (result.empty() ? "" : " ") + part;
  return result;
}

// ---- FOR /F -------------------------------------------------------------------------

namespace {

// Tests whether an option's keyword begins at `at`, in either case. `at` must not exceed
// text.size(), or the unsigned subtraction would wrap.
bool keyword_at(std::string_view text, size_t at) {
  for (std::string_view k : {"tokens=", "delims=", "eol=", "skip=", "usebackq"}) {
    if (text.size() - at >= k.size() && same_blind(text.substr(at, k.size()), k)) return true;
  }
  return false;
}

bool parse_tokens(std::string_view pattern, ForFOptions& options) {
  // Clears the default token 1, so that "*" alone leaves no numbered tokens and for_f_tokens hands
  // over the whole line.
  options.tokens.clear();
  if (!pattern.empty() && pattern.back() == '*') {
    options.rest = true;
    pattern.remove_suffix(1);
  }
  size_t at = 0;
  while (at < pattern.size()) {
    size_t end = pattern.find(',', at);
    if (end == std::string_view::npos) end = pattern.size();
    const std::string_view item = pattern.substr(at, end - at);
    const size_t dash = item.find('-');
    const auto low = whole_decimal(item.substr(0, dash));
    const auto high = dash == std::string_view::npos ? low : whole_decimal(item.substr(dash + 1));
    // Together these checks hold both ends within 1 to 31 and refuse a backward range. An empty
    // item between two commas fails too, because whole_decimal gives nullopt for it.
    if (!low || !high || *low < 1 || *high > 31 || *high < *low) return false;
    for (long long n = *low; n <= *high; ++n) options.tokens.push_back(static_cast<int>(n));
    at = end + 1;
  }
  // for_f_tokens reads the last entry as the highest token wanted, so the list must be in rising
  // order. "3,1,3" becomes 1, 3.
  std::sort(options.tokens.begin(), options.tokens.end());
  options.tokens.erase(std::unique(options.tokens.begin(), options.tokens.end()), options.tokens.end());
  return !options.tokens.empty() || options.rest;
}

// The value of `key` starting at `at`: where it ends, nullopt when it is wrong.
std::optional<size_t> take_for_f_value(const std::string& key, std::string_view text, size_t at, ForFOptions& options) {
  size_t end = at;
  if (key == "DELIMS") {
    // Up to a blank that starts the next option, so "delims= " is a blank.
    while (end < text.size() && !(is_blank(text[end]) && end + 1 < text.size() && keyword_at(text, end + 1))) ++end;
    options.delims = std::string(text.substr(at, end - at));
    return end;
  }
  if (key == "EOL") {
    // Takes exactly one character, even a blank. At the end of the text there is none, and nullopt
    // switches the comment check off.
    end = std::min(text.size(), at + 1);
    options.eol = end > at ? std::optional<char>(text[at]) : std::nullopt;
    return end;
  }
  while (end < text.size() && !is_blank(text[end])) ++end;
  const std::string_view value = text.substr(at, end - at);
  if (key == "SKIP") {
    const auto n = whole_decimal(value);
    if (!n || *n < 0) return std::nullopt;
    // The cap is applied before the cast because whole_decimal accepts numbers too large for an
    // int.
    options.skip = static_cast<int>(std::min(*n, 1000000LL));
  } else if (!parse_tokens(value, options)) {
    return std::nullopt;
  }
  return end;
}

}  // namespace

std::optional<ForFOptions> parse_for_f_options(std::string_view options_text) {
  const std::string_view text = options_text;
  ForFOptions options;
  size_t at = 0;
  while (at < text.size()) {
    if (is_blank(text[at])) {
      ++at;
      continue;
    }
    // Past this check, a keyword other than usebackq is directly followed by its '=', so `equals`
    // is a valid position for the key and value below.
    if (!keyword_at(text, at)) return std::nullopt;
    const size_t equals = text.find('=', at);
    if (same_blind(text.substr(at, 8), "usebackq")) {
      options.usebackq = true;
      at += 8;
      continue;
    }
    const std::string key = upper_case(text.substr(at, equals - at));
    at = equals + 1;
    const auto end = take_for_f_value(key, text, at, options);
    if (!end) return std::nullopt;
    at = *end;
  }
  return options;
}

std::optional<std::vector<std::string>> for_f_tokens(std::string_view line, const ForFOptions& options) {
  auto is_delim = [&](char c) { return options.delims.find(c) != std::string::npos; };
  size_t at = 0;
  while (at < line.size() && is_delim(line[at])) ++at;
  if (at >= line.size()) return std::nullopt;
  // Checked after the leading delimiters are skipped, so an indented comment line is ignored as
  // well.
  if (options.eol && line[at] == *options.eol) return std::nullopt;
  // Each field's start and end, as far as the tokens wanted go.
  const int last_wanted = options.tokens.empty() ? 0 : options.tokens.back();
  std::vector<std::pair<size_t, size_t>> fields;
  while (at < line.size() && static_cast<int>(fields.size()) < last_wanted) {
    size_t end = at;
    while (end < line.size() && !is_delim(line[end])) ++end;
    fields.emplace_back(at, end);
    at = end;
    while (at < line.size() && is_delim(line[at])) ++at;
  }
  std::vector<std::string> values;
  bool any = false;
  for (int n : options.tokens) {
    const size_t i = static_cast<size_t>(n - 1);
    if (i < fields.size()) {
      values.emplace_back(line.substr(fields[i].first, fields[i].second - fields[i].first));
      any = true;
    } else {
      // A missing token still takes an empty place, so later values stay lined up with their
      // variables.
      values.emplace_back();
    }
  }
  if (options.rest) {
    const std::string_view rest = at < line.size() ? line.substr(at) : std::string_view{};
    any = any || !rest.empty();
    values.emplace_back(rest);
  }
  if (!any) return std::nullopt;
  return values;
}

// Blank lines count towards the skip and are kept in the result. A newline at the very end doesn't
// add an empty last line, and just one '\r' is taken off each line.
std::vector<std::string> for_f_lines(std::string_view text, const ForFOptions& options) {
  std::vector<std::string> lines;
  size_t at = 0;
  int skipped = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (skipped < options.skip) {
      ++skipped;
    } else {
      lines.emplace_back(line);
    }
    at = end + 1;
  }
  return lines;
}

// Reads at most three words and ignores what follows them. Runs of delimiters separate only once,
// and `at > start` drops the empty word left by trailing delimiters.
ForLCount for_l_count(std::string_view set) {
  std::vector<std::int64_t> numbers;
  size_t at = 0;
  while (at < set.size() && numbers.size() < 3) {
    while (at < set.size() && is_delimiter(set[at])) ++at;
    const size_t start = at;
    while (at < set.size() && !is_delimiter(set[at])) ++at;
    if (at > start) numbers.push_back(number_of_text(set.substr(start, at - start)));
  }
  numbers.resize(3, 0);
  return ForLCount{numbers[0], numbers[1], numbers[2]};
}

// ---- IF ------------------------------------------------------------------------------

namespace {

// A whole number as cmd.exe's comparisons read one: sign, then decimal,
// 0x hexadecimal or 0 octal digits to the end.
std::optional<std::int64_t> whole_number(std::string_view text) {
  size_t at = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  const bool negative = at == 1 && text[0] == '-';
  std::string_view digits = text.substr(at);
  int base = 10;
  // "0x10" is read as 16 and "010" as 8, while "0" alone stays decimal. "0x" without digits goes
  // to the octal branch and fails on the 'x'.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  } else if (digits.size() > 1 && digits[0] == '0') {
    base = 8;
    digits.remove_prefix(1);
  }
  // Fifteen digits, counted after the prefix, can't overflow 64 bits: even in base 16 they stay
  // below 2^60.
  if (digits.empty() || digits.size() > 15) return std::nullopt;
  std::int64_t n = 0;
  for (char c : digits) {
    int d = 99;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    // A digit outside the base makes the whole text not a number, so "08" is compared as text.
    if (d >= base) return std::nullopt;
    n = n * base + d;
  }
  return negative ? -n : n;
}

}  // namespace

bool if_compare(std::string_view left, std::string_view op, std::string_view right, bool ignore_case) {
  // Settled before numbers are tried, so "5" == "05" is false although "5" EQU "05" is true.
  if (op == "==") return ignore_case ? same_blind(left, right) : left == right;
  int order = 0;
  const auto a = whole_number(left);
  const auto b = whole_number(right);
  // One side that isn't a number makes both sides text: "10" GTR "9x" is false because '1' sorts
  // before '9'.
  if (a && b) {
    order = *a < *b ? -1 : (*a > *b ? 1 : 0);
  } else {
    const std::string x = ignore_case ? upper_case(left) : std::string(left);
    const std::string y = ignore_case ? upper_case(right) : std::string(right);
    order = x.compare(y) < 0 ? -1 : (x.compare(y) > 0 ? 1 : 0);
  }
  if (op == "EQU") return order == 0;
  if (op == "NEQ") return order != 0;
  if (op == "LSS") return order < 0;
  if (op == "LEQ") return order <= 0;
  if (op == "GTR") return order > 0;
  return order >= 0;  // GEQ
}

}  // namespace runbat
