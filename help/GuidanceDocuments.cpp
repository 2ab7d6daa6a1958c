/*
 * Maps Help menu actions to PDF file names and opens the one that belongs to an action. The table
 * is the single list: registerHelpActions walks it to decide which actions get a handler, and
 * documentFileFor searches it again when a handler runs. The support text is put together
 * separately, from the settings.
 */
#include "help/GuidanceDocuments.h"

#include <algorithm>

#include "core/StartupGlobals.h"
#include "core/desktop/DesktopOpener.h"
#include "core/ui/UserInterface.h"

namespace tarlo::help {

const std::vector<GuidanceDocument> &guidanceDocuments() {
    // Built on the first call and shared from then on. The entries are views of string literals,
    // so they stay valid for the whole run. An action is matched by exact, case-sensitive
    // comparison, so its spelling here must equal the name used in the action registry. An empty
    // file name keeps the action in the list without a document.
    static const std::vector<GuidanceDocument> documents = {
        {"acReadme", "Readme TARLO.pdf"},
        {"acReadmeLA", "Readme TARLO LA Module.pdf"},
        {"acInstallSchoolModule", ""},
        {"acInstallLAModule", ""},
        {"acGettingStarted", "Getting started with TARLO.pdf"},
        {"acInstFirstSIMSUser", "Transferring basic pupil data for SIMS users.pdf"},
        {"acInstFirstMISUser", "Transferring basic pupil data for MIS types other than SIMS.pdf"},
        {"acInstFirstNoMISUser", "Transferring basic pupil data for schools with no MIS.pdf"},
        {"acLAModuleCSVImport", "Maintaining LA Module basic pupil data by import from CSV file.pdf"},
        {"acBasicDataMaintenance", "Data maintenance in TARLO.pdf"},
        {"acAssessmentandModeration", "Assessment and moderation in TARLO.pdf"},
        {"acInformTgtSetting", "Using TARLO to inform target setting.pdf"},
        {"acAnalysisandBenchmark", "Analysis and bench-marking in TARLO.pdf"},
        {"acTarloComparative", "TARLO comparative data.pdf"},
        {"acAssessmentBSQ", "Import results from B Squared.pdf"},
        {"acAssessmentPIVATS", "Import results from PIVATS.pdf"},
        {"acImportBareOnline", "Import results from BAREonline.pdf"},
        {"acAssessmenCTF", "Import results from Common Transfer File.pdf"},
        {"acAssessmentAM7", "Import results or targets from SIMS Assessment Manager 7.pdf"},
        {"acAssessmentExcel", "Import results or targets from Excel spreadsheet or CSV file.pdf"},
        {"acExportDataFromTarlo", "Exporting results and targets from TARLO.pdf"},
        {"acSysManOptions", "System Manager and Administrator options.pdf"},
        {"acMultipleTarloInstalls", "Managing multiple TARLO installations.pdf"},
        {"acTarloScoringScheme", "TARLO scoring scheme.pdf"},
        {"acConvertBSquared", "Converting B Squared levels to TARLO levels.pdf"},
        {"acConvertPivats4", "Converting PIVATS 4 levels to TARLO levels.pdf"},
        {"acConvertPivats5", "Converting PIVATS 5 levels to TARLO levels.pdf"},
        {"acCSVSpecification", "CSV pupil data specification for TARLO.pdf"},
    };
    return documents;
}

std::optional<std::string> documentFileFor(std::string_view action, bool laEdition) {
    // The edition is checked before the table, which holds one name per action. For
    // acCSVSpecification the LA edition gets the LA Module file, and other editions fall through
    // to the table's "CSV pupil data specification for TARLO.pdf".
    if (action == "acCSVSpecification" && laEdition)
        return std::string("CSV pupil data specification for TARLO LA Module.pdf");
    const auto &all = guidanceDocuments();
    const auto it = std::find_if(all.begin(), all.end(), [&](const GuidanceDocument &d) { return d.action == action; });
    // An unknown action and one with an empty file name give the same answer, so a caller cannot
    // tell them apart.
    if (it == all.end() || it->fileName.empty()) return std::nullopt;
    return std::string(it->fileName);
}

void OpenGuidanceDocument(ui::UserInterface &ui, core::DesktopOpener &opener, std::string_view action, bool laEdition,
                          const std::string &programFolder) {
    // An action without a document ends here silently, with no message to the user.
    if (const auto file = documentFileFor(action, laEdition)) core::ShellOpenFile(ui, opener, *file, programFolder);
}

std::string SupportText(const core::SettingsGlobals &settings) {
    // The help line replaces the other two texts and is not added to them. Without it they are
    // joined by a blank line, and the separator is there even if one of them is empty.
    if (!settings.SupportHelpLine.empty()) return settings.SupportHelpLine;
    return settings.SupportHelpTech + "\r\r" + settings.SupportHelpOper;
}

}  // namespace tarlo::help
