#pragma once
// Print and Save of the per-pupil window: one family for its report and graph pages and for its
// notes, qualifications and evidence lists. Print creates the page's report form, shows the
// printer set-up and prints unless the user cancelled it; Save offers the three-entry list
// (PDF, pictures, RTF) in the data tree's "Saved reports" folder under the page's file-name
// prefix followed by the pupil's name. The form is made for one output and freed afterwards,
// and the pupil's tables are put back where they were on every way out.
//
// A page whose report form does not exist in this version says so, as the dispatcher does.

#include <functional>
#include <memory>
#include <string>

#include "core/base/Year.h"
#include "reports/common/SaveReport.h"

namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::reports {

class Report;

// A report form made for one print or save.
class PupilReportForm {
public:
    virtual ~PupilReportForm() = default;
    virtual Report &report() = 0;
};

// A form that is nothing but its report.
class PlainPupilReportForm : public PupilReportForm {
public:
    explicit PlainPupilReportForm(std::unique_ptr<Report> report);
    ~PlainPupilReportForm() override;
    Report &report() override { return *report_; }

private:
    std::unique_ptr<Report> report_;
};

// The printer set-up, then printing unless it was cancelled. The Qt layer shows the print
// dialog (reports/qt/ReportPrinter.h); tests record.
class ReportPrinting {
public:
    virtual ~ReportPrinting() = default;
    // True when the report was printed.
    virtual bool printWithSetup(Report &report) = 0;
};

enum class PupilOutputAction { Print, Save };

// One member of the family.
struct PupilOutput {
    // The dispatcher's name of the report ("IndividualPupilPLevelReport").
    std::string reportName;
    // The proposed file name's beginning, followed by forename, a blank and surname.
    std::string fileNamePrefix;
    // Makes the form for the pupil on screen. Required: runPupilOutput throws std::logic_error
    // without it.
    std::function<std::unique_ptr<PupilReportForm>()> makeForm;
};

struct PupilOutputServices {
    ui::UserInterface &ui;
    ReportPrinting &printing;
    std::string savedReportsFolder;
    // Around the output: the pupil's tables remember their position and their controls are
    // disabled, then both are restored, also when the output fails. Either may be empty.
    std::function<void()> holdTables;
    std::function<void()> releaseTables;
};

enum class PupilOutputOutcome { Done, Cancelled, Failed };

struct PupilOutputResult {
    PupilOutputOutcome outcome = PupilOutputOutcome::Cancelled;
    std::string path;  // the file saved
};

// The file-name prefixes of the family's members.
inline constexpr const char *kPrefixEndOfYearReport = "TARLO 'end of year' progress report for ";
inline constexpr const char *kPrefixCurrentYearReport = "TARLO current-year progress report for ";
inline constexpr const char *kPrefixTargetVsActualReport = "TARLO 'target vs actual' progress report for ";
inline constexpr const char *kPrefixCurrentDataGraph = "TARLO current results and targets graph for ";
inline constexpr const char *kPrefixProgressByAspectGraph = "TARLO progress graph by aspect for ";
inline constexpr const char *kPrefixProgressBySubjectGraph = "TARLO progress graph by subject for ";
inline constexpr const char *kPrefixPercentileGraph = "TARLO progress vs percentiles graph for ";
inline constexpr const char *kPrefixNotes = "TARLO notes for ";
inline constexpr const char *kPrefixQualifications = "TARLO qualifications for ";
// "TARLO Evidence for 2011 for " for one year; "TARLO Evidence for All Years for " for the empty
// year.
std::string evidenceFileNamePrefix(core::Year year);

// The proposed file name: prefix + forename + " " + surname.
std::string pupilOutputFileName(const PupilOutput &output, const std::string &forename, const std::string &surname);

// The table goes back to the record it was on after the output, also when it fails.
void keepTablePosition(PupilOutputServices &services, dbf::Cursor &table);

PupilOutputResult runPupilOutput(PupilOutputAction action, const PupilOutput &output, const std::string &forename,
                                 const std::string &surname, PupilOutputServices &services);

}  // namespace tarlo::reports
