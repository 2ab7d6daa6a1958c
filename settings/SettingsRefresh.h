#pragma once
// What the year and options dialogs refresh after a change besides the context: the main
// window's view of the year and its menus.

#include <functional>
#include <string>

namespace tarlo::core {
class YearView;
}

namespace tarlo::settings {

struct SettingsRefresh {
    core::YearView *yearView = nullptr;        // null where there is no main window
    std::function<void()> configureMainMenus;  // `ConfigureMainMenus`; empty where there is none
    // The aspect dialog of an external source ("PIVATS", "B Squared", "BAREonline") over
    // ExternalData.dbf, which the options dialog holds open; true when it saved. Empty where the
    // assessment imports are not part of the program.
    std::function<bool(const std::string &source)> selectAspects;
};

}  // namespace tarlo::settings
