#pragma once
// What the year and options dialogs refresh after a change besides the context: the main
// window's view of the year and its menus.

#include <functional>

namespace tarlo::core {
class YearView;
}

namespace tarlo::settings {

struct SettingsRefresh {
    core::YearView *yearView = nullptr;        // null where there is no main window
    std::function<void()> configureMainMenus;  // `ConfigureMainMenus`; empty where there is none
};

}  // namespace tarlo::settings
