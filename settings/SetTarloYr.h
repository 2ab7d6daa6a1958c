#pragma once
// `TfmSetTarloYr` without its controls: run the program as one of the earlier annual releases,
// back to the year of first use (never before 2008), or as the system year again.

#include <functional>
#include <string>
#include <vector>

#include "settings/SettingsRefresh.h"

namespace tarlo::core {
class TdmPupilData;
class YearView;
struct InstallationFlags;
struct SettingsGlobals;
struct YearGlobals;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::settings {

inline constexpr int kEarliestTarloYear = 2008;

// What the dialog reads: the years, the year of first use, the school and its year tables; and
// how the program runs as another year.
struct SetTarloYrParts {
    const core::YearGlobals &years;
    const core::SettingsGlobals &settings;
    const core::InstallationFlags &installation;
    core::TdmPupilData &pupilData;
    // Runs the program as `year`: every module closed, the year tables bound anew to it, and
    // `view` (may be null) shown the new year.
    std::function<void(int year, core::YearView *view)> runAsYear;
};

class SetTarloYr {
public:
    SetTarloYr(SetTarloYrParts parts, ui::UserInterface &ui, SettingsRefresh refresh);

    static std::string caption() { return "Select TARLO year"; }
    std::string intro1() const;  // lblIntro1
    std::string intro2() const;  // lblIntro2
    // "TARLO <year>" from the system year down; the first is selected at first.
    const std::vector<std::string> &years() const { return years_; }

    // OK with entry `index` of the list: true when the program now runs as that year and the
    // dialog closes; false, after telling the user why, when it stays open.
    bool bbOKClick(int index);

private:
    // True when the school has pupils on roll in the year's table; false after a message.
    bool pupilsOnRoll(int year);

    SetTarloYrParts parts_;
    ui::UserInterface &ui_;
    SettingsRefresh refresh_;
    int systemYear_ = 0;
    std::vector<std::string> years_;
};

}  // namespace tarlo::settings
