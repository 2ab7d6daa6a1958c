#pragma once
// The named-report dispatcher: every printed report and graph is started by its name. The
// dispatcher runs what the named report needs first (an options dialog, a working table,
// year tables read on their own), creates the report form, previews or prints it and frees
// it, whatever happens on the way.
//
// Report forms register a factory under their class name; the names the system uses map to
// those classes in one fixed table (reportNameTable). A name whose form is not registered yet
// tells the user that the report is not available in this version; a name outside the table
// is logged and reported.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::reports {

// What the user is told when a named report's form is not in this version.
inline std::string reportNotAvailableText(std::string_view reportName) {
    return "The report \"" + std::string(reportName) + "\" is not available in this version of TARLO.";
}

// What the preparation of a row hands to the report form (the form's own variables).
struct ReportRun {
    std::string name;       // as called
    std::string parameter;  // as called
    std::string action;     // "Preview", "Print" or anything else (no output)
    std::string formClass;
    int row = 0;  // 1..44 in dispatch order; the basic group report family is 3..22

    // Basic group report family (rows 3-22)
    std::string basicRepName;
    std::string basicRepDataYear;   // "DataReport" only
    std::string basicRepYearTable;  // component name, "DataReport" only; empty when none
    std::string basicRepParameter;
    std::string basicRepTargetKind;
    std::string basicRepContext;

    // Graph forms: take their options from the dialog shown before them.
    bool useDialog = false;
    // Rows 2 and 25: the aspect field or subject-group code.
    std::string subjectParameter;
    // Row 34
    std::string percentileGraphMode;
    // Rows 36-41: "DataReport"; rows 42 and 44: the caller's parameter.
    std::string formMode;
    std::string formParameter;
};

// A report form for one run.
class ReportForm {
public:
    virtual ~ReportForm() = default;
    // Previews the report (a window form that has no report is shown modally instead).
    virtual void preview() = 0;
    // Prints without preview.
    virtual void print() = 0;
};

using ReportFactory = std::function<std::unique_ptr<ReportForm>(const ReportRun &run)>;

// One row of the dispatch table.
struct ReportNameRow {
    int row;
    const char *name;
    const char *formClass;
    bool hourglass;
};
// The 44 accepted names in dispatch order (the basic group report family's two prefix names
// "DataReport" and "TargetProgressReport" included).
const std::vector<ReportNameRow> &reportNameTable();
// The row a name selects: exact names in table order, then the two prefixes of the basic group
// report family; null when none.
const ReportNameRow *findReportRow(std::string_view name);

// The report parameters the dispatcher resets and reads.
class ReportParameterAccess {
public:
    virtual ~ReportParameterAccess() = default;
    // ReportFilterText, ReportIncludesUnselected, ReportGroupBySex, ReportGroupField and
    // ReportPageBreakPerGroup, and nothing else.
    virtual void resetFive() = 0;
    virtual std::string reportDataYear() const = 0;
    virtual std::string targetProgressKind() const = 0;
};

// What the rows run before their form: dialogs, working tables and the year-table links, as
// the rest of the program provides them.
class ReportPreparation {
public:
    virtual ~ReportPreparation() = default;
    virtual int historyYearCount() const = 0;
    // The component name of a year's table ("taMinus2"), empty when there is none.
    virtual std::string yearTableComponent(std::string_view year) const = 0;
    // The results-graph options: OK or not. `showTargets` shows its tick box; `clientHeight`
    // is the dialog's height (194 with it, 166 without).
    virtual bool showResultsGraphDialog(bool showTargets, int clientHeight) = 0;
    // The progress-graph options for a printed graph, with or without its "Display" choice.
    virtual bool showProgressGraphDialog(bool showsDisplay) = 0;
    // P6Data.dbf for the subject, then its two components open; false when it could not be
    // filled (the user has been told).
    virtual bool loadP6Data(std::string_view subject) = 0;
    virtual bool showPupilRep2Dialog() = 0;
    // The movement report's own preparation (dialog, CompData.dbf, titles); false stops the
    // row without a report. Runs between unlinking and relinking the year tables.
    virtual bool prepareMovementReport(std::string_view parameter) = 0;
    // Undoes what prepareMovementReport did (CompData.dbf closed and shared, the group field
    // restored); runs on every way out after it succeeded.
    virtual void finishMovementReport() = 0;
    // The history year tables read by PUPIL_ID on their own, and linked to the current pupil
    // again.
    virtual void unlinkYearTables() = 0;
    virtual void linkYearTables() = 0;
    virtual void setBusyCursor(bool busy) = 0;
    // Where a name that matches no row is written down.
    virtual void log(const std::string &line) = 0;
};

class ReportDispatcher {
public:
    ReportDispatcher(ui::UserInterface &ui, ReportParameterAccess &parameters, ReportPreparation &preparation);

    // Registers the factory of a report form class; a later registration replaces it.
    void registerForm(std::string formClass, ReportFactory factory);
    bool isRegistered(std::string_view formClass) const;

    // `notRead` is accepted and ignored, as every caller passes the scaled-axes flag or false.
    void RunNamedReport(std::string_view reportName, std::string_view parameter, bool notRead,
                        bool resetReportParameters, std::string_view action);

private:
    void runForm(const ReportRun &run, bool hourglass);

    ui::UserInterface &ui_;
    ReportParameterAccess &parameters_;
    ReportPreparation &preparation_;
    std::map<std::string, ReportFactory, std::less<>> factories_;
};

// ---- entry routines of the main window

inline constexpr std::string_view kIndividualPupilReportOrGraph = "IndividualPupilReportOrGraph";
inline constexpr std::string_view kMultiplePupilReportOrGraph = "MultiplePupilReportOrGraph";

// The tables the reports read, opened and ordered before a report is chosen and closed after.
class ReportTables {
public:
    virtual ~ReportTables() = default;
    // Opens and orders every table; false when a table could not be had (the user has been
    // told). Engine errors pass on.
    virtual bool open() = 0;
    // Closes every data-module table and restores the year-table and detail links.
    virtual void closeAll() = 0;
};

// How the user chooses a report: the pupil browser in its print mode, or the group report
// specification; both end in RunNamedReport.
class ReportSelection {
public:
    virtual ~ReportSelection() = default;
    virtual void showPupilBrowser(std::string_view presetReportName) = 0;
    virtual void showGroupReportSpecification(std::string_view presetReportName) = 0;
};

void ShowReportSelection(ReportSelection &selection, std::string_view selectionKind, std::string_view presetReportName);
// Opens the tables, shows the selection and closes every table on every way out.
void PrepareReportTables(ReportTables &tables, ReportSelection &selection, std::string_view selectionKind,
                         std::string_view presetReportName);

// The scope line of the movement report: the filter description from its fifth character
// after "for ", from its seventh after "where ", else "All pupils" (not the previous report's);
// "all pupils" reads "All pupils"; an LA module adds " for DfE <school>, <name>".
std::string movementReportScope(std::string_view reportFilterText, bool laModule, std::string_view schoolNumber,
                                std::string_view schoolName);

}  // namespace tarlo::reports
