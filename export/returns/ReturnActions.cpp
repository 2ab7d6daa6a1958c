/*
 * Decides what happens around a return rather than making one: which kind to export, whether the
 * anonymised one is open yet, and what to do with an archive already logged. The decisions hang on
 * KsAraDate, the day collection starts, compared with today or with a logged row's time stamp. The
 * two submit functions take the newest log row of the year for their type and check that its file
 * still exists. SubmitAnonExport alone writes to the log, and only after a successful submission.
 */
#include "export/returns/ReturnActions.h"

#include <cstdio>

#include "core/GlobalVariables.h"
#include "core/StartupGlobals.h"
#include "core/audit/ExportLog.h"
#include "core/base/DayNumber.h"
#include "core/ui/UserInterface.h"
#include "export/common/ExportDirDlg.h"
#include "export/common/ReturnSubmission.h"
#include "export/returns/ReturnExport.h"

namespace tarlo::exports {

namespace {

using ui::Button;
using ui::MessageKind;

// "dddd, dd mmmm yyyy": "Sunday, 01 May 2011".
std::string longDateText(dbf::Date date) {
    // Starts with Sunday to match the index worked out below.
    static const char *const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char *const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    int y = 0, m = 0, d = 0;
    date.toYmd(y, m, d);
    // A date without a valid month, such as a blank one, gives an empty text; months[m - 1] would
    // otherwise read before the array.
    if (m < 1) return {};
    char text[64];
    // Day number 0 of the Julian count is a Monday, so adding 1 makes Sunday 0. For 1 May 2011 the
    // number is 2455683, and 2455684 % 7 is 0, Sunday.
    std::snprintf(text, sizeof text, "%s, %02d %s %04d", days[(date.julian + 1) % 7], d, months[m - 1], y);
    return text;
}

}  // namespace

std::string_view LaExportMode(const ReturnActionParts &parts, ui::UserInterface &ui, dbf::Date today) {
    // The question is put only in the system year and from KsAraDate on. With a start of 1 May, 30
    // April returns kExportLea unasked, while 1 May asks.
    if (parts.years.EffectiveYear != parts.years.SystemYear || today < parts.settings.KsAraDate) return kExportLea;
    // Any answer other than Yes selects the anonymised return.
    return ui.ask(MessageKind::Confirmation,
                  "Is the " + parts.installation.LaName +
                      " central Data Team collecting TARLO data this Summer on behalf of schools?\r\r    - we "
                      "suggest you click 'No' only if you are certain that TARLO data is not being collected "
                      "centrally this year.",
                  Button::Yes | Button::No) == Button::Yes
               ? kExportLea
               : kExportAnon;
}

bool AnonymisedExportOpen(const ReturnActionParts &parts, ui::UserInterface &ui, dbf::Date today) {
    // The start day itself already counts as open. No year is checked here, only the date.
    if (!(today < parts.settings.KsAraDate)) return true;
    const std::string year = parts.years.yearText();
    ui.inform(MessageKind::Information,
              "The purpose of this menu option is to allow the export of Summer " + year +
                  " assessment data, in an anonymised form, for submission to Quillon Ltd for inclusion in the "
                  "analysis used to generate TARLO's comparative data.\r\rYou will be able to export anonymised "
                  "assessment data for Summer " +
                  year + " for submission to Quillon Ltd for analysis from " + longDateText(parts.settings.KsAraDate) +
                  ".",
              kAnonymisedExportHelpContext);
    return false;
}

void SubmitExportForLea(const ReturnActionParts &parts, ui::UserInterface &ui) {
    const auto row = core::NewestExport(parts.exportLog, parts.years.yearText(), core::kLaExportType);
    // Nothing has been logged for this year, so there is nothing to show and no message either.
    if (!row) return;
    // The file must exist and the row must be later than the start of collection; otherwise the
    // warning below shows the logged details instead of instructions.
    if (core::loggedFileExists(*row) && row->timeStamp > core::dayNumberOf(parts.settings.KsAraDate)) {
        ShowLaSubmissionInstructions(ui, row->fileName);
        return;
    }
    ui.inform(MessageKind::Warning,
              "Creation of an export of TARLO data for transfer to your Local Authority has been logged as "
              "follows:\r\r" +
                  core::loggedExportLines(parts.exportLog.audit, *row) +
                  "\r\rThe file referred to existed when Tarlo was last started but cannot now be located; if you "
                  "use an automatic file transfer system such as AVCO or WebXChange, it is possible that you file "
                  "has now been moved to a 'Sent files' folder.");
}

void SubmitAnonExport(const ReturnActionParts &parts, ui::UserInterface &ui, ReturnSubmission &submission, double now) {
    // Done before the log is read, because submitAnonExport further down relies on the mail client
    // being known.
    submission.findDefaultMailClient();
    const auto row = core::NewestExport(parts.exportLog, parts.years.yearText(), core::kAnonExportType);
    if (!row) return;
    // Only a return of this year's collection that is still where it was made is sent.
    if (!core::loggedFileExists(*row) || !(row->timeStamp > core::dayNumberOf(parts.settings.KsAraDate))) {
        // The advice depends on which computer made the file. On this one a local file may be
        // deleted or out of reach; on another one the machine is named from the audit's computer
        // list, as a file on its local disk may not be reachable from here.
        const std::string where =
            row->compId == parts.exportLog.computer.ComputerId
                ? "If the file lies in a network folder, it is possible that the folder cannot currently be accessed "
                  "or that your account does not have the privileges to access this location; if the file lies on "
                  "a local disk of your machine, either the file has been deleted or it is in a location which you "
                  "do not have privileges to access."
                : "If the file lies in a network folder, it is possible that the folder cannot currently be "
                  "accessed; otherwise, the file was created on a local disk of the machine '" +
                      core::listedName(parts.exportLog.audit.ComputerNameList, row->compId) +
                      "', which may not be be accessible from this machine.";
        ui.inform(MessageKind::Warning,
                  "Creation of an export of anonymised TARLO data for analysis has been logged as follows:\r\r" +
                      core::loggedExportLines(parts.exportLog.audit, *row) +
                      "\r\rHowever, the file referred to above cannot now be located.\r\r" + where);
        return;
    }
    // The row is left unsent when the submission does not go through, so the same return can be
    // offered again later.
    if (!submission.submitAnonExport(row->fileName, true)) return;
    // Marks exactly the row whose file was sent, by its record number, with the time the caller
    // passed in.
    core::MarkExportSent(parts.exportLog, row->recno, now);
    submission.showReturnThanks();
}

}  // namespace tarlo::exports
