#pragma once
// The requests the named-report dispatcher hands to report forms: one type per family of rows of
// its name table, holding what the dispatcher worked out for that family before the form is made
// (the form's own variables). A form is registered for the request type of its family and reads
// nothing of another family's.

#include <functional>
#include <memory>
#include <string>

#include "reports/dispatch/GroupReportRequest.h"

namespace tarlo::reports {

// The families of the dispatcher's name table (reportNameTable() gives each row its family).
enum class ReportFamily {
    Movement,       // row 1: the progress analysis (movement) report
    Graph,          // rows 2, 23, 25, 31-34: the printed graphs and the percentile window
    Basic,          // rows 3-22: the basic group reports, all printed by TfmBasicRep
    Group,          // rows 24 and 26: group reports that need nothing before their form
    Pupil,          // rows 27-30: the single-pupil reports
    CtfExport,      // row 35: the report of a CTF export
    ImportPreview,  // rows 36-44: the previews of the imports and the matching reports
};

// What every request holds: the call as made and the row it selected.
struct ReportRequest {
    std::string name;       // as called ("DataReportForYear" for a longer name of the basic family)
    std::string parameter;  // as called
    std::string action;     // "Preview", "Print" or anything else (the form is made and freed, no output)
    std::string formClass;
    int row = 0;  // 1..44 in dispatch order
    // The group report window's choices as the caller handed them; empty from any other caller.
    GroupReportRequest group;
};

// Row 1. `parameter` is the subject code whose movement is analysed. The dispatcher reads the
// history year tables by PUPIL_ID for the whole run; the report's preparation (options dialog,
// CompData.dbf, ordering) fills the texts and hands back the clean-up that closes CompData.dbf.
struct MovementReportRequest : ReportRequest {
    static constexpr ReportFamily kFamily = ReportFamily::Movement;
    std::string title;  // "Progress analysis report from <start> to <end>[ for '<subject>']"
    std::string scope;  // movementReportScope()
    std::string groupCaption;
    std::string startText;
    std::string endText;
    bool groupByPercentileBand = false;
    bool groupByResultBand = false;
    std::string groupField;  // the field the report groups by ("GROUP_VAL"); empty: one group
};

// Rows 2, 23, 25 and 31-34. The preparation the graph forms register shows the options dialog
// the row asks for; cancelling it ends the row without a graph.
struct GraphReportRequest : ReportRequest {
    static constexpr ReportFamily kFamily = ReportFamily::Graph;
    enum class Dialog { None, Results, Progress };
    Dialog dialog = Dialog::None;
    bool showTargets = false;         // Results: its "show targets" tick box is shown
    int clientHeight = 0;             // Results: the dialog's height (194 with the tick box, 166 without)
    bool showsDisplay = false;        // Progress: with its "Display" choice (the printed graphs of one pupil)
    bool loadsP6Data = false;         // row 2: P6Data.dbf filled for `subject` after the dialog, or no graph
    bool useDialog = false;           // the form takes its options from the dialog just shown
    std::string subject;              // rows 2 and 25: the aspect field or subject-group code
    std::string percentileGraphMode;  // row 34: "MultiPupil"
};

// Rows 3-22, all printed by TfmBasicRep; the report's name (BasicRepName) and parameter
// (BasicRepParameter) are the call's.
struct BasicReportRequest : ReportRequest {
    static constexpr ReportFamily kFamily = ReportFamily::Basic;
    std::string context;    // "Report"
    int dataYear = 0;       // the group request's data year for "DataReport" exactly, else 0
    std::string yearTable;  // that year's table component ("taMinus2"); empty when there is none
};

// Rows 24 and 26.
struct GroupFormRequest : ReportRequest {
    static constexpr ReportFamily kFamily = ReportFamily::Group;
};

// Rows 27-30: the pupils chosen to print, in the browser's order.
struct PupilReportRequest : ReportRequest {
    static constexpr ReportFamily kFamily = ReportFamily::Pupil;
};

// Row 35.
struct CtfExportReportRequest : ReportRequest {
    static constexpr ReportFamily kFamily = ReportFamily::CtfExport;
};

// Rows 36-41 and 44.
struct ImportPreviewRequest : ReportRequest {
    static constexpr ReportFamily kFamily = ReportFamily::ImportPreview;
    std::string mode;           // rows 36-41: "DataReport"
    std::string formParameter;  // row 44: the caller's parameter (the matching's source words)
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

// What a form's preparation decides: go on to the form, or end the row without a report (a
// dialog was cancelled, a working table could not be filled and the user has been told).
struct Prepared {
    bool proceed = true;
    // Runs once the form is freed, on every way out (closing a working table, restoring a
    // report parameter the preparation changed).
    std::function<void()> afterwards;

    static Prepared stop() { return {false, {}}; }
};

// What a feature registers for one form class: its preparation (optional) and the form.
template <class Request>
struct ReportFormRegistration {
    std::function<Prepared(Request &request)> prepare;
    std::function<std::unique_ptr<ReportForm>(const Request &request)> make;
};

}  // namespace tarlo::reports
