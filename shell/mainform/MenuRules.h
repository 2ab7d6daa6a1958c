#pragma once
// `ConfigureMainMenus`: which actions and menus the user sees, by installation, role, year and
// the state of the pupil data. The rules are a pure function of MenuInputs, so tests drive them
// as a table; MainFormLogic gathers the inputs from the tables and the context.

#include <map>
#include <string>
#include <string_view>

#include "core/base/Year.h"

namespace tarlo::shell {

struct MenuInputs {
    bool MainInstallation = false, GuestInstallation = false, LaModule = false, VornModule = false, VornUser = false;
    bool OneUserLa = false, MisSims = false, MisCtf = false, MisNone = false, AutoUpdate = false;
    bool CurrentTargetsOn = false, YearAheadTargetsOn = false, AutoTargets1On = false, AutoTargets2On = false;
    bool RunningAsEarlierYear = false;
    core::Year SystemYear, EffectiveYear, YearOfFirstUse;
    std::string CurrentUserRole;  // as shown
    bool IsSystemManager = false, IsVornAdministrator = false;
    int PupilDataState = 0;
    bool laExportSubmittable = false;    // the export log's current "LA" row (file exists, after KsAraDate)
    bool anonExportSubmittable = false;  // likewise "ANON"
};

struct ActionState {
    bool visible = true;
    bool enabled = true;
    std::string caption;  // empty: the declared one
    int helpContext = 0;  // 0: the declared one
};

struct MenuConfiguration {
    std::map<std::string, ActionState, std::less<>> actions;  // only those the rules set
    // Menus and panels by object name: "File1" ... "Help1", "AdvancedTasks1", "Setup1",
    // "paToolBarContainerMain".
    std::map<std::string, bool, std::less<>> menus;

    // An action the rules do not name keeps its design-time state.
    ActionState action(std::string_view name) const;
    bool menuVisible(std::string_view name) const;
};

// 0 the current year has rows; 1 only the previous year; 2 no pupil; 3 pupils but neither year.
int pupilDataState(bool pupilsEmpty, bool currentYearHasRows, bool previousYearHasRows);

MenuConfiguration configureMenus(const MenuInputs &in);

}  // namespace tarlo::shell
