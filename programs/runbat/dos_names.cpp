/*
 * Translates between DOS paths on drive C: and host folders written with "/" from a common root,
 * whose own path is the empty string. resolve splits a name into folder and last part; folder
 * walks the path part by part through enter, which looks each one up regardless of case and keeps
 * the host's spelling. shown goes the other way for display. The wildcard functions work on names
 * alone and treat base and extension separately.
 */
#include "runbat/dos_names.h"

#include "runbat/dos_text.h"

namespace runbat {

namespace {

// Empty parts are dropped, so "a//b/" gives a and b, and the root's empty path gives no parts.
std::vector<std::string> parts_of(std::string_view folder) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < folder.size()) {
    size_t end = folder.find('/', start);
    if (end == std::string_view::npos) end = folder.size();
    if (end > start) parts.emplace_back(folder.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string result;
  for (const std::string& p : parts) result += (result.empty() ? "" : "/") + p;
  return result;
}

struct NameParts {
  std::string_view base;
  std::string_view extension;
};

// Splits at the last dot: "A.B.C" has the base "A.B". A leading dot starts no extension, and "A."
// gives the same two parts as "A".
NameParts split_extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

bool part_matches(std::string_view pattern, std::string_view text) {
  size_t i = 0;
  for (size_t p = 0; p < pattern.size(); ++p) {
    // The rest of the text matches at once, and pattern characters after the star are not looked
    // at: "A*Z" matches "ABC".
    if (pattern[p] == '*') return true;
    if (pattern[p] == '?') {
      if (i < text.size()) ++i;  // '?' also matches nothing at the end
      continue;
    }
    if (i >= text.size() || upper_char(pattern[p]) != upper_char(text[i])) return false;
    ++i;
  }
  return i == text.size();
}

// Works by position: "?" takes the character at the same place and "*" everything from there on.
// "X?*" applied to "save" gives X, then a, then ve, returned as "XAVE".
std::string applied_part(std::string_view pattern, std::string_view text) {
  std::string result;
  for (size_t p = 0; p < pattern.size(); ++p) {
    if (pattern[p] == '*') {
      if (p < text.size()) result += text.substr(p);
      return upper_case(result);
    }
    if (pattern[p] == '?') {
      if (p < text.size()) result += text[p];
    } else {
      result += pattern[p];
    }
  }
  return upper_case(result);
}

}  // namespace

std::optional<std::string> DosNames::folder(std::string_view dos_path) const {
  std::string_view path = dos_path;
  if (path.size() >= 2 && path[1] == ':') {
    if (upper_char(path[0]) != 'C') return std::nullopt;
    path.remove_prefix(2);
  }
  std::vector<std::string> parts;
  if (!path.empty() && path[0] == '\\') {
    // A path without a leading backslash starts from the current folder, with or without the
    // drive: "C:SAVES" is relative too.
    path.remove_prefix(1);
  } else {
    parts = parts_of(current);
  }
  size_t start = 0;
  // The "<=" lets an empty path, or one ending in a backslash, yield one last empty part, which
  // enter accepts without moving.
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (!enter(parts, path.substr(start, end - start))) return std::nullopt;
    start = end + 1;
  }
  return joined(parts);
}

bool DosNames::enter(std::vector<std::string>& parts, std::string_view part) const {
  if (part == "..") {
    if (!parts.empty()) parts.pop_back();  // C:\.. is C:\ as in DOS
    return true;
  }
  if (part.empty() || part == ".") return true;
  // A slash would turn into a host separator once the parts are joined, so a single part could
  // reach through several folders.
  if (part.find('/') != std::string_view::npos) return false;
  const auto found = folders_.find_any_case(joined(parts), std::string(part));
  if (!found) return false;
  parts.push_back(*found);
  // The part is already added when this check fails, for instance for a plain file; folder then
  // gives up and discards the list.
  return folders_.is_folder(joined(parts));
}

std::optional<HostName> DosNames::resolve(std::string_view dos_name) const {
  // "C:\SAVES\A.DAT" splits after the last backslash into "C:\SAVES\" and "A.DAT", while "C:A.DAT"
  // splits after the colon.
  const size_t last = dos_name.find_last_of("\\:");
  std::string_view folder_part = last == std::string_view::npos ? std::string_view{} : dos_name.substr(0, last + 1);
  std::string_view name = last == std::string_view::npos ? dos_name : dos_name.substr(last + 1);
  // "C:\" keeps its separator; "SAVES\" names the folder SAVES.
  if (folder_part.size() > 1 && folder_part.back() == '\\' && folder_part[folder_part.size() - 2] != ':') {
    folder_part.remove_suffix(1);
  }
  const auto host_folder = folder(folder_part);
  if (!host_folder) return std::nullopt;
  if (name == "." || name == "..") {
    // The whole name is walked as a folder here, so the result has no file name and counts as
    // existing.
    const auto named = folder(dos_name);
    if (!named) return std::nullopt;
    return HostName{*named, "", true};
  }
  if (name.find('/') != std::string_view::npos) return std::nullopt;
  // The upper-case name stands for a file that is not there yet; a match found below replaces it
  // with the host's spelling.
  HostName host{*host_folder, upper_case(name), false};
  if (name.empty()) {
    host.exists = true;
    return host;
  }
  // A pattern is not looked up: it comes back in upper case with exists still false.
  if (!has_wildcards(name)) {
    if (auto found = folders_.find_any_case(*host_folder, std::string(name))) {
      host.name = *found;
      host.exists = true;
    }
  }
  return host;
}

std::string DosNames::shown(const std::string& host_folder) const {
  std::string result = "C:\\";
  const auto parts = parts_of(host_folder);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) result += '\\';
    result += upper_case(parts[i]);
  }
  return result;
}

std::string DosNames::shown_current() const { return shown(current); }

bool has_wildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// Since the halves are compared separately, "*" matches "README" but not "README.TXT", while "*.*"
// matches both.
bool matches_wildcards(std::string_view pattern, std::string_view name) {
  const NameParts p = split_extension(pattern);
  const NameParts n = split_extension(name);
  return part_matches(p.base, n.base) && part_matches(p.extension, n.extension);
}

// "*.BAK" applied to "save.dat" gives "SAVE.BAK". "NEW.*" applied to "README" has an empty
// extension and gives "NEW" without a trailing dot.
std::string apply_wildcards(std::string_view target_pattern, std::string_view name) {
  const NameParts p = split_extension(target_pattern);
  const NameParts n = split_extension(name);
  std::string base = applied_part(p.base, n.base);
  std::string extension = applied_part(p.extension, n.extension);
  return extension.empty() ? base : base + "." + extension;
}

}  // namespace runbat
