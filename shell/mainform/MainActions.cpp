/*
 * Holds the main window's actions, menus and tool bar as constant tables and hands them out by
 * reference. The action table carries captions, help contexts, hints and shortcuts; the menu tree
 * and the tool bar refer to its entries by name alone, and findAction turns such a name back into
 * its entry. Nothing here checks that a name used in a menu exists in the action table, so both
 * places have to be edited together. The tables hold string views on literals, which live as long
 * as the program, so callers may keep the views and references they get.
 */
#include "shell/mainform/MainActions.h"

#include <algorithm>

namespace tarlo::shell {

namespace {

// Each row gives name, caption, help context, then optionally hint, shortcut and design
// visibility, in the order of ActionDef's fields. A row that needs a later field must fill the
// earlier ones, hence the {} placeholders: {"acHelpContents", "Contents", 0, {}, "F1"} skips the
// hint to reach the shortcut. Names are the keys and must stay unique, because a lookup stops at
// the first match; captions may repeat, as "Readme" does for acReadme and acReadmeLA. The vector
// is filled during static initialisation, so static initialisers in other source files must not
// rely on it.
const std::vector<ActionDef> kActions = {
    // File
    {"acSimsData", "Copy/refresh data from SIMS", 4110},
    {"acXmlData", "Copy/refresh data from CTF or Spring School Census (SC1) file", 4123},
    {"acCSVPupilImport", "Copy/refresh data from CSV file", 4103},
    {"acImportSystem", "Import TARLO data files transferred from MAIN installation", 4143},
    {"acImpSchl", "Import TARLO data return from school", 4130},
    {"acImportVorn", "Import anonymised TARLO data return from LA", 4133},
    {"acLaModuleCSVPupilImport", "Create or refresh basic pupil records from CSV file", 4136},
    {"acBSquaredData", "Import results from B Squared data export file", 4146},
    {"acPivatsData", "Import results from PIVATS data export file", 4150},
    {"acBareOnlineData", "Import results from BAREonline data export file", 4148},
    {"acImportCTF", "Import results from Common Transfer file", 4270},
    {"acImportAM7", "Import results or targets from Assessment Manager 7 results file", 4280},
    {"acImportXls", "Import results or targets from Excel spreadsheet or CSV file", 4290},
    {"acPupilTransferImport", "Import TARLO data for a pupil transferred from another school", 4153},
    {"acExportForLea", "Export TARLO data for transfer to the TARLO LA Module", 4160},
    {"acExportAnonymisedData", "Export anonymised Tarlo data for transfer to Mervane Systems Ltd", 4170},
    {"acExportToVorn", "Export anonymised Tarlo data to Vorn Module", 4175},
    {"acExportHistoricData", "Export full historic TARLO data to Excel for your own analysis", 4200},
    {"acExportAM7", "Export full historic TARLO data to Assessment Manager 7 results file", 4190},
    {"acExportAM7EoKS", "Export 'End of Key Stage' results to Assessment Manager 7 results file", 4195},
    {"acExportCtf", "Export 'End of Key Stage' results to Common Transfer File for MIS", 4185},
    {"acPupilTransferExport", "Export TARLO data for a pupil transferring to another school", 4156},
    {"acExportSystem", "Export TARLO data files for transfer to a GUEST or CLASSROOM installation", 4215},
    {"FileExit1", "E&xit", 4260, "Exit|Quits the application"},
    // Data
    {"acBasicPupilData", "Basic pupil data", 4405},
    {"acBrowse", "TARLO assessment data", 4410},
    {"acLookUpVornId", "Look up Vorn Module Pupil ID", 4413},
    {"acBrowseHistory", "TARLO historic data", 4440, "TARLO historic assessment data"},
    {"acSetExpectedLevels", "Generate expected outcome levels", 4415},
    {"acAddEvidence", "Add an item of evidence for a group of pupils", 4420},
    {"acDeletePupil", "Delete pupil records", 4640},
    {"acEditUpn", "Edit Unique Pupil Numbers", 4460},
    {"acRollForward", "Roll data forward for new academic year", 4630},
    {"acSelect", "&Select pupils for TARLO assessment", 4620},
    {"acClassCodes", "&Maintain class codes", 4660},
    {"acMaintainUserQualTypes", "Maintain school-maintained qualification types", 4690},
    // Reports
    {"acSinglePupilReport", "Reports and graphs about individual pupils", 4510},
    {"acMultiPupilReport", "Reports and graphs about groups of pupils", 4520},
    {"acProgressionGuidance", "Key Stage transitions using Progression Materials", 4530},
    {"acPercentileGraph", "TARLO percentiles graph", 4540},
    {"acCompGraphNew1", "Comparison of progress vs expectations", 4550},
    {"acCompGraphNew3", "Comparison of progress vs value added median", 4560},
    {"acNoDataList", "Identify schools with no pupil records", 4680},
    // Options
    {"acOptions", "TARLO configuration options...", 4610},
    {"acSetTarloYear", "Set TARLO 'effective year'", 4860},
    // Admin
    {"acLeavers", "Identify leavers at end of 2006/2007", 4650},
    {"acUsers", "Maintain TARLO user accounts for this installation", 4625},
    {"acChangePassword", "Change your TARLO password", 4635},
    // System
    {"acUpdate", "Check for updates", 4730},
    {"acReindex", "Reindex TARLO database files", 4240},
    {"acPack", "Pack pupils database and remove redundant evidence", 4230},
    {"acBackup", "Back up TARLO database files", 4250},
    {"acBackupRestore", "Restore from backup", 4810},
    {"acDiagnostics", "Diagnostics", 4820},
    {"acTarloHealthCheck", "TARLO health check", 4870},
    {"acSubmitExportForLea", "How to submit exported TARLO data to your LA", 4880},
    {"acSubmitExportAnon", "Submit anonymised TARLO data for analysis", 4890},
    // The main window's hidden button: in no menu.
    {"btSplitFullReturn", "Split full return", 0, {}, {}, false},
    // Tools
    {"acCTFViewer", "CTF pupil data viewer", 4910},
    {"acCTFDataViewer", "CTF assessment data viewer", 4920},
    {"acBSQViewer", "B Squared export file viewer", 4930},
    {"acBareOnlineViewer", "BAREonline export file viewer", 4940},
    // Help
    {"acHelpContents", "Contents", 0, {}, "F1"},
    {"acHelpSearch", "Search for help on...", 0},
    {"acReadme", "Readme", 4725, {}, {}, false},
    {"acReadmeLA", "Readme", 4725, {}, {}, false},
    {"acInstallSchoolModule", "Installing the TARLO School Module", 4725, {}, {}, false},
    {"acInstallLAModule", "Installing the TARLO LA module", 4725, {}, {}, false},
    {"acGettingStarted", "Getting started with TARLO", 4725},
    {"acInstFirstSIMSUser", "Transferring basic pupil data for SIMS users", 4725},
    {"acInstFirstMISUser", "Transferring basic pupil data for MIS types other than SIMS", 4725},
    {"acInstFirstNoMISUser", "Transferring basic pupil data for schools with no MIS", 4725},
    {"acLAModuleCSVImport", "Maintaining LA Module basic pupil data by import from CSV file", 4725},
    {"acBasicDataMaintenance", "Data maintenance in TARLO", 4725},
    {"acAssessmentandModeration", "Assessment and moderation in TARLO", 4725},
    {"acInformTgtSetting", "Using TARLO to inform target setting", 4725},
    {"acAnalysisandBenchmark", "Analysis and bench-marking in TARLO", 4725},
    {"acTarloComparative", "TARLO's comparative data", 4725},
    {"acAssessmentBSQ", "Import assessment results from B Squared", 4725},
    {"acAssessmentPIVATS", "Import assessment results from PIVATS", 4725},
    {"acImportBareOnline", "Import assessment results from BAREonline", 4725},
    {"acAssessmenCTF", "Import assessment results from Common Transfer File", 4725},
    {"acAssessmentAM7", "Import results or targets from SIMS Assessment Manager 7", 4725},
    {"acAssessmentExcel", "Import results or targets from Excel spreadsheet or CSV file", 4725},
    {"acExportDataFromTarlo", "Exporting results or targets from TARLO", 4725},
    {"acSysManOptions", "System Manager and Administrator options in TARLO", 4725},
    {"acMultipleTarloInstalls", "Managing multiple TARLO installations", 4725},
    {"acTarloScoringScheme", "TARLO scoring scheme", 4728},
    {"acConvertBSquared", "Converting B Squared levels to TARLO levels", 4728},
    {"acConvertPivats4", "Converting PIVATS 4 levels to TARLO levels", 4728},
    {"acConvertPivats5", "Converting PIVATS 5 levels to TARLO levels", 4728},
    {"acCSVSpecification", "CSV pupil data specification for TARLO", 4728},
    {"acSupport", "Support", 4735},
    {"acWebsite", "Visit the TARLO website...", 0},
    {"acResourceCentre", "Visit the TARLO Resource Centre...", 0},
    {"acSubscribe", "Subscribe to the TARLO Newsletter...", 0},
    {"acAbout", "About", 4740},
};

// Makes a menu item that carries just the action's name; the caption stays empty because an action
// supplies its own. A help context of 0 means that the item sets none, so act("acSimsData") leaves
// the 4110 in the action table as the one number for that command. The contexts passed explicitly
// in the menus below repeat the action's own number, for example 4810 for acBackupRestore, so a
// change to one of them has to be made in both tables.
MenuEntry act(std::string_view name, int helpContext = 0) {
    // The braces fill MenuEntry by position: kind, name, caption, help context, entries.
    // Reordering or inserting fields in the struct changes what these three helpers build, and
    // name and caption have the same type, so the compiler would not notice if those two were
    // swapped.
    return {MenuEntry::Kind::Action, name, {}, helpContext, {}};
}
// A separator is told apart by its kind, so code that walks the menus should test the kind before
// it looks up a name: a separator has neither a name nor entries.
MenuEntry dash() { return {MenuEntry::Kind::Separator, {}, {}, 0, {}}; }
// Makes a submenu, or a top-level menu when it stands directly in the outer list. Its name is an
// object name such as "File1" and not an action, so it must not be passed to findAction, which
// would return null for it. The ampersand in the caption marks the keyboard mnemonic, as in Qt
// menu texts: "S&etup" answers to E, which leaves the S of other entries alone.
MenuEntry sub(std::string_view name, std::string_view caption, int helpContext, std::vector<MenuEntry> entries) {
    // The entries arrive by value and are moved on, so a whole branch of the tree changes hands
    // here without its nested vectors being copied once more.
    return {MenuEntry::Kind::Submenu, name, caption, helpContext, std::move(entries)};
}

// Builds the complete menu tree from the inside out: the innermost act and dash entries become
// vectors, sub wraps each vector, and the outer list collects the top-level menus. Action names
// must match the action table letter for letter, including spellings such as acAssessmenCTF,
// because a misspelt name still compiles and shows up only when a lookup returns null. Visibility
// is not decided here; entries such as acReadme and acInstallLAModule stand in the tree although
// the action table marks them as not visible at design.
std::vector<MenuEntry> makeMenus() {
    // The position of each top-level menu is its number for callers, from File at 0 to Help at 7.
    // A new menu put in before Reports, say, would move Reports from 2 to 3 and shift all those
    // after it, so code that addresses menus by number would have to change with it.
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
                 {act("acReadme"),
                  act("acReadmeLA"),
                  dash(),
                  act("acInstallSchoolModule"),
                  act("acInstallLAModule"),
                  dash(),
                  act("acGettingStarted"),
                  dash(),
                  act("acInstFirstSIMSUser"),
                  act("acInstFirstMISUser"),
                  act("acInstFirstNoMISUser"),
                  act("acLAModuleCSVImport"),
                  dash(),
                  act("acBasicDataMaintenance"),
                  act("acAssessmentandModeration"),
                  act("acInformTgtSetting"),
                  dash(),
                  act("acAnalysisandBenchmark"),
                  act("acTarloComparative"),
                  dash(),
                  act("acAssessmentBSQ"),
                  act("acAssessmentPIVATS"),
                  act("acImportBareOnline"),
                  act("acAssessmenCTF"),
                  act("acAssessmentAM7"),
                  act("acAssessmentExcel"),
                  dash(),
                  act("acExportDataFromTarlo"),
                  dash(),
                  act("acSysManOptions"),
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

// Hands out the table itself and not a copy. The reference stays valid for the whole run, and the
// vector is const, so neither its order nor its entries change under a caller that walks it.
const std::vector<ActionDef> &mainActions() { return kActions; }

// Searches the table from the top and compares the whole name, with case: "acBrowse" is found,
// "acbrowse" is not, and neither is matched by "acBrowseHistory". An unknown name gives null,
// which callers must test for, as MainFormLogic::captionOf does. The search is linear, which is
// fine for a table of this size but not meant for tight loops.
const ActionDef *findAction(std::string_view name) {
    const auto it = std::find_if(kActions.begin(), kActions.end(), [&](const ActionDef &a) { return a.name == name; });
    // The pointer leads into the constant vector, which never grows or reallocates, so it may be
    // kept and must not be deleted.
    return it == kActions.end() ? nullptr : &*it;
}

const std::vector<MenuEntry> &mainMenus() {
    // The tree is built at the first call and kept from then on. C++ guarantees that a local
    // static is initialised once even if two threads arrive together, and building it on demand
    // avoids any dependence on the order in which source files are initialised.
    static const std::vector<MenuEntry> menus = makeMenus();
    return menus;
}

// The order of the list is the order on the bar. Apart from the separators, each entry is an
// action name and has to exist in the action table; a tool bar builder must handle the separators
// before it looks a name up, since they have no action behind them.
const std::vector<std::string_view> &toolBarActions() {
    static const std::vector<std::string_view> bar = {"acBrowse",
                                                      "",
                                                      "acSinglePupilReport",
                                                      "acMultiPupilReport",
                                                      "",
                                                      "acProgressionGuidance",
                                                      "acPercentileGraph",
                                                      "acCompGraphNew1",
                                                      "acCompGraphNew3"};
    return bar;
}

}  // namespace tarlo::shell
