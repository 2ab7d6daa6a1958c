/*
 * Carries the generation of expected levels from the first question to the log report. After a Yes
 * it takes a restore point, opens the tables, four of them exclusively, and hands the browser a
 * callback. The generation runs only inside that callback, each time the browser calls it and the
 * options are accepted. The restore point comes before the opening, because the modules are closed
 * around it, and it is shared with the callback so that it lasts as long as a generation may need
 * it.
 */
#include "pupils/browser/SetExpectedLevels.h"

#include <memory>

#include "analysis/ExpectedLevelActions.h"
#include "analysis/ExpectedLevelDialog.h"
#include "core/GlobalVariables.h"
#include "core/audit/AuditTrail.h"
#include "core/dbf/DbfError.h"
#include "core/maintenance/RestorePoint.h"
#include "core/modules/TdmAudit.h"
#include "core/modules/TdmComparative.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmSettings.h"
#include "core/modules/TdmTemporary.h"
#include "core/pupildata/YearTables.h"
#include "core/table/ReportTable.h"
#include "core/ui/UserInterface.h"
#include "reports/common/ReportFooter.h"
#include "reports/qt/ExpectedLevelLogActions.h"

namespace tarlo::pupils {

// Adjacent literals join with nothing between them, so words run over the breaks ("be s" and "et"
// give "be set"). An edit must keep the spaces at the ends of the pieces; \r starts a new line of
// the message.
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
void openTables(const SetExpectedLevelsParts &parts) {
    const analysis::ExpectedLevelParts &l = parts.levels;
    for (core::TableComponent *t :
         {&l.pupilData.taPupils, &l.pupilData.taMinus0, &l.settingsTables.taSiteSettings, &parts.temporary.taToPrint}) {
        // Exclusive use is settled when a table is opened, so each is closed before the flag is
        // set. The four are opened one by one further down.
        t->close();
        t->setExclusive(true);
    }
    core::OpenYearTablesUpTo(core::YearTableSet(l.pupilData, l.years, l.audit), 1);
    core::TableComponent &m = l.pupilData.taMinus0;
    // The year's table is put in its order and on its first record before the others are opened,
    // so the browser starts at the top of the list.
    m.open();
    m.setOrder("SCHNAMEPUP");
    m.first();
    l.pupilData.taPupils.open();
    parts.temporary.taToPrint.open();
    core::openHistory(l.dmAudit.taHistoryMinus(0), "PUPSUBDATM");
    l.settingsTables.taSiteSettings.open();
    core::TableComponent &fitted = l.comparative.taPercentilesFitted;
    // This table is not among those closed above and may be open already; the order is set in
    // either case.
    if (!fitted.isOpen()) fitted.open();
    fitted.setOrder("NEEDSUBJYR");
}

}  // namespace

// Only the exact word "Print" asks for printing; any other mode, such as "Preview", passes false.
void GenerateLogReport(const SetExpectedLevelsParts &parts, ui::UserInterface &ui, QWidget *parent,
                       const analysis::ExpectedLevelResult &result, const std::string &mode) {
    const analysis::ExpectedLevelParts &l = parts.levels;
    reports::runExpectedLevelLogReport(ui, parts.folders.SavedReportsFolder, parent,
                                       analysis::expectedLevelLogTable(result), l.years.fullSystemTitle(),
                                       reports::footerContextFrom(l.user, l.installation, l.years), mode == "Print");
}

// Returns without showing the browser when the user does not answer Yes, when no restore point
// could be taken or when a table cannot be opened. The callback refers to parts and ui, so both
// must last as long as the browser may call it.
void runSetExpectedLevels(const SetExpectedLevelsParts &parts, const core::BulkWriteSteps &steps, ui::UserInterface &ui,
                          const std::function<QWidget *()> &parent, const ShowBrowser &showBrowser) {
    if (ui.ask(ui::MessageKind::Confirmation, kExpectedLevelsConfirmation, ui::Button::Yes | ui::Button::No,
               ui::Button::None, analysis::kExpectedLevelsHelpContext) != ui::Button::Yes)
        return;
    // Put back, the browser goes on over the tables as they are then.
    auto restorePoint = std::make_shared<core::RestorePoint>(
        steps, [&parts] { core::CloseAllDataModules(parts.modules); },
        [&parts] {
            try {
                // Putting back closes the modules first, so the same tables have to be opened
                // again, with the same exclusive flags and orders.
                openTables(parts);
            } catch (const dbf::DbfError &) {}
        });
    if (!restorePoint->take("BCK_EXPECTEDLEVELS")) return;
    try {
        openTables(parts);
    } catch (const dbf::DbfError &) {
        // Some tables may have opened before the one that failed. Closing all modules gives up the
        // exclusive ones before the message waits for the user.
        core::CloseAllDataModules(parts.modules);
        ui.inform(ui::MessageKind::Error, kCannotOpen, analysis::kExpectedLevelsHelpContext);
        return;
    }
    // The parent is asked for at each use, because the browser's window does not exist yet when
    // the callback is made. An empty function gives no parent.
    auto window = [parent] { return parent ? parent() : nullptr; };
    BrowseServices services;
    // The result tells the browser whether to close: false keeps it open, as after cancelled
    // options, and true ends it. The restore point is captured as a shared pointer, since this
    // function object has to be copyable and the generation gets only a raw pointer to it.
    services.setExpectedLevels = [&parts, &ui, window, restorePoint](const std::string &basisNeed) {
        analysis::ExpectedLevelDialog options(ui, parts.levels.years, parts.levels.targets);
        if (!analysis::showExpectedLevelDialog(options, window())) return false;
        analysis::ExpectedLevelServices run;
        run.restorePoint = restorePoint.get();
        analysis::ExpectedLevelOptions chosen = options.options();
        // The category of need comes from the browser and not from the options dialog, so it is
        // set over what the dialog returned.
        chosen.basisNeed = basisNeed;
        const analysis::ExpectedLevelResult result = analysis::GenerateExpectedLevels(parts.levels, ui, chosen, run);
        // A refused or failed generation has no summary to show, and the browser is closed.
        if (result.refused || result.failed) return true;
        // The summary refers to the local result, so it has to be shown and finished within this
        // call.
        analysis::ExpectedLevelsReportDlg summary(ui, result, [&parts, &ui, window, &result](const std::string &mode) {
            GenerateLogReport(parts, ui, window(), result, mode);
        });
        // "Generate more expected levels" keeps the browser open.
        return !analysis::showExpectedLevelsReportDlg(summary, window());
    };
    showBrowser(BrowseMode::SetExpectedLevels, std::move(services));
}

}  // namespace tarlo::pupils
