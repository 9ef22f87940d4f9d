// The list of paths a dialog collects before OK: the attachment dialog and
// the send dialog (attachments), and the two cloud dialogs that take typed
// or searched file names. It keeps the rules of their path edit and list,
// so the dialogs only show it.
//
// Texts are local-encoding (CP932) bytes. Never calls a window toolkit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace zuv {

// The attachment dialogs: 20 paths of up to 255 bytes.
inline constexpr std::size_t kAttachmentLimit = 20;
inline constexpr std::size_t kAttachmentPathBytes = 255;
inline constexpr const char* kTooManyAttachments = "Too many attached files.\n Maximum number is 20";

class ChosenPaths {
 public:
  // `maxPathBytes`: how much of a typed line "追加" keeps.
  explicit ChosenPaths(std::size_t maxPathBytes, std::vector<std::string> paths = {})
      : maxPathBytes_(maxPathBytes), paths_(std::move(paths)) {}

  // "追加" (and a path the file search chose): the first line of `typed`,
  // cut to the limit without splitting a double-byte character. False (and
  // nothing added) when that line is empty.
  bool Add(std::string_view typed);
  // "削除": entry `index`; an index outside the list changes nothing.
  void Remove(std::size_t index);

  const std::vector<std::string>& paths() const { return paths_; }

  // OK of an attachment dialog: more than 20 entries show
  // kTooManyAttachments once and only the first 20 are kept.
  std::vector<std::string> TakeAttachments(Ui& ui) const;

 private:
  std::size_t maxPathBytes_;
  std::vector<std::string> paths_;
};

// The To text of a crypted-message window: the address-book row's name,
// " <", its address and ">" (" <>" when no row is current).
std::string CryptedMessageTo(const std::string& name, const std::string& address);

}  // namespace zuv
