#include "cloud/selection.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "cloud/container.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"

namespace zuv {

namespace fs = std::filesystem;

std::vector<std::string> TakeSelection(std::vector<std::string> entries, Ui& ui) {
  if (entries.size() > kMaxSelected) {
    ui.message(localFromUtf8("ファイルが多すぎます。\n最大で 20 です。"));
    entries.resize(kMaxSelected);
  }
  return entries;
}

void DeleteContainers(const std::vector<std::string>& containers) {
  for (const std::string& container : containers) removeLocalFile(container);
}

void PackedFolderList::Drop(const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    std::error_code ec;
    if (!fs::is_directory(nativePath(item), ec)) {
      ui_.message(localFromUtf8("フォルダではありません。"));
      return;
    }
    auto container = PackFolder(item, ui_);
    if (!container) return;
    entries_.push_back(*container);
  }
}

void PackedFolderList::Remove(std::size_t index) {
  if (index >= entries_.size()) return;
  DeleteContainers({entries_[index]});
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

void PackedFolderList::Cancel() {
  DeleteContainers(entries_);
  entries_.clear();
}

std::vector<std::string> PackedFolderList::Accept() {
  const std::vector<std::string> all = std::exchange(entries_, {});
  std::vector<std::string> taken = TakeSelection(all, ui_);
  // Containers past the limit are not handed on: nothing would ever
  // delete them from the user's folders.
  DeleteContainers({all.begin() + static_cast<std::ptrdiff_t>(taken.size()), all.end()});
  return taken;
}

void ContainerDropList::Drop(const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    const std::string name = localName(nativePath(item).filename());
    if (name.find(kContainerExtension) == std::string::npos) {
      ui_.message(localFromUtf8(
          "ファイルの種類が異なります。\n\nフォルダごと暗号化された \n\n データを選んでください。"));
      return;
    }
    entries_.push_back(item);
  }
}

void ContainerDropList::Remove(std::size_t index) {
  if (index < entries_.size()) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::vector<std::string> ContainerDropList::Accept() { return TakeSelection(std::exchange(entries_, {}), ui_); }

}  // namespace zuv
