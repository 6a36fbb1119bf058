#include "console/testing/memory_disk.h"

#include <algorithm>
#include <cstring>

#include "console/ascii.h"
#include "console/fatal.h"

namespace con::testing {

// ---- Paths --------------------------------------------------------------------------

std::string normal_path(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const size_t slash = std::min(path.find('/'), path.size());
    const std::string_view part = path.substr(0, slash);
    path.remove_prefix(std::min(slash + 1, path.size()));
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string result;
  for (const std::string_view part : parts) {
    if (!result.empty()) result += '/';
    result += part;
  }
  return result;
}

namespace {

std::string parent_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string joined(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// True when `path` lies inside `folder` (at any depth).
bool is_inside(const std::string& path, const std::string& folder) {
  return folder.empty()
             ? !path.empty()
             : path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

class MemoryInput final : public InputFile {
 public:
  explicit MemoryInput(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t read(char* buffer, size_t size) override {
    const size_t n = std::min(size, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

}  // namespace

// ---- Looking up ------------------------------------------------------------------------

const MemoryDisk::Entry* MemoryDisk::find(const std::string& path) const {
  const auto it = entries_.find(path);
  return it == entries_.end() ? nullptr : &it->second;
}

int MemoryDisk::way_to(const std::string& path, int missing_way) const {
  const std::string parent = parent_of(path);
  for (size_t end = 0; end != std::string::npos;) {
    end = parent.find('/', end + 1);
    const Entry* part = find(parent.substr(0, end));
    if (!part) return missing_way;
    if (!part->is_folder) return error::path_not_found;
  }
  return 0;
}

int MemoryDisk::may_change_folder_of(const std::string& path) const {
  const Entry* folder = find(parent_of(path));
  return folder && folder->read_only ? error::path_file_access : 0;
}

void MemoryDisk::make_read_only(const std::string& path) {
  const auto it = entries_.find(normal_path(path));
  if (it != entries_.end()) it->second.read_only = true;
}

size_t MemoryDisk::take_room(size_t wanted) {
  const size_t taken = static_cast<size_t>(std::min<std::uintmax_t>(wanted, room_));
  room_ -= taken;
  return taken;
}

void MemoryDisk::commit_file(const std::string& path, std::string bytes) {
  Entry& entry = entries_[path];
  entry.bytes = std::move(bytes);
  entry.modified_seconds = clock_seconds;
}

// ---- File calls ----------------------------------------------------------------------------

// The bytes wait in the output and replace the file whole on commit.
class MemoryDisk::Output final : public OutputFile {
 public:
  Output(MemoryDisk& disk, std::string path) : disk_(disk), path_(std::move(path)) {}
  size_t write(std::string_view bytes) override {
    const size_t taken = disk_.take_room(bytes.size());
    bytes_.append(bytes.substr(0, taken));
    return taken;
  }
  int commit() override {
    // The folder may have changed since the open.
    if (const int refused = disk_.way_to(path_, error::path_not_found)) return refused;
    const Entry* old = disk_.find(path_);
    if (old && (old->is_folder || old->read_only)) return error::path_file_access;
    disk_.commit_file(path_, std::move(bytes_));
    return 0;
  }

 private:
  MemoryDisk& disk_;
  std::string path_;
  std::string bytes_;
};

std::unique_ptr<InputFile> MemoryDisk::open_input(const std::string& name, int& error) {
  const std::string path = normal_path(name);
  error = way_to(path, error::path_not_found);
  if (error != 0) return nullptr;
  const Entry* entry = find(path);
  error = !entry ? error::file_not_found : entry->is_folder ? error::path_file_access : 0;
  if (error != 0) return nullptr;
  return std::make_unique<MemoryInput>(entry->bytes);
}

std::unique_ptr<OutputFile> MemoryDisk::open_output(const std::string& name, int& error) {
  const std::string path = normal_path(name);
  error = way_to(path, error::path_not_found);
  if (error != 0) return nullptr;
  if (const Entry* old = find(path)) {
    if (old->is_folder || old->read_only) error = error::path_file_access;
  } else {
    error = may_change_folder_of(path);
  }
  if (error != 0) return nullptr;
  return std::make_unique<Output>(*this, path);
}

// The bytes go to the end of the file as they come.
class MemoryDisk::Appending final : public OutputFile {
 public:
  Appending(MemoryDisk& disk, std::string path) : disk_(disk), path_(std::move(path)) {}
  size_t write(std::string_view bytes) override {
    const size_t taken = disk_.take_room(bytes.size());
    disk_.commit_file(path_, disk_.find(path_)->bytes + std::string(bytes.substr(0, taken)));
    return taken;
  }
  int commit() override { return 0; }

 private:
  MemoryDisk& disk_;
  std::string path_;
};

std::unique_ptr<OutputFile> MemoryDisk::open_append(const std::string& name, int& error) {
  const std::string path = normal_path(name);
  const auto it = entries_.find(path);
  if (it == entries_.end()) return open_output(name, error);
  if (it->second.is_folder || it->second.read_only) {
    error = error::path_file_access;
    return nullptr;
  }
  error = 0;
  std::string& bytes = it->second.bytes;
  if (!bytes.empty() && bytes.back() == '\x1a') bytes.pop_back();
  return std::make_unique<Appending>(*this, path);
}

void MemoryDisk::empty_existing(const std::string& name) {
  const auto it = entries_.find(normal_path(name));
  if (it != entries_.end() && !it->second.is_folder && !it->second.read_only) it->second.bytes.clear();
}

// ---- Folder calls --------------------------------------------------------------------------

std::optional<std::vector<FolderEntry>> MemoryDisk::list(const std::string& folder) {
  const std::string path = normal_path(folder);
  if (!is_folder(path)) return std::nullopt;
  std::vector<FolderEntry> result;
  for (const auto& [entry_path, entry] : entries_) {
    if (!is_inside(entry_path, path) || parent_of(entry_path) != path) continue;
    result.push_back(FolderEntry{name_of(entry_path), entry.is_folder, entry.is_folder ? 0 : entry.bytes.size(),
                                 entry.modified_seconds});
  }
  return result;
}

std::optional<std::string> MemoryDisk::find_any_case(const std::string& folder, const std::string& name) {
  const std::string path = normal_path(folder);
  const std::string upper = ascii_upper(name);
  if (find(joined(path, upper))) return upper;
  if (find(joined(path, name))) return name;
  const std::optional<std::vector<FolderEntry>> entries = list(path);
  if (!entries) return std::nullopt;
  for (const FolderEntry& entry : *entries) {
    if (ascii_upper(entry.name) == upper) return entry.name;
  }
  return std::nullopt;
}

bool MemoryDisk::is_folder(const std::string& path) {
  const Entry* entry = find(normal_path(path));
  return entry && entry->is_folder;
}

int MemoryDisk::remove_file(const std::string& path_given) {
  const std::string path = normal_path(path_given);
  if (const int refused = way_to(path, error::file_not_found)) return refused;
  const Entry* entry = find(path);
  if (!entry) return error::file_not_found;
  // A read-only file is kept, as DOS keeps one (and the real calls one
  // read-only by its mode bits).
  if (entry->is_folder || entry->read_only) return error::path_file_access;
  if (const int refused = may_change_folder_of(path)) return refused;
  entries_.erase(path);
  return 0;
}

int MemoryDisk::rename(const std::string& from_given, const std::string& to_given) {
  const std::string from = normal_path(from_given);
  const std::string to = normal_path(to_given);
  if (find(to)) return error::path_file_access;  // DOS refuses to replace a name
  if (const int refused = way_to(from, error::file_not_found)) return refused;
  if (!find(from)) return error::file_not_found;
  if (const int refused = way_to(to, error::file_not_found)) return refused;
  if (from.empty() || is_inside(to, from)) return error::path_file_access;  // into itself
  if (const int refused = may_change_folder_of(from)) return refused;
  if (const int refused = may_change_folder_of(to)) return refused;
  // A folder takes everything inside it along.
  std::map<std::string, Entry> moved;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->first == from || is_inside(it->first, from)) {
      moved.emplace(to + it->first.substr(from.size()), std::move(it->second));
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  entries_.merge(moved);
  return 0;
}

int MemoryDisk::make_folder(const std::string& path_given) {
  const std::string path = normal_path(path_given);
  if (const int refused = way_to(path, error::file_not_found)) return refused;
  if (find(path)) return error::path_file_access;
  if (const int refused = may_change_folder_of(path)) return refused;
  entries_[path] = Entry{true, false, {}, clock_seconds};
  return 0;
}

int MemoryDisk::remove_folder(const std::string& path_given) {
  const std::string path = normal_path(path_given);
  if (path.empty()) return error::path_file_access;  // the drive's own folder
  if (const int refused = way_to(path, error::file_not_found)) return refused;
  const Entry* entry = find(path);
  if (!entry) return error::file_not_found;
  if (!entry->is_folder) return error::path_not_found;
  const auto inside = entries_.lower_bound(path + "/");
  if (inside != entries_.end() && is_inside(inside->first, path)) return error::path_file_access;  // not empty
  if (const int refused = may_change_folder_of(path)) return refused;
  entries_.erase(path);
  return 0;
}

std::optional<std::uintmax_t> MemoryDisk::free_space(const std::string& folder) {
  if (!find(normal_path(folder))) return std::nullopt;
  return room_;
}

}  // namespace con::testing
