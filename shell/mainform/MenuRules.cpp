/*
 * Turns one snapshot of the installation, user, years and pupil data into the visibility, captions
 * and help contexts of the main window's actions and menus. The pupil-data state is worked out
 * first from three facts about the tables and reaches the rules as one of the inputs. The rules
 * build a fresh configuration on each call and keep nothing between calls, so a changed input
 * takes effect only when they are run again. The lookups then answer for names the rules never
 * mentioned by falling back to a default.
 */
#include "shell/mainform/MenuRules.h"

#include "shell/mainform/MainActions.h"

namespace tarlo::shell {

// An entry made by the rules wins outright, even if only its caption was set. The design-time
// visibility counts only for names with no entry, and a name unknown to both gets a default state.
ActionState MenuConfiguration::action(std::string_view name) const {
    if (const auto it = actions.find(name); it != actions.end()) return it->second;
    ActionState s;
    if (const ActionDef *d = findAction(name)) s.visible = d->visibleAtDesign;
    return s;
}

// A menu without a rule counts as visible, so only an explicit false hides one.
bool MenuConfiguration::menuVisible(std::string_view name) const {
    const auto it = menus.find(name);
    return it == menus.end() || it->second;
}

// The order of the tests matters: an empty pupil table gives 2 whatever the year flags say.
// Otherwise current-year rows give 0, rows in the previous year alone give 1, and rows in neither
// give 3.
int pupilDataState(bool pupilsEmpty, bool currentYearHasRows, bool previousYearHasRows) {
    if (pupilsEmpty) return 2;
    if (currentYearHasRows) return 0;
    return previousYearHasRows ? 1 : 3;
}

MenuConfiguration configureMenus(const MenuInputs &in) {
    MenuConfiguration out;
    const bool MAIN = in.MainInstallation, GUEST = in.GuestInstallation, LA = in.LaModule, VORN = in.VornModule;
    const bool VU = in.VornUser, ADMIN = in.CurrentUserRole == "Administrator",
               GUESTROLE = in.CurrentUserRole == "Guest";
    const bool SM = in.IsSystemManager, VA = in.IsVornAdministrator, EARLIER = in.RunningAsEarlierYear;
    const bool SIMS = in.MisSims, CTF = in.MisCtf, NOMIS = in.MisNone;
    const int STATE = in.PupilDataState;
    // Zero when working in the system year. The exports tested with `yearsBack < 2` stay available
    // one year back (1) but not two (2).
    const int yearsBack = in.SystemYear - in.EffectiveYear;
    // Indexing creates the entry when it is absent, so from here on the design-time visibility of
    // that action is no longer consulted.
    const auto show = [&](std::string_view name, bool visible) { out.actions[std::string(name)].visible = visible; };

    show("acSimsData", SIMS && MAIN && ADMIN && !LA && !EARLIER);
    show("acXmlData", CTF && MAIN && ADMIN && !LA && !EARLIER);
    show("acCSVPupilImport", NOMIS && MAIN && ADMIN && !LA && !EARLIER);
    show("acImpSchl", LA && MAIN && ADMIN);
    show("acLaModuleCSVPupilImport", LA && MAIN && ADMIN);
    show("acImportSystem", SM && !MAIN && !EARLIER);
    show("acImportVorn", VORN && MAIN && VA);
    for (const char *a : {"acBSquaredData", "acPivatsData", "acBareOnlineData", "acImportCTF", "acImportXls"})
        show(a, MAIN && ADMIN);
    show("acImportAM7", SIMS && MAIN && ADMIN);
    show("acPupilTransferImport", MAIN && ADMIN && !LA && !EARLIER);
    show("acExportForLea", MAIN && ADMIN && !LA && !in.OneUserLa && yearsBack < 2);
    show("acExportAnonymisedData", MAIN && ADMIN && (LA || in.OneUserLa) && !EARLIER);
    show("acExportToVorn", MAIN && ADMIN && LA && VU);
    show("acExportAM7", SIMS && MAIN && ADMIN && !LA);
    show("acExportAM7EoKS", SIMS && MAIN && ADMIN && !LA);
    show("acExportCtf", CTF && MAIN && ADMIN && !LA);
    show("acExportHistoricData", MAIN && (ADMIN || VA));
    show("acPupilTransferExport", MAIN && ADMIN && !LA);
    show("acExportSystem", MAIN && ADMIN && !EARLIER);
    show("acBasicPupilData", (LA || NOMIS) && ADMIN && MAIN && STATE != 1 && !EARLIER);
    show("acBrowse", STATE == 0);
    out.actions["acBrowse"].enabled = STATE == 0;
    show("acLookUpVornId", LA && VU && STATE == 0);
    show("acBrowseHistory", MAIN && ADMIN && STATE == 0);
    // Each automatic-target switch counts only with its own partner: the first with current
    // targets, the second with year-ahead targets.
    show("acSetExpectedLevels",
         MAIN && STATE == 0 && ADMIN &&
             ((in.AutoTargets1On && in.CurrentTargetsOn) || (in.AutoTargets2On && in.YearAheadTargetsOn)) && !LA &&
             !EARLIER);
    show("acAddEvidence", STATE == 0 && !GUEST && !GUESTROLE && !LA);
    show("acDeletePupil", MAIN && ADMIN && !EARLIER);
    show("acEditUpn", MAIN && ADMIN && !EARLIER && !NOMIS);
    // State 1 means only the previous year has rows, the one case where there is something to roll
    // forward and nothing yet in the current year.
    show("acRollForward", NOMIS && STATE == 1 && MAIN && ADMIN && !EARLIER);
    out.actions["acRollForward"].enabled = STATE == 1;
    show("acSelect", ADMIN && !LA);
    show("acClassCodes", ADMIN && (LA || !SIMS));
    show("acMaintainUserQualTypes", ADMIN);
    show("acNoDataList", LA && ADMIN);
    show("acOptions", (ADMIN || VA) && !EARLIER);
    show("acSetTarloYear", in.SystemYear != in.YearOfFirstUse && !LA);
    show("acLeavers", false);
    show("acUsers", SM);
    show("acUpdate", in.AutoUpdate && !EARLIER);
    show("acPack", (SM || ADMIN) && !GUEST && !EARLIER);
    // Unlike packing above, a system manager keeps this in an earlier year, while an administrator
    // who is not one loses it.
    show("acBackupRestore", SM || (ADMIN && !EARLIER));
    show("acTarloHealthCheck", STATE == 0);
    show("acSubmitExportForLea", in.laExportSubmittable && yearsBack < 2);
    show("acSubmitExportAnon", in.anonExportSubmittable && !EARLIER);
    show("acCTFViewer", CTF);
    for (const char *a : {"acReadme", "acReadmeLA", "acInstallLAModule", "acInstallSchoolModule"}) show(a, false);
    show("acInstFirstSIMSUser", SIMS && !LA);
    show("acInstFirstMISUser", CTF && !LA);
    show("acInstFirstNoMISUser", NOMIS && !LA);
    show("acLAModuleCSVImport", LA && !VORN);
    show("acAssessmentAM7", SIMS || LA);

    // In states 2 and 3 this menu remains only for installations without a MIS or for the LA
    // module without VORN.
    out.menus["Data1"] = (LA && !VORN) || NOMIS || STATE == 0 || STATE == 1;
    out.menus["AdvancedTasks1"] = !GUESTROLE;
    out.menus["Setup1"] = ADMIN && STATE == 0;
    out.menus["Reports1"] = STATE == 0;
    // Reads results stored above, so it must follow the `show` calls for both actions.
    out.menus["Options1"] = out.actions["acOptions"].visible || out.actions["acSetTarloYear"].visible;
    out.menus["Admin1"] = true;
    out.menus["Tools1"] = MAIN && ADMIN && !LA;
    out.menus["paToolBarContainerMain"] = STATE == 0;

    out.actions["acExportSystem"].caption =
        LA ? "Export TARLO data files for transfer to a GUEST installation"
           : "Export TARLO data files for transfer to a GUEST or CLASSROOM installation";
    out.actions["acExportAnonymisedData"].caption = "Export anonymised TARLO data for transfer to Quillon Ltd";
    out.actions["acExportAnonForLaUser"].caption = "Export anonymised TARLO data for transfer to Quillon Ltd";
    out.actions["acRollForward"].caption = "Roll data forward to academic year " + in.EffectiveYear.academicText();
    // Only the year of first use with no current or previous rows counts as a first import. In
    // that year, state 3 gives `acSimsData` help context 4110; once state 0 is reached it becomes
    // 4120.
    const bool firstImport = in.SystemYear == in.YearOfFirstUse && (STATE == 2 || STATE == 3);
    const auto importCaption = [&](const char *action, const char *first, int firstHc, const char *refresh,
                                   int refreshHc) {
        ActionState &s = out.actions[action];
        s.caption = firstImport ? first : refresh;
        s.helpContext = firstImport ? firstHc : refreshHc;
    };
    importCaption("acSimsData", "Import pupil data from SIMS.net export file", 4110,
                  "Refresh pupil data from SIMS.net export file", 4120);
    importCaption("acXmlData", "Import pupil data from Common Transfer File", 4123,
                  "Refresh pupil data from Common Transfer File", 4126);
    importCaption("acCSVPupilImport", "Import pupil data from Comma Separated Variable file", 4103,
                  "Refresh pupil data from Comma Separated Variable file", 4106);
    if (LA && MAIN)
        out.actions["acLaModuleCSVPupilImport"].caption =
            "Create or refresh basic pupil records from Comma Separated Variable file";
    return out;
}

}  // namespace tarlo::shell
