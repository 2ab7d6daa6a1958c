#include "shell/mainform/MainActions.h"

#include <algorithm>

namespace tarlo::shell {

namespace {

using F = Frame;

const std::vector<ActionDef> kActions = {
    // File
    {"acSimsData", "Copy/refresh data from SIMS", 4110, F::D},
    {"acXmlData", "Copy/refresh data from CTF or Spring School Census (SC1) file", 4123, F::D},
    {"acCSVPupilImport", "Copy/refresh data from CSV file", 4103, F::D},
    {"acImportSystem", "Import TARLO data files transferred from MAIN installation", 4143, F::X},
    {"acImpSchl", "Import TARLO data return from school", 4130, F::X},
    {"acImportVorn", "Import anonymised TARLO data return from LA", 4133, F::X},
    {"acLaModuleCSVPupilImport", "Create or refresh basic pupil records from CSV file", 4136, F::D},
    {"acBSquaredData", "Import results from B Squared data export file", 4146, F::X},
    {"acPivatsData", "Import results from PIVATS data export file", 4150, F::X},
    {"acBareOnlineData", "Import results from BareOnline data export file", 4148, F::X},
    {"acImportCTF", "Import results from Common Transfer file", 4270, F::X},
    {"acImportAM7", "Import results or targets from Assessment Manager 7 results file", 4280, F::X},
    {"acImportXls", "Import results or targets from Excel spreadsheet or CSV file", 4290, F::X},
    {"acPupilTransferImport", "Import TARLO data for a pupil transferred from another school", 4153, F::X},
    {"acExportForLea", "Export TARLO data for transfer to the TARLO LA Module", 4160, F::X},
    {"acExportAnonymisedData", "Export anonymised Tarlo data for transfer to Mervane Systems Ltd", 4170, F::X},
    {"acExportToVorn", "Export anonymised Tarlo data to Vorn Module", 4175, F::X},
    {"acExportHistoricData", "Export full historic TARLO data to Excel for your own analysis", 4200, F::X},
    {"acExportAM7", "Export full historic TARLO data to Assessment Manager 7 results file", 4190, F::X},
    {"acExportAM7EoKS", "Export 'End of Key Stage' results to Assessment Manager 7 results file", 4195, F::X},
    {"acExportCtf", "Export 'End of Key Stage' results to Common Transfer File for MIS", 4185, F::X},
    {"acPupilTransferExport", "Export TARLO data for a pupil transferring to another school", 4156, F::C},
    {"acExportSystem", "Export TARLO data files for transfer to a GUEST or CLASSROOM installation", 4215, F::X},
    {"FileExit1", "E&xit", 4260, F::None, "Exit|Quits the application"},
    // Data
    {"acBasicPupilData", "Basic pupil data", 4405, F::R},
    {"acBrowse", "TARLO assessment data", 4410, F::R},
    {"acLookUpVornId", "Look up Vorn Module Pupil ID", 4413, F::R},
    {"acBrowseHistory", "TARLO historic data", 4440, F::R, "TARLO historic assessment data"},
    {"acSetExpectedLevels", "Generate expected outcome levels", 4415, F::R},
    {"acAddEvidence", "Add an item of evidence for a group of pupils", 4420, F::X},
    {"acDeletePupil", "Delete pupils records", 4640, F::X},
    {"acEditUpn", "Edit Unique Pupil Numbers", 4460, F::R},
    {"acRollForward", "Roll data forward for new academic year", 4630, F::D},
    {"acSelect", "&Select pupils for TARLO assessment", 4620, F::R},
    {"acClassCodes", "&Maintain class codes", 4660, F::R},
    {"acMaintainUserQualTypes", "Maintain school-maintained qualification types", 4690, F::R},
    // Reports
    {"acSinglePupilReport", "Reports and graphs about individual pupils", 4510, F::R},
    {"acMultiPupilReport", "Reports and graphs about groups of pupils", 4520, F::R},
    {"acProgressionGuidance", "Key Stage transitions using Progression Materials", 4530, F::R},
    {"acPercentileGraph", "TARLO percentiles graph", 4540, F::R},
    {"acCompGraphNew1", "Comparison of progress vs expectations", 4550, F::R},
    {"acCompGraphNew3", "Comparison of progress vs value added median", 4560, F::R},
    {"acNoDataList", "Identify schools with no pupil records", 4680, F::R},
    // Options
    {"acOptions", "TARLO configuration options...", 4610, F::X},
    {"acSetTarloYear", "Set TARLO 'effective year'", 4860, F::R},
    // Admin
    {"acLeavers", "Identify leavers at end of 2006/2007", 4650, F::None},
    {"acUsers", "Maintain TARLO user accounts for this installation", 4625, F::R},
    {"acChangePassword", "Change your TARLO password", 4635, F::R},
    // System
    {"acUpdate", "Check for updates", 4730, F::None},
    {"acReindex", "Reindex TARLO database files", 4240, F::X},
    {"acPack", "Pack pupils database and remove redundant evidence", 4230, F::X},
    {"acBackup", "Back up TARLO database files", 4250, F::X},
    {"acBackupRestore", "Restore from backup", 4810, F::X},
    {"acDiagnostics", "Diagnostics", 4820, F::R},
    {"acTarloHealthCheck", "TARLO health check", 4870, F::X},
    {"acSubmitExportForLea", "How to submit exported TARLO data to your LA", 4880, F::None},
    {"acSubmitExportAnon", "Submit anonymised TARLO data for analysis", 4890, F::None},
    // Tools
    {"acCTFViewer", "CTF pupil data viewer", 4910, F::N},
    {"acCTFDataViewer", "CTF assessment data viewer", 4920, F::N},
    {"acBSQViewer", "B Squared export file viewer", 4930, F::N},
    {"acBareOnlineViewer", "BAREonline export file viewer", 4940, F::N},
    // Help
    {"acHelpContents", "Contents", 0, F::N, {}, "F1"},
    {"acHelpSearch", "Search for help on...", 0, F::N},
    {"acReadme", "Readme", 4725, F::N, {}, {}, false},
    {"acReadmeLA", "Readme", 4725, F::N, {}, {}, false},
    {"acInstallSchoolModule", "Installing the TARLO School Module", 4725, F::N, {}, {}, false},
    {"acInstallLAModule", "Installing the TARLO LA module", 4725, F::N, {}, {}, false},
    {"acGettingStarted", "Getting started with TARLO", 4725, F::N},
    {"acInstFirstSIMSUser", "Transferring basic pupil data for SIMS users", 4725, F::N},
    {"acInstFirstMISUser", "Transferring basic pupil data for MIS types other than SIMS", 4725, F::N},
    {"acInstFirstNoMISUser", "Transferring basic pupil data for schools with no MIS", 4725, F::N},
    {"acLAModuleCSVImport", "Maintaining LA Module basic pupil data by import from CSV file", 4725, F::N},
    {"acBasicDataMaintenance", "Data maintenance in TARLO", 4725, F::N},
    {"acAssessmentandModeration", "Assessment and moderation in TARLO", 4725, F::N},
    {"acInformTgtSetting", "Using TARLO to inform target setting", 4725, F::N},
    {"acAnalysisandBenchmark", "Analysis and bench-marking in TARLO", 4725, F::N},
    {"acTarloComparative", "TARLO's comparative data", 4725, F::N},
    {"acAssessmentBSQ", "Import assessment results from B Squared", 4725, F::N},
    {"acAssessmentPIVATS", "Import assessment results from PIVATS", 4725, F::N},
    {"acImportBareOnline", "Import assessment results from BAREonline", 4725, F::N},
    {"acAssessmenCTF", "Import assessment results from Common Transfer File", 4725, F::N},
    {"acAssessmentAM7", "Import results or targets from SIMS Assessment Manager 7", 4725, F::N},
    {"acAssessmentExcel", "Import results or targets from Excel spreadsheet or CSV file", 4725, F::N},
    {"acExportDataFromTarlo", "Exporting results or targets from TARLO", 4725, F::N},
    {"acSysManOptions", "System Manager and Administrator options in TARLO", 4725, F::N},
    {"acMultipleTarloInstalls", "Managing multiple TARLO installations", 4725, F::N},
    {"acTarloScoringScheme", "TARLO scoring scheme", 4728, F::N},
    {"acConvertBSquared", "Converting B Squared levels to TARLO levels", 4728, F::N},
    {"acConvertPivats4", "Converting PIVATS 4 levels to TARLO levels", 4728, F::N},
    {"acConvertPivats5", "Converting PIVATS 5 levels to TARLO levels", 4728, F::N},
    {"acCSVSpecification", "CSV pupil data specification for TARLO", 4728, F::N},
    {"acSupport", "Support", 4735, F::N},
    {"acWebsite", "Visit the TARLO website...", 0, F::N},
    {"acResourceCentre", "Visit the TARLO Resource Centre...", 0, F::N},
    {"acSubscribe", "Subscribe to the TARLO Newsletter...", 0, F::N},
    {"acAbout", "About", 4740, F::N},
};

MenuEntry act(std::string_view name, int helpContext = 0) { return {MenuEntry::Kind::Action, name, {}, helpContext, {}}; }
MenuEntry dash() { return {MenuEntry::Kind::Separator, {}, {}, 0, {}}; }
MenuEntry sub(std::string_view name, std::string_view caption, int helpContext, std::vector<MenuEntry> entries)
{
    return {MenuEntry::Kind::Submenu, name, caption, helpContext, std::move(entries)};
}

std::vector<MenuEntry> makeMenus()
{
    return {
        sub("File1", "&File", 0,
            {act("acSimsData"), act("acXmlData"), act("acCSVPupilImport"), dash(), act("acImportSystem"),
             act("acImpSchl"), act("acImportVorn"), dash(), act("acLaModuleCSVPupilImport"), dash(),
             sub("ImportAssessmentData1", "&Import assessment data", 4300,
                 {act("acBSquaredData"), act("acPivatsData"), act("acBareOnlineData", 4148), act("acImportCTF"),
                  act("acImportAM7"), act("acImportXls"), dash(), act("acPupilTransferImport")}),
             dash(),
             sub("ExportAssessmentData1", "&Export assessment data", 4310,
                 {act("acExportForLea"), act("acExportAnonymisedData"), act("acExportToVorn"), dash(),
                  act("acExportHistoricData"), act("acExportAM7"), act("acExportAM7EoKS"), act("acExportCtf"), dash(),
                  act("acPupilTransferExport"), dash(), act("acExportSystem")}),
             dash(), act("FileExit1")}),
        sub("Data1", "&Data", 0,
            {act("acBasicPupilData"), act("acBrowse"), act("acLookUpVornId"), dash(),
             sub("AdvancedTasks1", "&Advanced tasks", 4430,
                 {act("acBrowseHistory"), act("acSetExpectedLevels", 4415), act("acAddEvidence"), dash(),
                  act("acDeletePupil"), act("acEditUpn"), dash(), act("acRollForward")}),
             dash(),
             sub("Setup1", "S&etup", 4450,
                 {act("acSelect"), dash(), act("acClassCodes"), act("acMaintainUserQualTypes")})}),
        sub("Reports1", "&Reports", 0,
            {act("acSinglePupilReport"), dash(), act("acMultiPupilReport"), dash(), act("acProgressionGuidance"),
             act("acPercentileGraph"), act("acCompGraphNew1"), act("acCompGraphNew3"), dash(), act("acNoDataList")}),
        sub("Options1", "&Options", 4850, {act("acOptions"), dash(), act("acSetTarloYear", 4860)}),
        sub("Admin1", "&Admin", 0, {act("acLeavers"), dash(), act("acUsers"), act("acChangePassword")}),
        sub("System1", "&System", 4800,
            {act("acUpdate"), dash(), act("acReindex"), dash(), act("acPack"), dash(), act("acBackup"),
             act("acBackupRestore", 4810), dash(), act("acDiagnostics", 4820), act("acTarloHealthCheck", 4870), dash(),
             act("acSubmitExportForLea", 4880), act("acSubmitExportAnon", 4890)}),
        sub("Tools1", "&Tools", 4900,
            {act("acCTFViewer", 4910), dash(), act("acCTFDataViewer", 4920), act("acBSQViewer", 4930),
             act("acBareOnlineViewer", 4940)}),
        sub("Help1", "&Help", 0,
            {act("acHelpContents"), act("acHelpSearch"), dash(),
             sub("GuidanceNotes1", "&Guidance notes", 4725,
                 {act("acReadme"), act("acReadmeLA"), dash(), act("acInstallSchoolModule"), act("acInstallLAModule"),
                  dash(), act("acGettingStarted"), dash(), act("acInstFirstSIMSUser"), act("acInstFirstMISUser"),
                  act("acInstFirstNoMISUser"), act("acLAModuleCSVImport"), dash(), act("acBasicDataMaintenance"),
                  act("acAssessmentandModeration"), act("acInformTgtSetting"), dash(), act("acAnalysisandBenchmark"),
                  act("acTarloComparative"), dash(), act("acAssessmentBSQ"), act("acAssessmentPIVATS"),
                  act("acImportBareOnline"), act("acAssessmenCTF"), act("acAssessmentAM7"),
                  act("acAssessmentExcel"), dash(), act("acExportDataFromTarlo"), dash(), act("acSysManOptions"),
                  act("acMultipleTarloInstalls")}),
             dash(),
             sub("Reference1", "&Reference", 4728,
                 {act("acTarloScoringScheme"), dash(), act("acConvertBSquared"), dash(), act("acConvertPivats4"),
                  act("acConvertPivats5"), dash(), act("acCSVSpecification")}),
             dash(), act("acSupport", 4735), dash(), act("acWebsite"), act("acResourceCentre"), act("acSubscribe"),
             dash(), act("acAbout")}),
    };
}

}  // namespace

const std::vector<ActionDef> &mainActions() { return kActions; }

const ActionDef *findAction(std::string_view name)
{
    const auto it = std::find_if(kActions.begin(), kActions.end(), [&](const ActionDef &a) { return a.name == name; });
    return it == kActions.end() ? nullptr : &*it;
}

const std::vector<MenuEntry> &mainMenus()
{
    static const std::vector<MenuEntry> menus = makeMenus();
    return menus;
}

const std::vector<std::string_view> &toolBarActions()
{
    static const std::vector<std::string_view> bar = {"acBrowse",          "",
                                                      "acSinglePupilReport", "acMultiPupilReport", "",
                                                      "acProgressionGuidance", "acPercentileGraph",
                                                      "acCompGraphNew1",   "acCompGraphNew3"};
    return bar;
}

bool actionImplemented(std::string_view name)
{
    static const std::vector<std::string_view> built = {"FileExit1", "acUsers", "acChangePassword", "acAbout"};
    return std::find(built.begin(), built.end(), name) != built.end();
}

std::string notAvailableText(std::string_view caption)
{
    std::string plain;
    for (char c : caption)
        if (c != '&')
            plain += c;
    while (plain.ends_with('.'))
        plain.pop_back();
    return "\"" + plain + "\" is not available in this version of TARLO.";
}

}  // namespace tarlo::shell
