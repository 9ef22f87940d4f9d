// What the four cloud dialogs hand to their commands, and the parts of the
// dialogs that do more than show things: the 20-entry limit on OK, the
// folder-encryption list that packs every dropped folder at once (and
// deletes the containers again when they are removed or the dialog is
// cancelled), and the folder-decryption list that takes only containers.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/start_directory.h"
#include "platform/ui.h"

namespace zuv {

inline constexpr std::size_t kMaxSelected = 20;

// Handed over on OK; all texts in the local encoding. An empty output
// folder means the command's default folder in the start directory.
struct CloudSelection {
  std::vector<std::string> paths;
  std::string outputFolder;
  std::string address;
};

// The list as OK hands it over: more than 20 entries show
// "ファイルが多すぎます。\n最大で 20 です。" and only the first 20 are kept.
std::vector<std::string> TakeSelection(std::vector<std::string> entries, Ui& ui);

// The list of the folder-encryption dialog. The containers it lists exist
// on disk until the command has encrypted them or the dialog gives them up.
class PackedFolderList {
 public:
  explicit PackedFolderList(Ui& ui) : ui_(ui) {}

  // Packs each dropped folder, in order, and lists its container. A dropped
  // file shows "フォルダではありません。" and ends the drop, as does a
  // folder that cannot be packed (the packer said why).
  void Drop(const std::vector<std::string>& items);
  // Removes entry `index` and deletes its container.
  void Remove(std::size_t index);
  // Cancel or close: every listed container is deleted.
  void Cancel();
  // OK: the first 20 entries (see TakeSelection); the list is emptied, the
  // containers now belong to the command.
  std::vector<std::string> Accept();

  const std::vector<std::string>& entries() const { return entries_; }

 private:
  Ui& ui_;
  std::vector<std::string> entries_;
};

// The list of the folder-decryption dialog: only names containing ".zuv"
// are taken; removing or cancelling deletes nothing.
class ContainerDropList {
 public:
  explicit ContainerDropList(Ui& ui) : ui_(ui) {}

  // Lists each dropped item in order; one whose name lacks ".zuv" shows
  // "ファイルの種類が異なります。..." and ends the drop.
  void Drop(const std::vector<std::string>& items);
  void Remove(std::size_t index);
  std::vector<std::string> Accept();

  const std::vector<std::string>& entries() const { return entries_; }

 private:
  Ui& ui_;
  std::vector<std::string> entries_;
};

// Deletes the listed files (local paths); missing ones are skipped.
void DeleteContainers(const std::vector<std::string>& containers);

}  // namespace zuv
