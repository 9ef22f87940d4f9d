#include "app/first_start.h"

#include <filesystem>

#include "core/start_directory.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"

namespace zuv::ui {

namespace fs = std::filesystem;

bool offerStartDirectory(Ui& ui) {
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  if (ec || IsStartDirectory(here)) return false;
  const std::string question =
      localFromUtf8("このフォルダにはまだ ZUVMJ の開始フォルダがありません:\n") + localName(here) +
      localFromUtf8("\n\nはい: ここに開始フォルダを作ります。\nいいえ: 別のフォルダを選びます。\n"
                    "キャンセル: このまま開きます。");
  fs::path root = here;
  switch (ui.message(question, "ZUVMJ", Buttons::YesNoCancel)) {
    case Answer::Yes:
      break;
    case Answer::No: {
      const auto chosen = ui.chooseFolder(localFromUtf8("開始フォルダ"));
      if (!chosen) return false;
      root = nativePath(*chosen);
      // A start directory chosen as it is keeps its settings and account.
      if (IsStartDirectory(root)) {
        fs::current_path(root, ec);
        return false;
      }
      break;
    }
    default:
      return false;
  }
  if (const std::string failure = MakeStartDirectory(root); !failure.empty()) {
    ui.message(failure);
    return false;
  }
  fs::current_path(root, ec);
  if (ec) {
    ui.message(localName(root) + "\n" + ec.message());
    return false;
  }
  return true;
}

}  // namespace zuv::ui
