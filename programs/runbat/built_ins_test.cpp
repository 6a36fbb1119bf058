// The table of built-in commands: every name it holds is found whatever its
// case, no two entries claim one name, and the manual page and the README
// name every command a batch may use.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "runbat/built_ins.h"
#include "runbat/dos_text.h"

namespace runbat {
namespace {

const std::filesystem::path source_root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether `word` stands in `text` as a word of its own. Plain search, since
// g++ 12's <regex> draws -Wmaybe-uninitialized under the sanitizers.
bool has_word(const std::string& text, const std::string& word) {
  const auto is_word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const size_t end = at + word.size();
    if ((at == 0 || !is_word_char(text[at - 1])) && (end == text.size() || !is_word_char(text[end]))) return true;
  }
  return false;
}

std::vector<std::string> every_name() {
  std::vector<std::string> names;
  for (const BuiltIn& entry : built_ins()) {
    names.emplace_back(entry.name);
    for (std::string_view alias : entry.aliases) names.emplace_back(alias);
  }
  return names;
}

TEST(BuiltIns, EveryNameAndAliasFindsItsEntryInAnyCase) {
  for (const BuiltIn& entry : built_ins()) {
    const Dialect dialect = entry.dialects.has(Dialect::dos6) ? Dialect::dos6 : Dialect::cmd;
    EXPECT_EQ(find_built_in(entry.name, dialect), &entry) << entry.name;
    for (std::string_view alias : entry.aliases) {
      std::string lower(alias);
      for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
      EXPECT_EQ(find_built_in(lower, dialect), &entry) << alias;
    }
    EXPECT_NE(entry.handler, nullptr) << entry.name;
    EXPECT_FALSE(entry.help.empty()) << entry.name;
  }
  for (std::string_view other : {"", "ECH", "ECHOX", "SHOOTOUT", "COMMAND"}) EXPECT_EQ(find_built_in(other), nullptr);
  // cmd.exe's own commands are none of DOS 6's: a DOS batch may run a COLOR.COM of its own.
  for (std::string_view cmd_only_name : {"SETLOCAL", "COLOR", "TITLE", "START", "TIMEOUT", "PING"}) {
    EXPECT_EQ(find_built_in(cmd_only_name, Dialect::dos6), nullptr) << cmd_only_name;
    EXPECT_NE(find_built_in(cmd_only_name, Dialect::cmd), nullptr) << cmd_only_name;
  }
}

TEST(BuiltIns, NoTwoEntriesClaimOneName) {
  std::set<std::string> seen;
  for (const std::string& name : every_name()) EXPECT_TRUE(seen.insert(upper_case(name)).second) << name;
}

TEST(BuiltIns, HelpListsEveryNameAndAlias) {
  const std::string help = built_in_help();
  for (const std::string& name : every_name()) {
    EXPECT_TRUE(has_word(help, name)) << name;
  }
}

// The manual page whole, and the README's part on the runner.
TEST(BuiltIns, ManualPageAndReadmeNameEveryCommand) {
  const std::string page = file_text(source_root / "man" / "runbat.6");
  const std::string readme = file_text(source_root / "README.md");
  const size_t part = readme.find("## Running an adventure's own DOS batch file");
  ASSERT_FALSE(page.empty());
  ASSERT_NE(part, std::string::npos);
  const std::string runner_part = readme.substr(part, readme.find("\n## ", part + 1) - part);
  for (const std::string& name : every_name()) {
    EXPECT_TRUE(has_word(page, name)) << name << " is missing from man/runbat.6";
    EXPECT_TRUE(has_word(runner_part, name)) << name << " is missing from README.md";
  }
}

}  // namespace
}  // namespace runbat
