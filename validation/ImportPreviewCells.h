#pragma once
// What the assessment-import preview report (reports/defs/TfmImportPreviewReport.h) prints in its
// aspect cells, by member and mode: in "DataReport" the level of the staged code (or of the score
// converted on the NC or PS scale for the CTF, Excel/CSV and AM7 members); in "InvalidScores" the
// staged value that fails the member's check, and which rows fail it.

#include <string>

#include "reports/defs/TfmImportPreviewReport.h"

namespace tarlo::core {
class TableComponent;
struct CurrentUser;
struct ImportSourceTexts;
struct InstallationFlags;
struct LookupLists;
struct SettingsGlobals;
struct YearGlobals;
}  // namespace tarlo::core

namespace tarlo::validation {

// Fills `request.cell` and `request.failsCheck` for its form class, mode and variant over the
// staging table, with the level table and PIVATS cross-references of `lists`.
void setImportPreviewRules(reports::ImportPreviewReportRequest &request, const core::LookupLists &lists,
                           core::TableComponent &staging);

// What a member's request reads: the lists of its aspects, and what its heading and footer print.
struct ImportPreviewParts {
    const core::LookupLists &lookups;
    const core::YearGlobals &years;
    const core::SettingsGlobals &settings;
    const core::CurrentUser &user;
    const core::InstallationFlags &installation;
};

// The request of a member: texts, support lines, footer, the member's aspect list (the linked
// aspects of the source, or the aspects importable from CTF or Excel). `kind` names the results
// the Excel/CSV and AM7 previews list ("Assessment results"); it is printed in lower case, and
// the other members do not print it.
reports::ImportPreviewReportRequest importPreviewRequest(const ImportPreviewParts &parts, const std::string &formClass,
                                                         const std::string &mode, const std::string &variant,
                                                         const std::string &kind = {});

}  // namespace tarlo::validation
