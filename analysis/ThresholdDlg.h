#pragma once
// `TfmThresholdDlg` without its controls: the two percentile movement thresholds. A change in a
// pupil's percentile rank at or above the high threshold is above expected progress, one below
// the low threshold below it. Everyone may change the thresholds in force for the rest of the
// run; only an Administrator's change is stored in LocalSettings.dbf for the next start.

#include <functional>
#include <string>

namespace tarlo::core {
class TableComponent;
struct CurrentUser;
struct SettingsGlobals;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::analysis {

// What the thresholds are read from and stored in: LocalSettings.dbf, the thresholds in force,
// and the user whose role decides whether a change is stored.
struct ThresholdParts {
    core::TableComponent &localSettings;
    core::SettingsGlobals &settings;
    const core::CurrentUser &user;
};

class ThresholdDlg {
public:
    // Reads the stored values from the current row of LocalSettings.dbf, which the caller opened.
    ThresholdDlg(ThresholdParts parts, ui::UserInterface &ui);

    static std::string caption() { return "Percentile movement thresholds..."; }
    static int helpContext() { return 5390; }
    // Where the dialog's questions go ("Save changes before closing?").
    ui::UserInterface &userInterface() const { return ui_; }
    static constexpr int kMinimum = -50;
    static constexpr int kMaximum = 50;

    // The spin edits' values.
    int high = 0;
    int low = 0;

    // OK: true when the thresholds are now in force (and, for an Administrator, stored) and the
    // dialog closes; false, after saying why, when it stays open with `focus()` named.
    bool bbOKClick();
    // Cancel writes nothing and leaves the thresholds in force as they were.
    void bbCancelClick() {}

    const std::string &focus() const { return focus_; }

private:
    ThresholdParts parts_;
    ui::UserInterface &ui_;
    std::string focus_;
};

// The sequence both analysis windows run for their "Change" button: LocalSettings.dbf open for
// the length of the dialog, shown by `showModal` (true for OK). True when the thresholds in force
// may have changed, so that the caller shows them and rebuilds its analysis.
bool ChangePercentileThresholds(ThresholdParts parts, ui::UserInterface &ui,
                                const std::function<bool(ThresholdDlg &)> &showModal);

}  // namespace tarlo::analysis
