#include "analysis/ThresholdDlg.h"

#include "core/AppContext.h"
#include "core/catalogue/TableFields.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableAccess.h"
#include "core/ui/UserInterface.h"

namespace tarlo::analysis {

namespace LocalSettings = fields::LocalSettings;

ThresholdDlg::ThresholdDlg(core::AppContext &ctx, ui::UserInterface &ui) : ctx_(ctx), ui_(ui) {
    core::TableComponent &t = ctx.dmSettings.taLocalSettings;
    if (t.isOpen() && !t.isEmpty()) {
        high = core::integerField(t, LocalSettings::HIGH_PCTL.name);
        low = core::integerField(t, LocalSettings::LOW_PCTL.name);
    } else {
        high = ctx.settings.HighPercentile;
        low = ctx.settings.LowPercentile;
    }
}

bool ThresholdDlg::bbOKClick() {
    focus_.clear();
    const char *refusal = nullptr;
    if (high < low)
        refusal = "Low percentile movement threshold cannot be above high percentile movement threshold";
    else if (high == low)
        refusal = "Low percentile movement threshold and high percentile movement threshold cannot be identical";
    if (refusal) {
        focus_ = "seHighPctl";
        ui_.inform(ui::MessageKind::Error, refusal, helpContext());
        return false;
    }
    if (ctx_.user.CurrentUserRole == "Administrator") {
        core::TableComponent &t = ctx_.dmSettings.taLocalSettings;
        core::EditGuard guard(t);
        t.edit();
        core::CursorRecord row(t);
        row.set(LocalSettings::LOW_PCTL, low);
        row.set(LocalSettings::HIGH_PCTL, high);
        t.post();
    }
    ctx_.settings.LowPercentile = low;
    ctx_.settings.HighPercentile = high;
    return true;
}

bool ChangePercentileThresholds(core::AppContext &ctx, ui::UserInterface &ui,
                                const std::function<bool(ThresholdDlg &)> &showModal) {
    core::OpenedTable settings(ctx.dmSettings.taLocalSettings);
    settings->first();
    ThresholdDlg dialog(ctx, ui);
    return showModal(dialog);
}

}  // namespace tarlo::analysis
