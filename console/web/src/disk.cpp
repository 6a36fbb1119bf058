// Drive C: in memory, seen from a program's current folder; every change is
// told to the page, which keeps the disk in the browser's storage.
#include "bridge.h"
#include "parts.h"

namespace con::web {

namespace {

// A file being written, told to the page once it has replaced the old one.
class NoticedOutput final : public OutputFile {
 public:
  explicit NoticedOutput(std::unique_ptr<OutputFile> file) : file_(std::move(file)) {}
  size_t write(std::string_view bytes) override { return file_->write(bytes); }
  int commit() override {
    const int error = file_->commit();
    web_disk_changed();
    return error;
  }

 private:
  std::unique_ptr<OutputFile> file_;
};

// A change's error number passed on, the page told of it when it was made.
int noticed(int error) {
  if (error == 0) web_disk_changed();
  return error;
}

}  // namespace

std::string FolderView::on_disk(const std::string& path) const {
  if (path.empty() && !root_.empty()) return root_.substr(0, root_.size() - 1);
  return root_ + path;
}

std::unique_ptr<InputFile> FolderView::open_input(const std::string& name, int& error) {
  return disk_.open_input(on_disk(name), error);
}

std::unique_ptr<OutputFile> FolderView::open_output(const std::string& name, int& error) {
  auto file = disk_.open_output(on_disk(name), error);
  if (!file) return nullptr;
  return std::make_unique<NoticedOutput>(std::move(file));
}

std::unique_ptr<OutputFile> FolderView::open_append(const std::string& name, int& error) {
  auto file = disk_.open_append(on_disk(name), error);
  if (!file) return nullptr;
  return std::make_unique<NoticedOutput>(std::move(file));
}

void FolderView::empty_existing(const std::string& name) {
  disk_.empty_existing(on_disk(name));
  web_disk_changed();
}

std::optional<std::vector<FolderEntry>> FolderView::list(const std::string& folder) {
  return disk_.list(on_disk(folder));
}

std::optional<std::string> FolderView::find_any_case(const std::string& folder, const std::string& name) {
  return disk_.find_any_case(on_disk(folder), name);
}

bool FolderView::is_folder(const std::string& path) { return disk_.is_folder(on_disk(path)); }
int FolderView::remove_file(const std::string& path) { return noticed(disk_.remove_file(on_disk(path))); }
int FolderView::rename(const std::string& from, const std::string& to) {
  return noticed(disk_.rename(on_disk(from), on_disk(to)));
}
int FolderView::make_folder(const std::string& path) { return noticed(disk_.make_folder(on_disk(path))); }
int FolderView::remove_folder(const std::string& path) { return noticed(disk_.remove_folder(on_disk(path))); }
std::optional<std::uintmax_t> FolderView::free_space(const std::string& folder) {
  return disk_.free_space(on_disk(folder));
}

}  // namespace con::web
