/*
 * Loads the two thresholds from the current settings row, or from the values in force when there
 * is no row, checks them on OK and writes them back. ChangePercentileThresholds opens the table
 * and moves to its first row before the dialog is made, because the constructor and bbOKClick both
 * work on whatever row is current.
 */
#include "analysis/ThresholdDlg.h"

#include "core/GlobalVariables.h"
#include "core/StartupGlobals.h"
#include "core/catalogue/TableFields.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableAccess.h"
#include "core/ui/UserInterface.h"

namespace tarlo::analysis {

namespace LocalSettings = fields::LocalSettings;

ThresholdDlg::ThresholdDlg(ThresholdParts parts, ui::UserInterface &ui) : parts_(parts), ui_(ui) {
    core::TableComponent &t = parts_.localSettings;
    if (t.isOpen() && !t.isEmpty()) {
        high = core::integerField(t, LocalSettings::HIGH_PCTL.name);
        low = core::integerField(t, LocalSettings::LOW_PCTL.name);
    } else {
        high = parts_.settings.HighPercentile;
        low = parts_.settings.LowPercentile;
    }
}

bool ThresholdDlg::bbOKClick() {
    focus_.clear();
    const char *refusal = nullptr;
    // Equal values are refused as well as reversed ones: high 5 with low 5 fails, high 5 with low
    // 4 passes. A refusal changes neither the table nor the settings.
    if (high < low)
        refusal = "Low percentile movement threshold cannot be above high percentile movement threshold";
    else if (high == low)
        refusal = "Low percentile movement threshold and high percentile movement threshold cannot be identical";
    if (refusal) {
        focus_ = "seHighPctl";
        ui_.inform(ui::MessageKind::Error, refusal, helpContext());
        return false;
    }
    if (parts_.user.CurrentUserRole == "Administrator") {
        core::TableComponent &t = parts_.localSettings;
        core::EditGuard guard(t);
        t.edit();
        core::CursorRecord row(t);
        row.set(LocalSettings::LOW_PCTL, low);
        row.set(LocalSettings::HIGH_PCTL, high);
        t.post();
    }
    // Reached only after the post, so if storing throws, the thresholds in force keep their old
    // values.
    parts_.settings.LowPercentile = low;
    parts_.settings.HighPercentile = high;
    return true;
}

bool ChangePercentileThresholds(ThresholdParts parts, ui::UserInterface &ui,
                                const std::function<bool(ThresholdDlg &)> &showModal) {
    core::OpenedTable settings(parts.localSettings);
    settings->first();
    ThresholdDlg dialog(parts, ui);
    return showModal(dialog);
}

}  // namespace tarlo::analysis
