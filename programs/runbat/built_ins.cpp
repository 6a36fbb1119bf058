#include "runbat/built_ins.h"

#include <algorithm>

#include "runbat/dos_text.h"

namespace runbat {

const std::vector<BuiltIn>& built_ins() {
  static const std::vector<BuiltIn> table = [] {
    std::vector<BuiltIn> all;
    for (auto part : {setting_commands(), flow_commands(), key_commands(), file_commands(), cmd_commands()}) {
      all.insert(all.end(), part.begin(), part.end());
    }
    std::sort(all.begin(), all.end(), [](const BuiltIn& a, const BuiltIn& b) { return a.name < b.name; });
    return all;
  }();
  return table;
}

namespace {

struct Spelling {
  std::string upper;  // a name or an alias, upper-cased
  const BuiltIn* entry;
};

// Orders a spelling against a name of any case as if both were upper-case
// (bytes unsigned, as std::string orders them).
bool before(std::string_view upper, std::string_view name) {
  const size_t common = std::min(upper.size(), name.size());
  for (size_t i = 0; i < common; ++i) {
    const auto s = static_cast<unsigned char>(upper[i]);
    const auto n = static_cast<unsigned char>(upper_char(name[i]));
    if (s != n) return s < n;
  }
  return upper.size() < name.size();
}

}  // namespace

// Every line looks its command up, so the spellings are searched in order
// rather than read one by one; of the entries one spelling names, the first
// in the table's order that the dialect has is the one.
const BuiltIn* find_built_in(std::string_view name, Dialect dialect) {
  static const std::vector<Spelling> spellings = [] {
    std::vector<Spelling> all;
    for (const BuiltIn& entry : built_ins()) {
      all.push_back({upper_case(entry.name), &entry});
      for (std::string_view alias : entry.aliases) all.push_back({upper_case(alias), &entry});
    }
    // The table is one array, so an entry's address is its place in it.
    std::sort(all.begin(), all.end(), [](const Spelling& a, const Spelling& b) {
      return a.upper != b.upper ? a.upper < b.upper : a.entry < b.entry;
    });
    return all;
  }();
  auto at = std::lower_bound(spellings.begin(), spellings.end(), name,
                             [](const Spelling& s, std::string_view n) { return before(s.upper, n); });
  for (; at != spellings.end() && same_blind(at->upper, name); ++at) {
    if (at->entry->dialects.has(dialect)) return at->entry;
  }
  return nullptr;
}

std::string built_in_help() {
  constexpr size_t names_width = 13;
  std::string text;
  for (const BuiltIn& entry : built_ins()) {
    std::string names(entry.name);
    for (std::string_view alias : entry.aliases) names += ", " + std::string(alias);
    text += "  " + names + std::string(names.size() < names_width ? names_width - names.size() : 1, ' ');
    text += std::string(entry.help) + "\n";
  }
  return text;
}

}  // namespace runbat
