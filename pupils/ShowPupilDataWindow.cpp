/*
 * Runs one whole session of the per-pupil window, from disabling the browse actions to closing the
 * data modules again. An LA user who is not looking up an id first chooses a school; then the
 * tables are opened, the role is turned into an access mode, and the window is shown through a
 * callback. The order and position left on the shared tables are what the window starts from.
 * Undoing is left to local objects whose destructors run on every exit, so the order in which they
 * are declared matters.
 */
#include "pupils/ShowPupilDataWindow.h"

#include "core/GlobalVariables.h"
#include "core/modules/TdmAudit.h"
#include "core/modules/TdmComparative.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/pupildata/PupilChecks.h"
#include "core/pupildata/YearTables.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"
#include "settings/ClassList.h"

namespace tarlo::pupils {

namespace {

constexpr int kWindowHintPause = 5000;
constexpr int kNormalHintPause = 2500;

// Opens the component (when closed) in `order` at its first record.
void openAt(core::TableComponent &t, const std::string &order) {
    // The order is set before the table is opened, and first() comes last so that it means the
    // first record in that order. A table already open is only reordered and rewound.
    t.setIndexName(order);
    if (!t.isOpen()) t.open();
    t.first();
}

// Whether taMinus0 holds a row of the school: its SCHOOL_NUM order and a seek.
bool schoolHasRows(const PupilWindowTables &tables) {
    core::TableComponent &current = tables.modules.dmPupilData.taMinus0;
    // The seek compares against the field of the active order, so SCHOOL_NUM must be set first.
    // The table stays open in this order; openPupilWindowTables sets SCHNAMEPUP afterwards.
    current.setIndexName("SCHOOL_NUM");
    if (!current.isOpen()) current.open();
    return current.seek(tables.installation.SchoolNumber);
}

}  // namespace

std::string pupilDataAccessFor(const std::string &role) {
    if (role == "Administrator") return "Edit";
    if (role == "Teacher") return "Teacher";
    // The comparison is exact, so an empty role or "administrator" in small letters also ends here
    // with the least access.
    return "View";
}

void openPupilWindowTables(const PupilWindowTables &tables, bool vornIdLookup) {
    const core::DataModuleSet &m = tables.modules;
    core::TdmPupilData &pd = m.dmPupilData;
    const core::YearTableSet yearTables(pd, m.years, m.audit);
    // The detail links are restored before the year tables are opened, and taken off again below
    // once they are open.
    core::RestorePupilDetailLinks(yearTables);
    core::OpenYearTables(yearTables);
    if (!pd.taMinus0.isOpen())
        openAt(pd.taMinus0, "SCHNAMEPUP");
    else
        pd.taMinus0.setIndexName("SCHNAMEPUP");
    pd.taMinus0.first();
    // The earlier years follow the pupil through the scroll handler's scopes instead.
    core::UnlinkYearTables(yearTables);
    core::SetYearTablesIndex(yearTables, "PUPIL_ID");
    const core::TargetFlags &t = tables.targets;
    // Target history is needed only when a kind of target is switched on and has a stamp. With
    // CurrentTargetsOn but an empty AutoTargets1Stamp, and YearAheadTargetsOn off, it is not
    // opened here.
    if ((t.CurrentTargetsOn && !t.AutoTargets1Stamp.empty()) || (t.YearAheadTargetsOn && !t.AutoTargets2Stamp.empty()))
        openAt(m.dmAudit.taHistoryMinus(0), "PUPSUBDATM");
    openAt(m.dmComparative.taPercentiles, "NEEDSUBJYR");
    openAt(m.dmComparative.taPercentilesFitted, "NEEDSUBJYR");
    openAt(m.dmComparative.taAverages, "NEED_YEAR");
    settings::openClassList(pd, tables.installation, m.years);
    if (!m.dmLookup.taStdQualTypes.isOpen()) m.dmLookup.taStdQualTypes.open();
    if (!pd.taUserQualTypes.isOpen()) pd.taUserQualTypes.open();
    if (!pd.taEvidence.isOpen()) pd.taEvidence.open();
    openAt(pd.taEvidence2, "PUP_YEAR");
    openAt(pd.taNotes, "PUP_DATE");
    openAt(pd.taAddQuals, "PUP_YEAR");
    openAt(pd.taGcse, "PUPIL_ID");
    // The class list's own copy of the current year, in the order it is declared with.
    if (!pd.taLookupLists.isOpen()) pd.taLookupLists.open();
    if (tables.installation.LaModule && vornIdLookup) {
        openAt(m.dmLookup.taSchools, "SCHOOL_NUM");
        // An id lookup goes through the pupils of all schools by id, so this replaces the
        // SCHNAMEPUP order set above; it has to come after it.
        pd.taMinus0.setIndexName("PUPIL_ID");
        pd.taMinus0.first();
    }
}

void ShowPupilDataWindow(const PupilWindowTables &tables, ui::UserInterface &ui, const PupilWindowLaunch &launch,
                         bool historicEdit, bool vornIdLookup) {
    auto enable = [&](bool on) {
        if (launch.enableBrowseActions) launch.enableBrowseActions(on);
    };
    auto busy = [&](bool on) {
        if (launch.busyCursor) launch.busyCursor(on);
    };
    auto hintPause = [&](int ms) {
        if (launch.setHintHidePause) launch.setHintHidePause(ms);
    };
    // Step 8 on every way out, also after an error.
    struct CleanUp {
        std::function<void()> run;
        // Locals are destroyed in reverse order, so hintBack below puts the hint pause back before
        // this closes the modules.
        ~CleanUp() { run(); }
    } cleanUp{[&] {
        busy(false);
        if (launch.closeAll)
            launch.closeAll();
        else
            core::CloseAllDataModules(tables.modules);
        enable(true);
    }};

    enable(false);
    busy(true);
    const bool la = tables.installation.LaModule;
    if (la && !vornIdLookup) {
        // The hourglass is taken off while the user has to answer a dialog, and put back for the
        // work that follows. Cancel returns from here and leaves the rest to cleanUp.
        busy(false);
        if (!settings::chooseSchool(tables.modules.dmLookup, tables.installation, settings::kShowDataSchoolCaption,
                                    launch.runSchoolDialog))
            return;
        busy(true);
        if (!schoolHasRows(tables)) {
            busy(false);
            ui.inform(ui::MessageKind::Warning, "There are no records for DfE " + tables.installation.SchoolNumber +
                                                    ", " + tables.installation.SchoolName);
            return;
        }
    }
    openPupilWindowTables(tables, la && vornIdLookup);

    PupilWindowModes modes;
    modes.PupilDataAccess = pupilDataAccessFor(tables.user.CurrentUserRole);
    modes.HistoricEditMode = historicEdit;
    // Passed on as given, whereas the tables get it combined with the LA flag: without LaModule
    // the order stays SCHNAMEPUP.
    modes.VornIdLookup = vornIdLookup;

    hintPause(kWindowHintPause);
    struct HintBack {
        std::function<void()> run;
        ~HintBack() { run(); }
    } hintBack{[&] { hintPause(kNormalHintPause); }};
    {
        // The window hides the notice once it is shown; this hides it on every other way out.
        ui::ShownWaitNotice wait(
            ui, {modes.PupilDataAccess == "View" ? kDisplayDataCaption : kMaintainDataCaption, kConfiguringForm});
        // The hourglass goes before showWindow, which returns only when the window has closed.
        busy(false);
        if (launch.showWindow) launch.showWindow(modes);
    }
    if (launch.focusMainWindow) launch.focusMainWindow();
}

bool confirmHistoricEdit(const core::YearGlobals &years, ui::UserInterface &ui) {
    // A count of zero or less means there is no earlier year to edit.
    if (years.HistoryYearCount <= 0) {
        ui.inform(ui::MessageKind::Information, kHistoryNotSetUp);
        return false;
    }
    ui.inform(ui::MessageKind::Warning, kHistoricEditWarning);
    return true;
}

}  // namespace tarlo::pupils
