// The mail view's address box and what "showing" an address means, without
// any window: the box keeps every address entered with Enter, in order and
// duplicates included; showing a body file name opens it as a file when it
// is one that can be read, and as a web address otherwise.
#pragma once

#include <string>
#include <vector>

namespace zuv {

class AddressBoxHistory {
 public:
  // Enter in the box: `text` is shown and then appended, even when listed.
  const std::string& enter(const std::string& text);
  const std::vector<std::string>& entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
};

// Where the view goes for a body file name (local encoding).
struct ShowTarget {
  bool file = false;     // a readable file: `location` is its full path (native, UTF-8)
  std::string location;  // else the name unchanged, as a web address
};
ShowTarget ResolveShowTarget(const std::string& bodyFileName);

}  // namespace zuv
