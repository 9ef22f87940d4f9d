#include "settings_menu.h"

#include "app/command_ids.h"
#include "app/main_window.h"
#include "settings_dialogs.h"

namespace zuv::ui {

void registerSettingsCommands(MainWindow& window, SettingsContext& context) {
  auto text = [&window, &context](int resource) {
    return [&window, &context, resource] {
      TextSettingsDialog dialog(textDialogForm(resource), context, &window);
      dialog.exec();
    };
  };
  auto radio = [&window, &context](RadioDialog which) {
    return [&window, &context, which] {
      RadioSettingsDialog dialog(radioDialogForm(which), context, &window);
      dialog.exec();
    };
  };
  window.setHandler(cmd::kSmtpHostSetup, text(135));
  window.setHandler(cmd::kSmtpHostRelease, [&context] { smtpHostRelease(context); });
  window.setHandler(cmd::kSmtpHostShow, [&context] { smtpHostShow(context); });
  window.setHandler(cmd::kPop3Server, text(229));
  window.setHandler(cmd::kFilePathSetup, text(192));
  window.setHandler(cmd::kEnCode, radio(RadioDialog::EnCode));
  window.setHandler(cmd::kProgress, radio(RadioDialog::Progress));
  window.setHandler(cmd::kXMailer, radio(RadioDialog::XMailer));
  window.setHandler(cmd::kGroupMode, text(293));
  window.setHandler(cmd::kShowDummy, radio(RadioDialog::ShowDummy));
  window.setHandler(cmd::kMailFilter, radio(RadioDialog::MailFilter));
}

}  // namespace zuv::ui
