/*
 * Runs one print or save of a pupil's page and reports how it ended. runPupilOutput holds the
 * tables, makes the form, hands its report to the printing service or to saveWithPageList, and
 * turns either answer into one outcome. For a table to return to its record, keepTablePosition
 * must have filled the services' callbacks before the run.
 */
#include "reports/common/PupilReportOutput.h"

#include <stdexcept>

#include "core/dbf/cursor/Cursor.h"
#include "core/ui/UserInterface.h"
#include "reports/dispatch/ReportDispatcher.h"
#include "reports/document/Report.h"

namespace tarlo::reports {

PlainPupilReportForm::PlainPupilReportForm(std::unique_ptr<Report> report) : report_(std::move(report)) {}
// Defaulted here, where Report is a complete type: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
PlainPupilReportForm::~PlainPupilReportForm() = default;

std::string evidenceFileNamePrefix(core::Year year) {
    if (!year.known()) return "TARLO Evidence for All Years for ";
    return "TARLO Evidence for " + year.text() + " for ";
}

std::string pupilOutputFileName(const PupilOutput &output, const std::string &forename, const std::string &surname) {
    return output.fileNamePrefix + forename + " " + surname;
}

void keepTablePosition(PupilOutputServices &services, dbf::Cursor &table) {
    // Both callbacks share this number; 0 means nothing to restore, as for a closed or empty
    // table. They replace any callbacks set earlier and refer to the table, which must outlive
    // them.
    auto kept = std::make_shared<std::uint32_t>(0);
    services.holdTables = [&table, kept] { *kept = table.isOpen() && !table.isEmpty() ? table.recno() : 0; };
    services.releaseTables = [&table, kept] {
        if (*kept > 0 && table.isOpen()) table.goTo(*kept);
    };
}

namespace {

class TablesHeld {
public:
    explicit TablesHeld(PupilOutputServices &s) : s_(s) {
        if (s_.holdTables) s_.holdTables();
    }
    ~TablesHeld() {
        if (s_.releaseTables) s_.releaseTables();
    }
    TablesHeld(const TablesHeld &) = delete;
    TablesHeld &operator=(const TablesHeld &) = delete;

private:
    PupilOutputServices &s_;
};

}  // namespace

PupilOutputResult runPupilOutput(PupilOutputAction action, const PupilOutput &output, const std::string &forename,
                                 const std::string &surname, PupilOutputServices &services) {
    PupilOutputResult result;
    // Every member of the family has its form: one without is a fault of the program, not of the data.
    if (!output.makeForm) throw std::logic_error("The report \"" + output.reportName + "\" has no form");
    // Declared before the form, so the form is destroyed first and the tables are released last,
    // on a return or an exception alike.
    TablesHeld held(services);
    std::unique_ptr<PupilReportForm> form = output.makeForm();
    if (!form) {
        result.outcome = PupilOutputOutcome::Failed;
        return result;
    }
    if (action == PupilOutputAction::Print) {
        result.outcome =
            services.printing.printWithSetup(form->report()) ? PupilOutputOutcome::Done : PupilOutputOutcome::Cancelled;
        return result;
    }
    const SaveResult saved = saveWithPageList(services.ui, form->report(), services.savedReportsFolder,
                                              pupilOutputFileName(output, forename, surname));
    // Empty unless the save succeeded.
    result.path = saved.path;
    switch (saved.outcome) {
    case SaveOutcome::Saved: result.outcome = PupilOutputOutcome::Done; break;
    case SaveOutcome::Cancelled: result.outcome = PupilOutputOutcome::Cancelled; break;
    case SaveOutcome::Failed: result.outcome = PupilOutputOutcome::Failed; break;
    }
    return result;
}

}  // namespace tarlo::reports
