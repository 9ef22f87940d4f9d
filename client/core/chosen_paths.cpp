#include "core/chosen_paths.h"

#include "platform/local_encoding.h"

namespace zuv {

bool ChosenPaths::Add(std::string_view typed) {
  const std::string_view line = typed.substr(0, typed.find_first_of("\r\n"));
  if (line.empty()) return false;
  paths_.push_back(cutLocalText(line, maxPathBytes_));
  return true;
}

void ChosenPaths::Remove(std::size_t index) {
  if (index < paths_.size()) paths_.erase(paths_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::vector<std::string> ChosenPaths::TakeAttachments(Ui& ui) const {
  std::vector<std::string> taken = paths_;
  if (taken.size() > kAttachmentLimit) {
    ui.message(kTooManyAttachments);
    taken.resize(kAttachmentLimit);
  }
  return taken;
}

std::string CryptedMessageTo(const std::string& name, const std::string& address) {
  return name + " <" + address + ">";
}

}  // namespace zuv
