#pragma once
// Every action of the main window, its menus and its tool bar, as data: the Qt window builds its
// menus from these tables and the menu rules address the actions by name. How each action is
// guarded and what runs is the action registry's (core/actions).

#include <string>
#include <string_view>
#include <vector>

namespace tarlo::shell {

struct ActionDef {
    std::string_view name;
    std::string_view caption;
    int helpContext = 0;
    std::string_view hint = {};      // empty: the caption
    std::string_view shortcut = {};  // a QKeySequence text; empty: none
    bool visibleAtDesign = true;
};

// All actions, in menu order.
const std::vector<ActionDef> &mainActions();
const ActionDef *findAction(std::string_view name);

struct MenuEntry {
    enum class Kind { Action, Separator, Submenu };
    Kind kind = Kind::Action;
    std::string_view name;     // action name, or the submenu's object name
    std::string_view caption;  // submenus only ("&File"); actions take their own caption
    int helpContext = 0;       // of the menu item, where it differs from the action's
    std::vector<MenuEntry> entries;
};

// The main menu bar's top-level menus: 0 File, 1 Data, 2 Reports, 3 Options, 4 Admin, 5 System,
// 6 Tools, 7 Help.
const std::vector<MenuEntry> &mainMenus();
// The tool bar: action names, empty for a separator.
const std::vector<std::string_view> &toolBarActions();

}  // namespace tarlo::shell
