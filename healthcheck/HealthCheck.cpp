/*
 * Works out how fresh the school's pupil list and current results are and hands the findings to a
 * callback for display. RunHealthCheck opens and orders the tables, narrows the current year to
 * the selected pupils, runs the caller's validation and then calls GatherHealthCheck. That
 * function reads the import log first, then the current history, because the result texts and the
 * alarm depend on both answers together. Tables it opens itself are closed again on the normal
 * path, while those already open stay open.
 */
#include "healthcheck/HealthCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/GlobalVariables.h"
#include "core/StartupGlobals.h"
#include "core/base/CursorReading.h"
#include "core/base/Dates.h"
#include "core/base/DayNumber.h"
#include "core/base/Format.h"
#include "core/catalogue/TableFields.h"
#include "core/modules/TdmAudit.h"
#include "core/modules/TdmPupilData.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/expr/Expression.h"
#include "core/dbf/os/File.h"
#include "core/pupildata/AuditMethods.h"
#include "core/pupildata/ContextBinding.h"
#include "core/ui/UserInterface.h"

namespace tarlo::healthcheck {

namespace {

namespace Log = fields::ImportLog;
namespace History = fields::History;

using core::TableComponent;

// Far above every threshold: what an age is when nothing was logged.
constexpr long kNever = 1'000'000;

constexpr const char *kTablesNotOpened =
    "Cannot open required tables in exclusive mode - process aborted.  Please ensure no other users are running "
    "TARLO";

// Tests for the file on disk, not whether the table is open; a table with no file name counts as
// missing.
bool exists(const TableComponent &table) {
    return !table.fileName().empty() && dbf::os::resolveExisting(table.filePath()).has_value();
}

// Rounds down, so 10.0 to 12.9 is 2 days, and a start half a day ahead of `to` gives -1.
long wholeDays(double from, double to) { return static_cast<long>(std::floor(to - from)); }

// A method's description without its leading words ("Pupil data import - ", "Import from ").
std::string methodSource(const core::AuditGlobals &audit, int methodId, std::size_t skip) {
    const auto &list = audit.MethodDescriptions;
    // An unknown id or a description no longer than `skip` gives empty text, and the sentence
    // built from it then ends after "from ".
    if (methodId < 0 || methodId >= static_cast<int>(list.size())) return {};
    const std::string &d = list[static_cast<std::size_t>(methodId)];
    return d.size() > skip ? d.substr(skip) : std::string();
}

struct LogRow {
    bool found = false;
    int methodId = 0;
    double timeStamp = 0;
    std::string fileStamp;
};

// The newest row of the import log for the year and data type.
LogRow newestImport(TableComponent &log, const std::string &year, const std::string &type) {
    LogRow row;
    // The first row in this order is taken as the newest, so the choice rests on how this index
    // sorts.
    log.setOrder("YRTYPTIME");
    log.setFilter("YEAR==" + dbf::expr::quoteLiteral(year) + ".and.DATATYPE==" + dbf::expr::quoteLiteral(type));
    if (log.first() && !log.eof()) {
        row.found = true;
        row.methodId = static_cast<int>(log.field(Log::METHOD_ID.name).asNumber());
        row.timeStamp = log.field(Log::TIMESTAMP.name).asNumber();
        row.fileStamp = core::trimmedText(log, Log::FILE_STAMP.name);
    }
    // Only the filter is dropped; a log that was already open stays in this order.
    log.clearFilter();
    return row;
}

// Matches anywhere in the subject and is case-sensitive.
bool containsTarget(const std::string &subject) {
    return subject.find("T1") != std::string::npos || subject.find("T2") != std::string::npos;
}

// None means the history is missing or empty. RollForward means its last record is a roll-forward,
// and NoManualResultUpdate that it is something else with no manual result edit found.
enum class EditMethod { None, RollForward, NoManualResultUpdate, ManualEdit };

}  // namespace

Age ageOf(long days) {
    Age a;
    a.days = days;
    // Level and warning are set separately: 10 days is still Ok but shows the warning, 21 and 42
    // are both Caution, and 43 is Alarm.
    a.level = days > 42 ? Level::Alarm : days >= 21 ? Level::Caution : Level::Ok;
    a.warningShown = days > 7;
    return a;
}

long daysSinceFileStamp(std::string_view fileStamp, double now) {
    // Only the date counts, so a stamp from late yesterday is already one day old this morning. A
    // stamp dated tomorrow also comes out as -1.
    const dbf::Date day = core::parseDateTime(fileStamp).date;
    if (day.isBlank()) return -1;
    return wholeDays(core::dayNumberOf(day), now);
}

HealthCheckResults GatherHealthCheck(const HealthCheckParts &parts, double now) {
    HealthCheckResults r;
    const std::string year = parts.years.yearText();
    const std::string previous = parts.years.yearText(-1);
    const std::string span = previous + "/" + year;
    r.caption = "Tarlo " + year + " health check results...";
    // These installations get the caption alone, and no table is touched.
    if (parts.installation.LaModule || !parts.settings.MainInstallation) {
        r.lowerPanels = false;
        return r;
    }

    // The pupil list and the results imports, from the import log.
    TableComponent &log = parts.auditTables.taImportLog;
    LogRow pupils, results;
    if (exists(log)) {
        const bool wasOpen = log.isOpen();
        if (!wasOpen) log.open();
        pupils = newestImport(log, year, "PUP");
        results = newestImport(log, year, "RES");
        if (!wasOpen) log.close();
    }
    if (pupils.found && (parts.settings.MisSims || parts.settings.MisCtf)) {
        r.pupilLine = true;
        // 20 is the length of "Pupil data import - ", which leaves just the source's name.
        r.pupilIntro = "Last refresh of pupil data by import from " + methodSource(parts.audit, pupils.methodId, 20);
        r.pupilTimeStamp = core::dayNumberText(pupils.timeStamp);
        r.pupilFileStamp = core::dateTimeShown(pupils.fileStamp);
        long n = daysSinceFileStamp(pupils.fileStamp, now);
        // A file stamp without a date, or dated in the future, falls back to the time the import
        // was logged.
        if (n < 0) n = wholeDays(pupils.timeStamp, now);
        r.pupilWarning = "Pupil records in TARLO do not reflect any changes in your school in the past " +
                         std::to_string(n) + " days";
        r.pupilAge = ageOf(n);
    }

    // Starting both ages this high lets the minimum further down ignore whichever source has
    // nothing logged.
    long resultsAge = kNever;
    if (results.found) {
        r.resultsImported = true;
        r.resultsRefreshIntro = "Last refresh of current results for " + span + " by import from " +
                                methodSource(parts.audit, results.methodId, 12);
        r.resultsTimeStamp = core::dayNumberText(results.timeStamp);
        r.resultsFileStamp = core::dateTimeShown(results.fileStamp);
        resultsAge = daysSinceFileStamp(results.fileStamp, now);
        if (resultsAge < 0) resultsAge = wholeDays(results.timeStamp, now);
    }

    // The newest manual edit of a result (target edits do not count) from the current history.
    long editAge = kNever;
    EditMethod edit = EditMethod::None;
    TableComponent &history = parts.auditTables.taHistoryMinus(0);
    if (exists(history)) {
        const bool wasOpen = history.isOpen();
        if (!wasOpen) history.open();
        history.clearFilter();
        history.setOrder("");
        // Read with the filter cleared, so a roll-forward counts only when it is the very last
        // record of the history.
        if (history.last() && !history.bof()) {
            const int rollForward = core::auditMethodId(parts.audit, "AUD_RollForward");
            const int manual = core::auditMethodId(parts.audit, "AUD_ManualEdit");
            if (static_cast<int>(history.field(History::METHOD_ID.name).asNumber()) == rollForward) {
                edit = EditMethod::RollForward;
            } else {
                edit = EditMethod::NoManualResultUpdate;
                history.setFilter("METHOD_ID=" + std::to_string(manual));
                // Walks back from the latest manual edit, passing over target edits, and stops at
                // the first result edit. If every one is a target edit, the state stays
                // NoManualResultUpdate.
                for (bool on = history.last(); on && !history.bof(); on = history.prev()) {
                    if (containsTarget(core::trimmedText(history, History::SUBJECT.name))) continue;
                    const double stamp = history.field(History::TIMESTAMP.name).asNumber();
                    edit = EditMethod::ManualEdit;
                    editAge = wholeDays(stamp, now);
                    r.manualUpdateShown = true;
                    r.manualUpdateTimeStamp = core::dayNumberText(stamp);
                    r.resultsUpdateIntro = "Last manual update of current results for " + span;
                    break;
                }
                history.clearFilter();
            }
        }
        if (!wasOpen) history.close();
    }

    // A manual edit has already set its own heading, so this covers the rest. With an import
    // logged but the history empty or ending in a roll-forward, the text says the details cannot
    // be verified.
    if (edit != EditMethod::ManualEdit) {
        if (!results.found) {
            if (edit == EditMethod::None)
                r.resultsUpdateIntro = "No current results for " + span + " logged";
            else if (edit == EditMethod::RollForward)
                r.resultsUpdateIntro = "Results for " + span + " not updated since roll-forward from Tarlo " + previous;
            else
                r.resultsUpdateIntro = "No manual updates to current results for " + span + " logged";
        } else if (edit == EditMethod::NoManualResultUpdate) {
            r.resultsUpdateIntro = "No manual updates to current results for " + span + " logged";
        } else {
            r.resultsUpdateIntro = "Cannot verify last refresh details from audit log";
        }
    }
    // Here both ages are still kNever, so the alarm is set directly and no day count is shown.
    if (!results.found && edit != EditMethod::ManualEdit) {
        r.resultsNeverUpdated = true;
        r.resultsUpdateIntroAlarm = true;
        r.resultsAge.level = Level::Alarm;
    } else {
        // The fresher source wins: an import 30 days old with a manual edit 5 days old gives 5
        // days, which is Ok without a warning. At least one age is real in this branch.
        const long n = std::min(resultsAge, editAge);
        r.resultsWarning = "Results last update " + std::to_string(n) + " days ago";
        r.resultsAge = ageOf(n);
        // Turns the update text to alarm even when the age itself is Ok.
        if (results.found && (edit == EditMethod::None || edit == EditMethod::RollForward))
            r.resultsUpdateIntroAlarm = true;
    }

    // Pupils with unverified automatic targets.
    if (exists(history) && parts.pupilData.taMinus0.isOpen()) {
        // The current-year table must already be open, as it is not opened here; only the history
        // is.
        const bool wasOpen = history.isOpen();
        if (!wasOpen) history.open();
        history.clearFilter();
        history.setOrder("PUPSUBDATM");
        history.first();
        TableComponent &current = parts.pupilData.taMinus0;
        // The count covers the whole current year, so the caller's filter, such as the SELECTED
        // one set by RunHealthCheck, is lifted and put back afterwards.
        const std::string filter = current.filter();
        current.clearFilter();
        r.unverifiedPupils = core::CountUnverifiedAutoTargets(
            core::targetCheckContext(parts.targets, parts.aspects, parts.audit), current, history);
        if (!filter.empty()) current.setFilter(filter);
        if (!wasOpen) history.close();
    }
    if (r.unverifiedPupils > 0)
        r.unverifiedText = "Unverified targets found for " + std::to_string(r.unverifiedPupils) + " pupils";
    return r;
}

bool RunHealthCheck(const HealthCheckParts &parts, ui::UserInterface &ui, const HealthCheckServices &services) {
    core::TdmPupilData &pd = parts.pupilData;
    try {
        // The selected pupils of the current year with every earlier year beside them, each on
        // its own (no year follows the current pupil), and the register the validation reads.
        for (int slot = 0; slot <= parts.years.YearsSince2000 && slot < core::kSlotCount; ++slot) {
            // Slot 0 is the current year and keeps its master link, if any; higher slots are
            // earlier years.
            TableComponent &table = pd.taMinus(slot);
            if (slot > 0) table.clearMaster();
            if (!table.isOpen()) {
                // A year without a file is skipped quietly, even the current one, which is why
                // later steps test taMinus0.isOpen().
                if (!exists(table)) continue;
                table.open();
            }
            if (table.order() != "PUPIL_ID") table.setOrder("PUPIL_ID");
        }
        // The register has no such test for a missing file, so a DbfError from opening it ends the
        // check with the message below.
        if (!pd.taPupils.isOpen()) pd.taPupils.open();
        if (pd.taPupils.order() != "PUPIL_ID") pd.taPupils.setOrder("PUPIL_ID");
        if (pd.taMinus0.isOpen()) {
            pd.taMinus0.setFilter("SELECTED");
            pd.taMinus0.first();
        }
    } catch (const dbf::DbfError &) {
        ui.inform(ui::MessageKind::Error, kTablesNotOpened);
        return false;
    }
    // Ends without a message because the callback has shown its own error list. With no callback
    // or no open current year, validation is skipped.
    if (services.validate && pd.taMinus0.isOpen() && !services.validate("ExportLea")) return false;

    HealthCheckResults results;
    try {
        // Without a supplied clock the local time is used.
        results = GatherHealthCheck(parts, services.clock ? services.clock() : core::localDayNumberNow());
    } catch (const dbf::DbfError &e) {
        ui.inform(ui::MessageKind::Error, std::string("The health check could not read the audit tables:\r\r") +
                                              e.what());
        return false;
    }
    // Reached only with complete findings; the result is true even when there is no callback to
    // show them.
    if (services.show) services.show(results);
    return true;
}

}  // namespace tarlo::healthcheck
