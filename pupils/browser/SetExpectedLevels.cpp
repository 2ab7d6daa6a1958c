#include "pupils/browser/SetExpectedLevels.h"

#include <memory>

#include "analysis/TfmExpectedLevelDialog.h"
#include "analysis/TfmExpectedLevelsReportDlg.h"
#include "core/AppContext.h"
#include "core/audit/AuditTrail.h"
#include "core/dbf/DbfError.h"
#include "core/maintenance/RestorePoint.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/pupildata/YearTables.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"
#include "core/table/ReportTable.h"
#include "reports/defs/TfmExpectedLevelLogReport.h"
#include "reports/qt/PreviewedReportForm.h"

namespace tarlo::pupils {

const char *const kExpectedLevelsConfirmation =
    "Target setting requires a target level that reflects an appropriate degree of challenge to be s"
    "et in each subject for each pupil.  Determining the appropriate degree of challenge requires a "
    "judgement to be made by teachers based on their knowledge of the circumstances of each individu"
    "al pupil.\r\rTARLO's feature for generating expected outcome levels for pupils aims to inform the"
    " target setting process by populating target fields with TARLO's expected outcome level for eac"
    "h subject; expected outcome levels reflect the the amount of progress that statistically would "
    "be expected for a pupil of the same age and level of prior attainment.  In addition, TARLO allo"
    "ws you to either:\r   - generate expected outcome levels taking account of the pupil's default c"
    "ategory of need\r   - generate expected outcome levels taking into account a specific category o"
    "f need\r   - generate expected outcome ignoring the pupil's category of need\rNote that where a p"
    "upil's level of prior attainment in a subject is too far to the extremes of the range of outcom"
    "es found for children of the same age, or age and category of need as appropriate, TARLO will b"
    "e unable to generate an expected outcome level for that subject.\r\rPlease note that these expect"
    "ed outcomes reflect no degree of challenge and also cannot take account of the circumstances of"
    " individual pupils.  Expected outcome levels can provide a valuable starting point to inform di"
    "scussions around target setting; expected outcome levels should be reviewed and adjusted as nec"
    "essary to set appropriately challenging targets for each subject.\r\rSetting of targets therefore"
    " requires three stages:\r   1. Generate expected outcome levels based on statistical analysis \r "
    "  2. Review expected outcome levels and adjust them to reflect a degree of challenge appropriat"
    "e to the pupil in each subject\r   3. Where your chosen target levels are the same as TARLO's ex"
    "pected outcome levels, verify that these are the targets you wish to set\r\rFor futher informatio"
    "n, please press F1.\r\rAre you sure you wish to proceed?"
;

namespace {

constexpr const char *kCannotOpen =
    "Cannot open tables exclusive mode - process aborted. Please ensure no other users are running TARLO";

// The tables the generation reads and writes: Pupils.dbf, the current year, SiteSettings.dbf and
// ToPrint.dbf held exclusively; last year, the current year's History and the fitted percentiles.
void openTables(core::AppContext &ctx) {
    for (core::TableComponent *t : {&ctx.dmPupilData.taPupils, &ctx.dmPupilData.taMinus0,
                                    &ctx.dmSettings.taSiteSettings, &ctx.dmTemporary.taToPrint}) {
        t->close();
        t->setExclusive(true);
    }
    core::OpenYearTablesUpTo(ctx, 1);
    core::TableComponent &m = ctx.dmPupilData.taMinus0;
    m.open();
    m.setOrder("SCHNAMEPUP");
    m.first();
    ctx.dmPupilData.taPupils.open();
    ctx.dmTemporary.taToPrint.open();
    core::openHistory(ctx.dmAudit.taHistoryMinus(0), "PUPSUBDATM");
    ctx.dmSettings.taSiteSettings.open();
    core::TableComponent &fitted = ctx.dmComparative.taPercentilesFitted;
    if (!fitted.isOpen()) fitted.open();
    fitted.setOrder("NEEDSUBJYR");
}

}  // namespace

void GenerateLogReport(core::AppContext &ctx, ui::UserInterface &ui, QWidget *parent,
                       const analysis::ExpectedLevelResult &result, const std::string &mode) {
    reports::ExpectedLevelLogRequest q;
    q.fullSystemTitle = ctx.years.fullSystemTitle();
    q.footer = reports::footerContextFrom(ctx.user, ctx.installation, ctx.years);
    auto definition = std::make_shared<reports::TfmExpectedLevelLogReport>(
        std::make_shared<table::ReportTable>(analysis::expectedLevelLogTable(result)), q);
    // No pupil: nothing to show or print.
    if (!definition->hasLines()) return;
    std::unique_ptr<reports::ReportForm> form =
        reports::previewedReportForm(ui, ctx.folders.SavedReportsFolder, parent, std::move(definition));
    if (mode == "Print")
        form->print();
    else
        form->preview();
}

void runSetExpectedLevels(core::AppContext &ctx, ui::UserInterface &ui, const std::function<QWidget *()> &parent,
                          const ShowBrowser &showBrowser) {
    if (ui.ask(ui::MessageKind::Confirmation, kExpectedLevelsConfirmation, ui::Button::Yes | ui::Button::No,
               ui::Button::None, analysis::kExpectedLevelsHelpContext) != ui::Button::Yes)
        return;
    const core::BulkWriteSteps steps = core::standardBulkWriteSteps(ctx, ui, {});
    // Put back, the browser goes on over the tables as they are then.
    auto restorePoint = std::make_shared<core::RestorePoint>(
        steps, [&ctx] { core::CloseAllDataModules(ctx); },
        [&ctx] {
            try {
                openTables(ctx);
            } catch (const dbf::DbfError &) {
            }
        });
    if (!restorePoint->take("BCK_EXPECTEDLEVELS")) return;
    try {
        openTables(ctx);
    } catch (const dbf::DbfError &) {
        core::CloseAllDataModules(ctx);
        ui.inform(ui::MessageKind::Error, kCannotOpen, analysis::kExpectedLevelsHelpContext);
        return;
    }
    auto window = [parent] { return parent ? parent() : nullptr; };
    BrowseServices services;
    services.setExpectedLevels = [&ctx, &ui, window, restorePoint] {
        analysis::ExpectedLevelDialog options(ui, ctx.years, ctx.targets);
        if (!analysis::showExpectedLevelDialog(options, window())) return false;
        analysis::ExpectedLevelServices run;
        run.restorePoint = restorePoint.get();
        const analysis::ExpectedLevelResult result =
            analysis::GenerateExpectedLevels(ctx, ui, options.options(), run);
        if (result.refused || result.failed) return true;
        analysis::ExpectedLevelsReportDlg summary(ui, result, [&ctx, &ui, window, &result](const std::string &mode) {
            GenerateLogReport(ctx, ui, window(), result, mode);
        });
        // "Generate more expected levels" keeps the browser open.
        return !analysis::showExpectedLevelsReportDlg(summary, window());
    };
    showBrowser(BrowseMode::SetExpectedLevels, std::move(services));
}

}  // namespace tarlo::pupils
