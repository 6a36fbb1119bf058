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

const BuiltIn* find_built_in(std::string_view name, Dialect dialect) {
  for (const BuiltIn& entry : built_ins()) {
    if (!entry.dialects.has(dialect)) continue;
    if (same_blind(entry.name, name)) return &entry;
    for (std::string_view alias : entry.aliases) {
      if (same_blind(alias, name)) return &entry;
    }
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
