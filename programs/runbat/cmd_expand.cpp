#include "runbat/cmd_expand.h"

namespace runbat {

namespace {

const std::string* for_value(const CmdReferences& references, char name) {
  for (auto it = references.for_values.rbegin(); it != references.for_values.rend(); ++it) {
    if (it->first == name) return &it->second;
  }
  return nullptr;
}

char innermost_for(const CmdReferences& references) {
  return references.for_values.empty() ? '\0' : references.for_values.back().first;
}

PathFacts facts_of(const CmdReferences& references, std::string_view name) {
  if (references.facts) return references.facts(name);
  PathFacts facts;
  facts.full = std::string(name);
  return facts;
}

// `%~mods` then a digit or a FOR variable, at `tilde` (the '~'); the
// characters it took, 0 when it is no such reference.
size_t expand_modifiers(std::string_view written, size_t tilde, const CmdReferences& references, std::string& result) {
  const std::string_view after = written.substr(tilde + 1);
  // Any FOR variable may end the modifiers, not only the innermost one.
  size_t length = modifiers_length(after, '\0');
  for (const auto& [name, value] : references.for_values) {
    if (length == 0) length = modifiers_length(after, name);
  }
  if (length == 0) return 0;
  const char target = after[length - 1];
  const std::string_view modifiers = after.substr(0, length - 1);
  auto facts = [&](std::string_view name) { return facts_of(references, name); };
  if (target >= '0' && target <= '9') {
    std::string value = references.argument ? references.argument(target - '0') : std::string();
    if (target == '0' && !modifiers.empty() && !references.batch.empty()) value = references.batch;
    result += apply_modifiers(modifiers, value, facts);
  } else if (const std::string* value = for_value(references, target)) {
    result += apply_modifiers(modifiers, *value, facts);
  } else {
    return 0;
  }
  return length + 1;
}

// `%NAME%` or `%NAME:edit%` from `open` (the first '%'); the characters it
// took, 0 when no '%' closes it.
size_t expand_named(std::string_view written, size_t open, const CmdReferences::Lookup& lookup, char mark,
                    std::string& result, bool keep_unset) {
  const size_t close = written.find(mark, open + 1);
  if (close == std::string_view::npos) return 0;
  const std::string_view inside = written.substr(open + 1, close - open - 1);
  const size_t colon = inside.find(':');
  const std::string_view name = inside.substr(0, colon);
  const auto value = lookup ? lookup(name) : std::nullopt;
  if (!value && keep_unset) {
    result += written.substr(open, close - open + 1);
  } else if (colon == std::string_view::npos || !value) {
    if (value) result += *value;
  } else if (const auto edited = edit_value(*value, inside.substr(colon + 1))) {
    result += *edited;
  } else {
    result += *value;
  }
  return close - open + 1;
}

// A FOR variable at written[at] ('%'): "%%V" in a batch, "%V" on a typed
// line. The characters it takes; 0 when it is none.
size_t expand_for_variable(std::string_view written, size_t at, const CmdReferences& references, std::string& result) {
  const size_t mark = references.in_batch ? at + 1 : at;
  const bool for_place = !references.in_batch || written[at + 1] == '%';
  if (!for_place || mark + 1 >= written.size() || innermost_for(references) == '\0') return 0;
  if (const std::string* value = for_value(references, written[mark + 1])) {
    result += *value;
    return mark + 2 - at;
  }
  if (written[mark + 1] == '~') {
    if (const size_t taken = expand_modifiers(written, mark + 1, references, result)) return mark + 1 + taken - at;
  }
  return 0;
}

// Any other reference at written[at] ('%', a character after it): %%, the
// arguments, %* and %~, or a variable. The characters it takes.
size_t expand_percent(std::string_view written, size_t at, const CmdReferences& references, std::string& result) {
  const char next = written[at + 1];
  if (next == '%' && references.in_batch) {
    result += '%';
    return 2;
  }
  if (next >= '0' && next <= '9') {
    if (references.argument) result += references.argument(next - '0');
    return 2;
  }
  if (next == '*') {
    if (references.all_arguments) result += references.all_arguments();
    return 2;
  }
  if (next == '~') {
    const size_t taken = expand_modifiers(written, at + 1, references, result);
    return taken == 0 ? 2 : taken + 1;
  }
  const size_t taken = expand_named(written, at, references.variable, '%', result, !references.in_batch);
  if (taken != 0) return taken;
  if (!references.in_batch) result += '%';
  return 1;  // a lone '%': dropped, the text after it kept
}

}  // namespace

std::string expand_cmd(std::string_view written, const CmdReferences& references) {
  std::string result;
  const bool delayed = static_cast<bool>(references.delayed);
  for (size_t i = 0; i < written.size();) {
    const char c = written[i];
    if (c == '!' && delayed) {
      const size_t taken = expand_named(written, i, references.delayed, '!', result, false);
      i += taken == 0 ? 1 : taken;  // a lone '!' is dropped
      continue;
    }
    if (c != '%') {
      result += c;
      ++i;
      continue;
    }
    if (i + 1 >= written.size()) {
      if (!references.in_batch) result += c;
      break;
    }
    const size_t for_taken = expand_for_variable(written, i, references, result);
    i += for_taken != 0 ? for_taken : expand_percent(written, i, references, result);
  }
  return result;
}

}  // namespace runbat
