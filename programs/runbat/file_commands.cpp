// Files and folders: reading and writing whole files, DOS patterns matched
// in a folder, and TYPE, DEL, COPY, REN, MD, RD, CD and DIR.
#include "runbat/file_commands.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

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

// The words that are no switches.
std::vector<std::string> names_in(const std::vector<std::string>& words) {
  std::vector<std::string> names;
  for (const std::string& w : words) {
    if (w[0] != '/') names.push_back(w);
  }
  return names;
}

std::string padded(std::string text, size_t width, bool right = false) {
  if (text.size() >= width) return text;
  return right ? std::string(width - text.size(), ' ') + text : text + std::string(width - text.size(), ' ');
}

}  // namespace

// ---- The pure parts -------------------------------------------------------------------------

std::optional<CopyNames> parse_copy(const std::vector<std::string>& words) {
  const std::vector<std::string> names = names_in(words);
  if (names.empty()) return std::nullopt;
  CopyNames copy;
  const std::string& first = names[0];
  for (size_t start = 0; start <= first.size();) {
    size_t end = first.find('+', start);
    if (end == std::string::npos) end = first.size();
    if (end > start) copy.sources.push_back(first.substr(start, end - start));
    start = end + 1;
  }
  if (names.size() > 1) copy.destination = names[1];
  return copy;
}

DirSwitches parse_dir(const std::vector<std::string>& words) {
  DirSwitches dir;
  for (const std::string& w : words) {
    if (w[0] == '/') {
      if (same_blind(w, "/B")) dir.bare = true;
    } else if (dir.pattern.empty()) {
      dir.pattern = w;
    }
  }
  return dir;
}

std::string dir_line(std::string_view name, bool is_folder, std::uintmax_t size, const std::tm* changed) {
  const size_t dot = name.rfind('.');
  const bool split = dot != std::string::npos && dot > 0 && dot <= 8 && name.size() - dot - 1 <= 3;
  const std::string column =
      split ? padded(std::string(name.substr(0, dot)), 8) + " " + padded(std::string(name.substr(dot + 1)), 3)
            : padded(std::string(name), 12);
  char stamp[32] = "";
  if (changed) {
    const int hour = changed->tm_hour % 12 == 0 ? 12 : changed->tm_hour % 12;
    std::snprintf(stamp, sizeof stamp, "%02d-%02d-%02d  %2d:%02d%c", changed->tm_mon + 1, changed->tm_mday,
                  changed->tm_year % 100, hour, changed->tm_min, changed->tm_hour < 12 ? 'a' : 'p');
  }
  const std::string shown_size = is_folder ? std::string("<DIR>       ") : padded(grouped(size), 12, true);
  return column + " " + shown_size + " " + stamp;
}

std::string dir_total_line(int files, std::uintmax_t bytes) {
  return padded(std::to_string(files), 9, true) + " file(s) " + padded(grouped(bytes), 14, true) + " bytes";
}

std::string dir_free_line(std::uintmax_t bytes) { return padded(grouped(bytes), 38, true) + " bytes free"; }

// ---- Whole files and patterns ------------------------------------------------------------------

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

bool Interpreter::append_file(const std::string& path, std::string_view bytes) {
  int error = 0;
  const auto file = machine.files.open_append(path, error);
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
  const std::vector<std::string>& words = call.command.words;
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
  const std::vector<std::string>& words = call.command.words;
  Input& in = call.in;
  const std::vector<std::string> names = names_in(words);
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

// Every file the sources name, in their order; a pattern's files in name order.
std::vector<HostName> copy_sources(Interpreter& run, const CopyNames& names) {
  std::vector<HostName> sources;
  for (const std::string& s : names.sources) {
    const auto found = run.matching_files(s);
    sources.insert(sources.end(), found.begin(), found.end());
  }
  return sources;
}

// Where one source goes: into a folder under its own name, or the target's
// name with its wildcards filled from the source's.
HostName copy_target(Interpreter& run, const HostName& target, bool into_folder, const HostName& source) {
  HostName to = target;
  if (into_folder) {
    to = HostName{target.path(), upper_case(source.name), false};
    if (auto found = run.machine.folders.find_any_case(to.folder, source.name)) to.name = *found;
  } else if (has_wildcards(target.name)) {
    to.name = apply_wildcards(target.name, source.name);
  }
  return to;
}

// Each source into its own file; the count copied.
int copy_each(Interpreter& run, const std::vector<HostName>& sources, const HostName& target, bool into_folder) {
  int copied = 0;
  for (const HostName& source : sources) {
    const HostName to = copy_target(run, target, into_folder, source);
    if (to.path() == source.path()) {
      run.message(copied_onto_itself);
      continue;
    }
    const auto bytes = run.read_file(source.path());
    if (!bytes) {
      run.message(file_not_found);
    } else if (!run.write_file(to.path(), *bytes)) {
      run.message(file_creation_error);
    } else {
      ++copied;
    }
  }
  return copied;
}

// Sources joined into one file, each up to its Ctrl-Z; the count copied.
// The target as the first source has the others appended to it, as A+B
// does; among the later ones it is left out, as DOS left it, so a wildcard
// that matches the target never copies a file into itself.
int copy_joined(Interpreter& run, const std::vector<HostName>& sources, const HostName& target) {
  std::string combined;
  for (const HostName& source : sources) {
    if (&source != &sources.front() && source.path() == target.path()) {
      run.message(destination_lost);
      continue;
    }
    const auto bytes = run.read_file(source.path());
    if (!bytes) {
      run.message(file_not_found);
      continue;
    }
    combined += std::string_view(*bytes).substr(0, bytes->find('\x1a'));
  }
  combined += '\x1a';  // joined in ASCII mode, which ends the file with its own Ctrl-Z
  if (run.write_file(target.path(), combined)) return 1;
  run.message(file_creation_error);
  return 0;
}

void copy_command(Interpreter& run, const CommandCall& call) {
  const auto names = parse_copy(call.command.words);
  if (!names) {
    run.message(required_parameter);
    return;
  }
  const std::vector<HostName> sources = copy_sources(run, *names);
  // A+B with no target appends B to A.
  const bool append_to_first = names->destination.empty() && names->sources.size() > 1 && !sources.empty();
  const auto target = append_to_first              ? std::optional<HostName>(sources.front())
                      : names->destination.empty() ? std::optional<HostName>(HostName{run.names.current, "", true})
                                                   : run.names.resolve(names->destination);
  if (sources.empty() || !target) {
    run.message(sources.empty() ? file_not_found : std::string_view("Invalid path"));
    call.out.line("        0 file(s) copied");
    return;
  }
  const bool into_folder = target->name.empty() || run.machine.folders.is_folder(target->path());
  const bool join = !into_folder && !has_wildcards(target->name) && (names->sources.size() > 1 || sources.size() > 1);
  const int copied = join ? copy_joined(run, sources, *target) : copy_each(run, sources, *target, into_folder);
  call.out.line("        " + std::to_string(copied) + " file(s) copied");
}

void rename_command(Interpreter& run, const CommandCall& call) {
  const std::vector<std::string>& words = call.command.words;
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
  const std::vector<std::string>& words = call.command.words;
  if (words.empty()) {
    run.message(required_parameter);
    return;
  }
  const auto host = run.names.resolve(words[0]);
  // DOS held a folder's path from the root in 64 characters, "\" first: no
  // folder is made deeper, so a loop of MD and CD ends instead of nesting on.
  constexpr size_t longest_path = 64;
  if (!host || host->exists || host->name.empty() || has_wildcards(host->name) ||
      run.names.shown(host->path()).size() - 2 > longest_path || run.machine.folders.make_folder(host->path()) != 0) {
    run.message(cannot_make_folder);
  }
}

void remove_folder_command(Interpreter& run, const CommandCall& call) {
  const std::vector<std::string>& words = call.command.words;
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
  std::vector<std::string> words = call.command.words;
  Output& out = call.out;
  // cmd.exe's CD /D (the drive too: there is only C:) and a quoted folder.
  if (run.dialect == Dialect::cmd) {
    if (!words.empty() && same_blind(words[0], "/D")) words.erase(words.begin());
    for (std::string& w : words) {
      if (w.size() >= 2 && w.front() == '"' && w.back() == '"') w = w.substr(1, w.size() - 2);
    }
  }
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

// The folder DIR lists and the names it matches there: a folder lists all
// it holds; a name without an extension means any. nullopt when there is none.
std::optional<std::pair<std::string, std::string>> dir_folder(Interpreter& run, const std::string& pattern) {
  if (pattern.empty()) return std::make_pair(run.names.current, std::string("*.*"));
  const auto host = run.names.resolve(pattern);
  if (!host) return std::nullopt;
  if (host->name.empty() || (host->exists && run.machine.folders.is_folder(host->path()))) {
    return std::make_pair(host->path(), std::string("*.*"));
  }
  return std::make_pair(host->folder, host->name.find('.') == std::string::npos ? host->name + ".*" : host->name);
}

// The entry's line, its time stamp in the machine's local time.
std::string dir_entry_line(con::HostLookups& host, const con::FolderEntry& e) {
  const std::optional<std::tm> local = host.local_time(e.modified_seconds);
  return dir_line(upper_case(e.name), e.is_folder, e.size, local ? &*local : nullptr);
}

void dir_command(Interpreter& run, const CommandCall& call) {
  Output& out = call.out;
  const DirSwitches dir = parse_dir(call.command.words);
  const auto place = dir_folder(run, dir.pattern);
  const auto entries = place ? run.machine.folders.list(place->first) : std::nullopt;
  if (!entries) {
    run.message(file_not_found);
    return;
  }
  std::vector<con::FolderEntry> shown;
  for (const con::FolderEntry& e : *entries) {
    if (!e.name.empty() && e.name[0] != '.' && matches_wildcards(place->second, e.name)) shown.push_back(e);
  }
  std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  if (!dir.bare) {
    out.line("");
    out.line(" Volume in drive C has no label");
    out.line(" Directory of " + run.names.shown(place->first));
    out.line("");
  }
  if (shown.empty()) {
    run.message(file_not_found);
    return;
  }
  std::uintmax_t total = 0;
  int files = 0;
  for (const con::FolderEntry& e : shown) {
    out.line(dir.bare ? upper_case(e.name) : dir_entry_line(run.machine.host, e));
    if (!e.is_folder) {
      total += e.size;
      ++files;
    }
  }
  if (dir.bare) return;
  out.line(dir_total_line(files, total));
  if (const auto free = run.machine.folders.free_space(place->first)) out.line(dir_free_line(*free));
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
