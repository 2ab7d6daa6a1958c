#pragma once
// What the main window's return actions decide before (or instead of) an export: which return
// the LA export makes in the collection window, whether the anonymised return may be made yet,
// and where the last LA archive went.

#include <string_view>

#include "core/audit/AuditLogParts.h"
#include "core/dbf/Value.h"

namespace tarlo::core {
struct InstallationFlags;
struct SettingsGlobals;
struct YearGlobals;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::exports {

class ReturnSubmission;

inline constexpr int kAnonymisedExportHelpContext = 4170;

// What the return actions read: the years, the collection window (KSARA_DATE), the LA's name and
// the export log.
struct ReturnActionParts {
    const core::YearGlobals &years;
    const core::SettingsGlobals &settings;
    const core::InstallationFlags &installation;
    core::AuditLogParts exportLog;
};

// acExportForLea: "ExportLea", except in the release year from KSARA_DATE on, when the user says
// whether the LA's Data Team collects the data (No: "ExportAnon").
std::string_view LaExportMode(const ReturnActionParts &parts, ui::UserInterface &ui, dbf::Date today);
// acExportAnonymisedData, before its frame: false, after saying from when it can be made, before
// KSARA_DATE.
bool AnonymisedExportOpen(const ReturnActionParts &parts, ui::UserInterface &ui, dbf::Date today);
// acSubmitExportForLea: the instructions for the newest LA archive of the year, or where it was
// when it cannot be found now; nothing when none was logged.
void SubmitExportForLea(const ReturnActionParts &parts, ui::UserInterface &ui);
// acSubmitExportAnon and the start-up reminder: the newest anonymised return of the year sent by
// e-mail (the user asked first); its log row marked sent, with thanks, when both e-mails went.
// A return no longer where it was made, or made before this year's KSARA_DATE, is not sent: the
// warning names the logged file and says why it may not be found.
void SubmitAnonExport(const ReturnActionParts &parts, ui::UserInterface &ui, ReturnSubmission &submission, double now);

}  // namespace tarlo::exports
