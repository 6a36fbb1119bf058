// Files and folders: reading and writing whole files, DOS patterns matched
// in a folder, and TYPE, DEL, COPY, REN, MD, RD, CD and DIR.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "runbat/interpreter_state.h"

namespace runbat {

namespace {

std::string grouped(std::uintmax_t n) {
  std::string digits = std::to_string(n);
  std::string result;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) result += ',';
    result += digits[i];
  }
  return result;
}

std::string padded(std::string text, size_t width, bool right = false) {
  if (text.size() >= width) return text;
  return right ? std::string(width - text.size(), ' ') + text : text + std::string(width - text.size(), ' ');
}

}  // namespace

std::optional<std::string> Interpreter::read_file(const std::string& path) {
  int error = 0;
  const auto file = machine.files.open_input(path, error);
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  for (size_t n; (n = file->read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  return bytes;
}

bool Interpreter::write_file(const std::string& path, std::string_view bytes) {
  int error = 0;
  const auto file = machine.files.open_output(path, error);
  if (!file) return false;
  if (file->write(bytes) != bytes.size()) return false;
  return file->commit() == 0;
}

// The files a DOS name or pattern names, in name order (hidden dot files left out).
std::vector<HostName> Interpreter::matching_files(std::string_view dos_pattern) {
  std::vector<HostName> result;
  const auto host = names.resolve(dos_pattern);
  if (!host || host->name.empty()) return result;
  if (!has_wildcards(host->name)) {
    if (host->exists && !machine.folders.is_folder(host->path())) result.push_back(*host);
    return result;
  }
  const auto entries = machine.folders.list(host->folder);
  if (!entries) return result;
  for (const con::FolderEntry& entry : *entries) {
    if (entry.is_folder || entry.name.empty() || entry.name[0] == '.') continue;
    if (matches_wildcards(host->name, entry.name)) result.push_back(HostName{host->folder, entry.name, true});
  }
  std::sort(result.begin(), result.end(), [](const HostName& a, const HostName& b) { return a.name < b.name; });
  return result;
}

// ---- Built-ins: files and folders -------------------------------------------------------------

namespace {

void type_command(Interpreter& run, const CommandCall& call) {
  const std::vector<std::string>& words = call.words;
  Output& out = call.out;
  if (words.empty()) {
    run.message(required_parameter);
    return;
  }
  const auto host = run.names.resolve(words[0]);
  const auto bytes = host && host->exists && !has_wildcards(words[0]) ? run.read_file(host->path()) : std::nullopt;
  if (!bytes) {
    run.message(file_not_found);
    return;
  }
  out.write(std::string_view(*bytes).substr(0, bytes->find('\x1a')));
}

void delete_command(Interpreter& run, const CommandCall& call) {
  const std::vector<std::string>& words = call.words;
  Input& in = call.in;
  std::vector<std::string> names;
  for (const std::string& w : words) {
    if (w[0] != '/') names.push_back(w);
  }
  if (names.empty()) {
    run.message(required_parameter);
    return;
  }
  const auto host = run.names.resolve(names[0]);
  if (!host) {
    run.message(names[0].size() >= 2 && names[0][1] == ':' && upper_char(names[0][0]) != 'C' ? invalid_drive
                                                                                             : file_not_found);
    return;
  }
  // A folder, or "*.*", is every file in it, asked for first.
  std::string pattern = names[0];
  if (host->name.empty() || run.machine.folders.is_folder(host->path())) pattern += "\\*.*";
  const auto target = run.names.resolve(pattern);
  if (target && (target->name == "*.*" || target->name == "*")) {
    run.machine.screen.write(all_files_question);
    const std::string answer = run.read_answer_line(in);
    if (upper_case(trim_blanks(answer)) != "Y") return;
  }
  const auto files = run.matching_files(pattern);
  if (files.empty()) {
    run.message(file_not_found);
    return;
  }
  for (const HostName& file : files) {
    if (run.machine.folders.remove_file(file.path()) != 0) run.message(access_denied);
  }
}

void copy_command(Interpreter& run, const CommandCall& call) {
  const std::vector<std::string>& words = call.words;
  Output& out = call.out;
  std::vector<std::string> names;
  for (const std::string& w : words) {
    if (w[0] != '/') names.push_back(w);
  }
  if (names.empty()) {
    run.message(required_parameter);
    return;
  }
  // Sources joined by '+' go into one file.
  std::vector<std::string> source_names;
  for (size_t start = 0; start <= names[0].size();) {
    size_t end = names[0].find('+', start);
    if (end == std::string::npos) end = names[0].size();
    if (end > start) source_names.push_back(names[0].substr(start, end - start));
    start = end + 1;
  }
  std::vector<HostName> sources;
  for (const std::string& s : source_names) {
    const auto found = run.matching_files(s);
    sources.insert(sources.end(), found.begin(), found.end());
  }
  if (sources.empty()) {
    run.message(file_not_found);
    out.line("        0 file(s) copied");
    return;
  }
  const std::string destination = names.size() > 1 ? names[1] : std::string();
  const auto target = destination.empty() ? std::optional<HostName>(HostName{run.names.current, "", true})
                                          : run.names.resolve(destination);
  if (!target) {
    run.message("Invalid path");
    out.line("        0 file(s) copied");
    return;
  }
  const bool into_folder = target->name.empty() || run.machine.folders.is_folder(target->path());
  const bool combine = !into_folder && !has_wildcards(target->name) && (source_names.size() > 1 || sources.size() > 1);
  int copied = 0;
  std::string combined;
  for (const HostName& source : sources) {
    HostName to = *target;
    if (into_folder) {
      to = HostName{target->path(), upper_case(source.name), false};
      if (auto found = run.machine.folders.find_any_case(to.folder, source.name)) to.name = *found;
    } else if (has_wildcards(target->name)) {
      to.name = apply_wildcards(target->name, source.name);
    }
    if (to.path() == source.path() && !combine) {
      run.message(copied_onto_itself);
      continue;
    }
    const auto bytes = run.read_file(source.path());
    if (!bytes) {
      run.message(file_not_found);
      continue;
    }
    if (combine) {
      combined += std::string_view(*bytes).substr(0, bytes->find('\x1a'));
      continue;
    }
    if (!run.write_file(to.path(), *bytes)) {
      run.message(file_creation_error);
      continue;
    }
    ++copied;
  }
  if (combine) {
    if (run.write_file(target->path(), combined)) {
      copied = 1;
    } else {
      run.message(file_creation_error);
    }
  }
  out.line("        " + std::to_string(copied) + " file(s) copied");
}

void rename_command(Interpreter& run, const CommandCall& call) {
  const std::vector<std::string>& words = call.words;
  if (words.size() < 2) {
    run.message(required_parameter);
    return;
  }
  if (words[1].find_first_of("\\:") != std::string::npos) {
    run.message("Invalid parameter");
    return;
  }
  const auto files = run.matching_files(words[0]);
  if (files.empty()) {
    run.message(duplicate_or_missing);
    return;
  }
  for (const HostName& file : files) {
    const std::string new_name = has_wildcards(words[1]) ? apply_wildcards(words[1], file.name) : upper_case(words[1]);
    const HostName to{file.folder, new_name, false};
    if (run.machine.folders.find_any_case(file.folder, new_name) ||
        run.machine.folders.rename(file.path(), to.path()) != 0) {
      run.message(duplicate_or_missing);
    }
  }
}

void make_folder_command(Interpreter& run, const CommandCall& call) {
  const std::vector<std::string>& words = call.words;
  if (words.empty()) {
    run.message(required_parameter);
    return;
  }
  const auto host = run.names.resolve(words[0]);
  if (!host || host->exists || host->name.empty() || has_wildcards(host->name) ||
      run.machine.folders.make_folder(host->path()) != 0) {
    run.message(cannot_make_folder);
  }
}

void remove_folder_command(Interpreter& run, const CommandCall& call) {
  const std::vector<std::string>& words = call.words;
  if (words.empty()) {
    run.message(required_parameter);
    return;
  }
  const auto host = run.names.resolve(words[0]);
  if (!host || !host->exists || host->name.empty() || !run.machine.folders.is_folder(host->path()) ||
      host->path() == run.names.current || run.machine.folders.remove_folder(host->path()) != 0) {
    run.message(cannot_remove_folder);
  }
}

void change_folder_command(Interpreter& run, const CommandCall& call) {
  const std::vector<std::string>& words = call.words;
  Output& out = call.out;
  if (words.empty() || (words[0].size() == 2 && words[0][1] == ':')) {
    out.line(run.names.shown_current());
    return;
  }
  const auto folder = run.names.folder(words[0]);
  if (!folder) {
    run.message(invalid_directory);
    return;
  }
  run.names.current = *folder;
}

void dir_command(Interpreter& run, const CommandCall& call) {
  const std::vector<std::string>& words = call.words;
  Output& out = call.out;
  bool bare = false;
  std::string pattern;
  for (const std::string& w : words) {
    if (w[0] == '/') {
      if (same_blind(w, "/B")) bare = true;
    } else if (pattern.empty()) {
      pattern = w;
    }
  }
  // A folder lists all it holds; a name without an extension means any.
  std::string folder = run.names.current;
  std::string match = "*.*";
  if (!pattern.empty()) {
    const auto host = run.names.resolve(pattern);
    if (!host) {
      run.message(file_not_found);
      return;
    }
    if (host->name.empty() || (host->exists && run.machine.folders.is_folder(host->path()))) {
      folder = host->path();
    } else {
      folder = host->folder;
      match = host->name.find('.') == std::string::npos ? host->name + ".*" : host->name;
    }
  }
  auto entries = run.machine.folders.list(folder);
  if (!entries) {
    run.message(file_not_found);
    return;
  }
  std::vector<con::FolderEntry> shown;
  for (const con::FolderEntry& e : *entries) {
    if (!e.name.empty() && e.name[0] != '.' && matches_wildcards(match, e.name)) shown.push_back(e);
  }
  std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  if (!bare) {
    out.line("");
    out.line(" Volume in drive C has no label");
    out.line(" Directory of " + run.names.shown(folder));
    out.line("");
  }
  if (shown.empty()) {
    run.message(file_not_found);
    return;
  }
  std::uintmax_t total = 0;
  int files = 0;
  for (const con::FolderEntry& e : shown) {
    const std::string name = upper_case(e.name);
    if (bare) {
      out.line(name);
      continue;
    }
    const size_t dot = name.rfind('.');
    const bool split = dot != std::string::npos && dot > 0 && dot <= 8 && name.size() - dot - 1 <= 3;
    std::string column =
        split ? padded(name.substr(0, dot), 8) + " " + padded(name.substr(dot + 1), 3) : padded(name, 12);
    const std::time_t when = static_cast<std::time_t>(e.modified_seconds);
    char stamp[32] = "";
    std::tm local{};
    if (localtime_r(&when, &local)) {
      const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
      std::snprintf(stamp, sizeof stamp, "%02d-%02d-%02d  %2d:%02d%c", local.tm_mon + 1, local.tm_mday,
                    local.tm_year % 100, hour, local.tm_min, local.tm_hour < 12 ? 'a' : 'p');
    }
    const std::string size = e.is_folder ? std::string("<DIR>       ") : padded(grouped(e.size), 12, true);
    out.line(column + " " + size + " " + stamp);
    if (!e.is_folder) {
      total += e.size;
      ++files;
    }
  }
  if (bare) return;
  out.line(padded(std::to_string(files), 9, true) + " file(s) " + padded(grouped(total), 14, true) + " bytes");
  if (const auto free = run.machine.folders.free_space(folder)) {
    out.line(padded(grouped(*free), 38, true) + " bytes free");
  }
}

}  // namespace

std::span<const BuiltIn> file_commands() {
  static const BuiltIn table[] = {
      {"TYPE", {}, every_dialect, type_command, "show a file"},
      {"DEL", {"ERASE"}, every_dialect, delete_command, "delete files"},
      {"COPY", {}, every_dialect, copy_command, "copy files, or join them (a+b)"},
      {"REN", {"RENAME"}, every_dialect, rename_command, "rename files"},
      {"MD", {"MKDIR"}, every_dialect, make_folder_command, "make a folder"},
      {"RD", {"RMDIR"}, every_dialect, remove_folder_command, "remove an empty folder"},
      {"CD", {"CHDIR"}, every_dialect, change_folder_command, "show or change the current folder"},
      {"DIR", {}, every_dialect, dir_command, "list a folder's files (/B: names only)"},
  };
  return table;
}

}  // namespace runbat
