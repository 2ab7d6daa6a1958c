/*
 * Builds one ActionGuard per action name and declares it in the registry, which later picks the
 * frame from it. Small helpers fill the guards: one for frames that need at most an audit method,
 * one for frame X with its lock values, and two that add a mark to a finished guard. No handler is
 * attached here, so a declared action does nothing until a feature supplies one. The declarations
 * have to come first, because setHandler throws for an unknown name.
 */
#include "core/actions/StandardActions.h"

#include "core/actions/ActionRegistry.h"

namespace tarlo::actions {

namespace {

using core::TDataAreas;

// The areas the locking actions pass.
constexpr TDataAreas kAllAreas = core::daAll;
// The area sets are bit masks, joined with | below. An action should name every area it writes,
// since the lock and the integrity check see only these bits.
constexpr TDataAreas kPupilData = core::daPupilData;
constexpr TDataAreas kSettings = core::daSettings;
constexpr TDataAreas kPupilAndAudit = core::daAudit | core::daPupilData;
constexpr TDataAreas kImportAreas = core::daAudit | core::daPupilData | core::daImport;
// The school-return import also locks the returns; its integrity checks stay on kImportAreas.
constexpr TDataAreas kSchoolReturnImport = kImportAreas | core::daSchoolDataReturns;

// Leaves the areas at 0 and the reason empty, so it suits the frames that take no lock themselves;
// frame X guards come from `exclusive`.
ActionGuard frame(Frame f, std::string auditMethod = {}) {
    ActionGuard g;
    g.frame = f;
    g.auditMethod = std::move(auditMethod);
    return g;
}

// Frame X with its lock values; an empty caption with `integrity` checks without one.
ActionGuard exclusive(TDataAreas areas, std::string reason, bool integrity = false, std::string caption = {},
                      std::string auditMethod = {}, bool usesYearSelection = false) {
    ActionGuard g;
    // The frame is fixed here; a caller that wants these values under another frame must overwrite
    // it afterwards, as acSetExpectedLevels does.
    g.frame = Frame::X;
    g.areas = areas;
    g.reason = std::move(reason);
    g.checkIntegrity = integrity;
    g.integrityCaption = std::move(caption);
    g.auditMethod = std::move(auditMethod);
    // The frames do not read this flag; it is there for code that looks the guard up by name.
    g.usesYearSelection = usesYearSelection;
    return g;
}

// Takes and returns the guard by value, so the marks can be wrapped around each other or around
// either builder.
ActionGuard busy(ActionGuard g) {
    g.busy = true;
    return g;
}

ActionGuard refreshing(ActionGuard g) {
    // run does not act on this mark; whoever started the action reads it from the guard, because
    // the menus may only be configured after the frame has cleaned up.
    g.refreshesMenus = true;
    return g;
}

}  // namespace

void declareStandardActions(ActionRegistry &actions) {
    // Each name may appear once: declare throws on a repeat, so a second call of this function on
    // the same registry fails at its first action.
    const auto add = [&actions](const char *name, ActionGuard guard) { actions.declare(name, std::move(guard)); };

    // File: the pupil-data imports lock inside their routines (frame D).
    add("acSimsData", frame(Frame::D, "AUD_PupilsSIMS"));
    add("acXmlData", frame(Frame::D, "AUD_PupilsCTF"));
    add("acCSVPupilImport", frame(Frame::D, "AUD_PupilsCSV"));
    add("acLaModuleCSVPupilImport", frame(Frame::D, "AUD_PupilsCSV"));
    add("acImportSystem", exclusive(kAllAreas, "Importing data from MAIN installation"));
    // Integrity is off, and the empty caption only fills the position before the audit method.
    add("acImpSchl", exclusive(kSchoolReturnImport, "Importing school data", false, {}, "AUD_ImportSchool"));
    add("acImportVorn", exclusive(kImportAreas, "Importing LA data return"));
    // The order this gives is: question, lock on the import areas, integrity check under the
    // caption, audit method, handler. A failed check therefore stops the import before its handler
    // has touched anything.
    add("acBSquaredData",
        exclusive(kImportAreas, "Importing B Squared data", true, "Pre-B Squared import", "AUD_ImportBSQ", true));
    // With no method named, the frame leaves the current audit method alone before the handler and
    // still resets it afterwards.
    add("acPivatsData", exclusive(kImportAreas, "Importing PIVATS data", true, "Pre-PIVATS import", {}, true));
    add("acBareOnlineData",
        exclusive(kImportAreas, "Importing BAREonline data", true, "Pre-BAREonline", "AUD_ImportBAREonline", true));
    add("acImportCTF", exclusive(kImportAreas, "Importing Common Transfer File data", true,
                                 "Pre-Common Transfer File import", "AUD_ImportCTF", true));
    add("acImportAM7", exclusive(kImportAreas, "Importing Assessment Manager 7 data", true,
                                 "Pre-Assessment Manager 7 import", "AUD_ImportSIMSAM7", true));
    add("acImportXls", exclusive(kImportAreas, "Importing Excel or CSV data", true, "Pre-Excel or CSV import",
                                 "AUD_ImportExcel", true));
    // Unlike the imports above it has neither an integrity check nor a year selection, so the
    // handler starts as soon as the lock is held.
    add("acPupilTransferImport",
        exclusive(kImportAreas, "Importing pupil transfer data", false, {}, "AUD_ImportTransfer"));
    add("acExportForLea", exclusive(kPupilAndAudit, "Export to Local Authority"));
    add("acExportAnonymisedData", exclusive(kPupilAndAudit, "Exporting anonymised data"));
    add("acExportToVorn", exclusive(kPupilData, "Export to Vorn Module"));
    // The check comes first here although this is an export; a failed one shows its report and
    // nothing is exported.
    add("acExportHistoricData", exclusive(kPupilAndAudit, "Export of current and historic data", true, "Pre-export"));
    add("acExportAM7", exclusive(kPupilData, "Exporting AM7 data"));
    add("acExportAM7EoKS", exclusive(kPupilData, "Exporting data to Assessment Manager 7"));
    add("acExportCtf", exclusive(kPupilData, "Exporting data to Common Transfer File"));
    // Frame C asks for confirmation and closes the modules afterwards but takes no system lock, so
    // the handler must cope itself with tables it cannot open exclusively.
    add("acPupilTransferExport", frame(Frame::C));
    add("acExportSystem", exclusive(kAllAreas, "Exporting data for CLASSROOM or GUEST installation"));
    add("FileExit1", frame(Frame::None));

    // Data
    add("acBasicPupilData", refreshing(frame(Frame::R, "AUD_ManualEdit")));
    add("acBrowse", frame(Frame::R, "AUD_ManualEdit"));
    add("acLookUpVornId", frame(Frame::R, "AUD_ManualEdit"));
    add("acBrowseHistory", frame(Frame::R, "AUD_ManualEdit"));
    {
        // Frame R, then its routine asks for exclusive use and locks with these values itself.
        ActionGuard g = exclusive(kPupilAndAudit, "Generating expected outcome levels", true,
                                  "Pre-'generation of expected outcome levels'", "AUD_AutoTargets");
        // Left at X, the frame would ask and lock before a routine that does both itself. Under R,
        // run passes on only the audit method; areas, reason, check flag and caption just stay in
        // the guard to be looked up.
        g.frame = Frame::R;
        add("acSetExpectedLevels", g);
    }
    add("acAddEvidence", exclusive(kPupilData, "Adding Evidence for one or more pupils"));
    add("acDeletePupil", exclusive(kPupilAndAudit, "Deleting pupil records"));
    // No audit method is declared, so the frame sets none; a handler that records changes has to
    // set its own, and the frame resets it at the end.
    add("acEditUpn", frame(Frame::R));
    // Frame D because the routine locks for itself; the frame adds the audit method before it and
    // the closing of modules after it.
    add("acRollForward", refreshing(frame(Frame::D, "AUD_RollForward")));
    add("acSelect", frame(Frame::R));
    add("acClassCodes", frame(Frame::R));
    add("acMaintainUserQualTypes", frame(Frame::R));

    // Reports: the launchers are marked busy while they run. The graphs set AUD_ManualEdit
    // themselves while their window is open.
    for (const char *name : {"acSinglePupilReport", "acMultiPupilReport", "acProgressionGuidance", "acPercentileGraph",
                             "acCompGraphNew1", "acCompGraphNew3"})
        add(name, busy(frame(Frame::R)));
    // Not marked busy, so it is not refused when chosen again while its handler runs.
    add("acNoDataList", frame(Frame::R));

    // Options
    add("acOptions", exclusive(kSettings, "TARLO options are being modified"));
    add("acSetTarloYear", frame(Frame::R));

    // Admin
    add("acLeavers", frame(Frame::None));
    add("acUsers", frame(Frame::R));
    add("acChangePassword", frame(Frame::R));

    // System
    add("acUpdate", frame(Frame::None));
    // The reason text is what other users see while they are kept waiting, so it should describe
    // the work in progress.
    add("acReindex", refreshing(exclusive(kAllAreas, "Re-indexing of TARLO database files")));
    add("acPack", exclusive(kAllAreas, "Packing TARLO tables"));
    add("acBackup", exclusive(kAllAreas, "TARLO backup in progress"));
    add("acBackupRestore", exclusive(kAllAreas, "Restoring from backup"));
    add("acDiagnostics", frame(Frame::R));
    // Checks integrity with an empty caption; as in any frame X action, a failed check ends it
    // before the handler runs.
    add("acTarloHealthCheck", exclusive(kAllAreas, "TARLO health check", true));
    add("acSubmitExportForLea", frame(Frame::None));
    add("acSubmitExportAnon", frame(Frame::None));
    // The hidden button that rebuilds the pupil data from a full return asks, locks and takes its
    // restore point itself.
    add("btSplitFullReturn", frame(Frame::None));

    // Tools, and Help with its guidance notes and reference documents: no shared table.
    for (const char *name : {"acCTFViewer",
                             "acCTFDataViewer",
                             "acBSQViewer",
                             "acBareOnlineViewer",
                             "acHelpContents",
                             "acHelpSearch",
                             "acReadme",
                             "acReadmeLA",
                             "acInstallSchoolModule",
                             "acInstallLAModule",
                             "acGettingStarted",
                             "acInstFirstSIMSUser",
                             "acInstFirstMISUser",
                             "acInstFirstNoMISUser",
                             "acLAModuleCSVImport",
                             "acBasicDataMaintenance",
                             "acAssessmentandModeration",
                             "acInformTgtSetting",
                             "acAnalysisandBenchmark",
                             "acTarloComparative",
                             "acAssessmentBSQ",
                             "acAssessmentPIVATS",
                             "acImportBareOnline",
                             "acAssessmenCTF",
                             "acAssessmentAM7",
                             "acAssessmentExcel",
                             "acExportDataFromTarlo",
                             "acSysManOptions",
                             "acMultipleTarloInstalls",
                             "acTarloScoringScheme",
                             "acConvertBSquared",
                             "acConvertPivats4",
                             "acConvertPivats5",
                             "acCSVSpecification",
                             "acSupport",
                             "acWebsite",
                             "acResourceCentre",
                             "acSubscribe",
                             "acAbout"})
        add(name, frame(Frame::N));
}

}  // namespace tarlo::actions
