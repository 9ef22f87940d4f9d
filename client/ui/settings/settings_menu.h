// The eleven commands of the "設定" menu, registered with the main window.
#pragma once

#include "core/settings_commands.h"

namespace zuv::ui {

class MainWindow;

void registerSettingsCommands(MainWindow& window, SettingsContext& context);

}  // namespace zuv::ui
