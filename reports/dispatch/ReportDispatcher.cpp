/*
 * Turns a report name into one run of a report form. RunNamedReport looks the name up in the
 * table, builds the request type of the row's family and hands it to runForm, which prepares,
 * makes, shows or prints, and frees the form. Forms must be registered beforehand, and
 * registration is checked against the same table, so the request type built here is the one the
 * form expects. Clean-up hangs on scope guards, which makes their order of declaration part of the
 * behaviour. The routines at the end open the tables around the user's choice of a report and word
 * the movement report's scope.
 */
#include "reports/dispatch/ReportDispatcher.h"

#include "core/ui/UserInterface.h"

namespace tarlo::reports {

namespace {

// Runs a clean-up on every way out of a scope.
template <class F>
class Finally {
public:
    // The guard covers only what follows its construction. The clean-up must not throw: it runs in
    // a destructor, where an escaping exception ends the program.
    explicit Finally(F f) : f_(std::move(f)) {}
    ~Finally() { f_(); }
    // A copy would run the same clean-up twice.
    Finally(const Finally &) = delete;
    Finally &operator=(const Finally &) = delete;

private:
    F f_;
};

// substr cuts at the end of s, so a text shorter than the prefix simply compares unequal.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The percentile window has no report: it is shown, whatever the action.
constexpr int kPercentileWindowRow = 34;

}  // namespace

const std::vector<ReportNameRow> &reportNameTable() {
    using F = ReportFamily;
    // Built once and kept for the life of the program, so the row pointers findReportRow returns
    // stay valid. The row numbers steer the switch in RunNamedReport and the percentile test in
    // runForm, so renumbering a row means changing those too.
    static const std::vector<ReportNameRow> rows = {
        {1, "MovementReport", "TfmMovementReport", true, F::Movement},
        {2, "SubjectAverageHistoryGraph", "TfmPLevelGraph6", true, F::Graph},
        {3, "BasicRep", "TfmBasicRep", true, F::Basic},
        {4, "ClassList", "TfmBasicRep", true, F::Basic},
        {5, "DataReport", "TfmBasicRep", true, F::Basic},
        {6, "UnverifiedTargets", "TfmBasicRep", true, F::Basic},
        {7, "ExportReport", "TfmBasicRep", true, F::Basic},
        {8, "BaselineResults", "TfmBasicRep", true, F::Basic},
        {9, "NegativeMovement", "TfmBasicRep", true, F::Basic},
        {10, "PositiveMovement", "TfmBasicRep", true, F::Basic},
        {11, "NegativeTargetThisYear", "TfmBasicRep", true, F::Basic},
        {12, "PositiveTargetThisYear", "TfmBasicRep", true, F::Basic},
        {13, "NegativeTargetYearPlus2", "TfmBasicRep", true, F::Basic},
        {14, "PositiveTargetYearPlus2", "TfmBasicRep", true, F::Basic},
        {15, "TargetProgressReport", "TfmBasicRep", true, F::Basic},
        {16, "RestoreReport", "TfmBasicRep", true, F::Basic},
        {17, "RankingReport", "TfmBasicRep", true, F::Basic},
        {18, "CurrentRankingReport", "TfmBasicRep", true, F::Basic},
        {19, "95thPercentileReport", "TfmBasicRep", true, F::Basic},
        {20, "5thPercentileReport", "TfmBasicRep", true, F::Basic},
        {21, "TargetReport", "TfmBasicRep", true, F::Basic},
        {22, "SubjectTargetReport", "TfmBasicRep", true, F::Basic},
        {23, "CohortSummaryPLevelGraph", "TfmPGraph2Summary", true, F::Graph},
        {24, "CategoryChangeReport", "TfmCategoryChangeReport", true, F::Group},
        {25, "SummaryGraph", "TfmSummaryGraph", true, F::Graph},
        {26, "EoksTargetSummary", "TfmEoksTargetSummary", true, F::Group},
        {27, "IndividualPupilDataRecordingSheet", "TfmPupilRep2", true, F::Pupil},
        {28, "IndividualPupilPLevelReport", "TfmPupilRep", true, F::Pupil},
        {29, "IndividualPupilTargetReport", "TfmPupilTargetRep", true, F::Pupil},
        {30, "CurrentPupilTargetReport", "TfmCurrentPupilTargetRep", true, F::Pupil},
        {31, "IndividualPupilPLevelGraph", "TfmPLevelGraph2", true, F::Graph},
        {32, "IndividualPupilHistoryGraph", "TfmPLevelGraph4", true, F::Graph},
        {33, "IndividualPupilSubjectAverageHistoryGraph", "TfmPLevelGraph7", true, F::Graph},
        {34, "IndividualPupilPercentileGraph", "TfmPercentileGraph", false, F::Graph},
        {35, "CtfExportReport", "TfmCtfExportReport", false, F::CtfExport},
        {36, "BSquaredDataReport", "TfmBSquaredReport", false, F::ImportPreview},
        {37, "BareOnlineDataReport", "TfmBareOnlineReport", false, F::ImportPreview},
        {38, "CTFDataReport", "TfmCTFReport", false, F::ImportPreview},
        {39, "ExcelDataReport", "TfmExcelReport", false, F::ImportPreview},
        {40, "AM7DataReport", "TfmAM7Report", false, F::ImportPreview},
        {41, "PivatsDataReport", "TfmPivatsReport", false, F::ImportPreview},
        {44, "MatchPupilsToScoreReport", "TfmMatchPupilToScoresReport", false, F::ImportPreview},
    };
    return rows;
}

// Exact names are tried first and case matters. "DataReportForYear" matches no row exactly and
// falls to the "DataReport" prefix, which gives row 5.
const ReportNameRow *findReportRow(std::string_view name) {
    const auto &rows = reportNameTable();
    for (const ReportNameRow &r : rows)
        if (name == r.name) return &r;
    // A longer name of the basic group report family: printed like the family's prefix name.
    if (startsWith(name, "DataReport")) return &rows[4];
    // The index is the row number less one: rows[4] is row 5 and rows[14] is row 15. A row
    // inserted or removed before them would shift both.
    if (startsWith(name, "TargetProgressReport")) return &rows[14];
    return nullptr;
}

ReportDispatcher::ReportDispatcher(ui::UserInterface &ui, ReportDispatchServices &services)
    : ui_(ui), services_(services) {}

// registerForm relies on this check when it casts the plain request back to the form's own type
// without a test at run time. It goes through the whole table because one class may print many
// rows, as TfmBasicRep does, and all of them must be of the one family.
void ReportDispatcher::checkFamily(std::string_view formClass, ReportFamily family) const {
    bool printed = false;
    for (const ReportNameRow &row : reportNameTable()) {
        if (formClass != row.formClass) continue;
        printed = true;
        if (row.family != family)
            throw std::logic_error("report form " + std::string(formClass) +
                                   " registered for another family's request");
    }
    if (!printed) throw std::logic_error("no report name is printed by the form " + std::string(formClass));
}

bool ReportDispatcher::isRegistered(std::string_view formClass) const { return forms_.find(formClass) != forms_.end(); }

void ReportDispatcher::RunNamedReport(std::string_view reportName, std::string_view parameter, bool /*notRead*/,
                                      const GroupReportRequest &group, std::string_view action) {
    const ReportNameRow *row = findReportRow(reportName);
    if (!row) {
        services_.log("RunNamedReport: unknown report name \"" + std::string(reportName) + "\"");
        ui_.inform(ui::MessageKind::Error,
                   "The report \"" + std::string(reportName) + "\" is not known to this version of TARLO.");
        return;
    }
    // Every form of the table is registered once the program is put together (a test walks
    // them): one that is not is a fault of the program's wiring.
    if (!isRegistered(row->formClass))
        throw std::logic_error("The report form " + std::string(row->formClass) + " of \"" + std::string(reportName) +
                               "\" is not registered");

    // The name is kept as called, not replaced by the row's, so a form can still tell
    // "DataReportForYear" from "DataReport". Each family's request below starts as a copy of this
    // call.
    const ReportRequest call{std::string(reportName), std::string(parameter), std::string(action), row->formClass,
                             row->row, group};
    switch (row->family) {
    case ReportFamily::Movement: {
        MovementReportRequest request{call};
        runMovement(request);
        return;
    }
    case ReportFamily::Basic: {
        BasicReportRequest request{call};
        request.context = "Report";
        // The exact name is required: a longer name that shares the row keeps dataYear 0 and an
        // empty yearTable, even when the caller chose a year.
        if (request.name == "DataReport" && group.dataYear != 0) {
            request.dataYear = group.dataYear;
            request.yearTable = services_.yearTableComponent(group.dataYear);
        }
        runForm(request, row->hourglass);
        return;
    }
    case ReportFamily::Graph: {
        using Dialog = GraphReportRequest::Dialog;
        GraphReportRequest request{call};
        // The family shares one request type, so the row number decides which options are filled;
        // whatever a case leaves alone keeps the default from the request's declaration.
        switch (request.row) {
        case 2:
            request.subject = request.parameter;
            request.dialog = Dialog::Progress;
            request.loadsP6Data = true;
            break;
        case 23:
            request.dialog = Dialog::Results;
            request.clientHeight = 166;
            break;
        case 25: request.subject = request.parameter; break;
        case 31:
            request.dialog = Dialog::Results;
            request.showTargets = true;
            request.clientHeight = 194;
            request.useDialog = true;
            break;
        case 32:
        case 33:
            request.dialog = Dialog::Progress;
            request.showsDisplay = true;
            request.useDialog = true;
            break;
        case kPercentileWindowRow: request.percentileGraphMode = "MultiPupil"; break;
        default: break;
        }
        runForm(request, row->hourglass);
        return;
    }
    case ReportFamily::Group: {
        GroupFormRequest request{call};
        runForm(request, row->hourglass);
        return;
    }
    case ReportFamily::Pupil: {
        PupilReportRequest request{call};
        runForm(request, row->hourglass);
        return;
    }
    case ReportFamily::CtfExport: {
        CtfExportReportRequest request{call};
        runForm(request, row->hourglass);
        return;
    }
    case ReportFamily::ImportPreview: {
        ImportPreviewRequest request{call};
        // Rows 36 to 41 get the fixed mode; row 44 gets the caller's parameter instead.
        if (request.row <= 41)
            request.mode = "DataReport";
        else
            request.formParameter = request.parameter;
        runForm(request, row->hourglass);
        return;
    }
    }
}

// The form is freed and its own afterwards has run inside runForm before the tables are linked
// again, so neither sees the links restored too early.
void ReportDispatcher::runMovement(MovementReportRequest &request) {
    services_.unlinkYearTables();
    // The year tables are linked again however the report ends.
    Finally relink([&] { services_.linkYearTables(); });
    runForm(request, true);
}

// Guards run in reverse order of declaration: the form is freed first, then the cursor is reset,
// then the preparation's afterwards runs. Moving a declaration changes that order, and afterwards
// could then close a table the form still uses.
void ReportDispatcher::runForm(ReportRequest &request, bool hourglass) {
    const Registered &form = forms_.at(request.formClass);
    Prepared prepared = form.prepare ? form.prepare(request) : Prepared{};
    // afterwards is not run on this path, so a preparation that stops must undo its own work
    // first.
    if (!prepared.proceed) return;
    Finally afterwards([&] {
        if (prepared.afterwards) prepared.afterwards();
    });
    if (hourglass) services_.setBusyCursor(true);
    Finally cursor([&] {
        if (hourglass) services_.setBusyCursor(false);
    });
    std::unique_ptr<ReportForm> made = form.make(request);
    // A maker may return null to give no report; the cursor and afterwards are still dealt with.
    if (!made) return;
    // Row 34 comes here even for "Print". For other rows an action that is neither word makes and
    // frees the form without output.
    if (request.row == kPercentileWindowRow || request.action == "Preview")
        made->preview();
    else if (request.action == "Print")
        made->print();
}

void ShowReportSelection(ReportSelection &selection, std::string_view selectionKind,
                         std::string_view presetReportName) {
    // A kind that matches neither constant shows nothing.
    if (selectionKind == kIndividualPupilReportOrGraph) selection.showPupilBrowser(presetReportName);
    if (selectionKind == kMultiplePupilReportOrGraph) selection.showGroupReportSpecification(presetReportName);
}

void PrepareReportTables(ReportTables &tables, ReportSelection &selection, std::string_view selectionKind,
                         std::string_view presetReportName) {
    // Set up before open, so the tables are closed even when opening stops halfway, returns false
    // or throws.
    Finally close([&] { tables.closeAll(); });
    if (!tables.open()) return;
    ShowReportSelection(selection, selectionKind, presetReportName);
}

// "for Class 4B" gives "Class 4B"; with the LA module, number 1234 and name Hill it becomes "Class
// 4B for DfE 1234, Hill". A text with neither prefix is ignored.
std::string movementReportScope(std::string_view reportFilterText, bool laModule, std::string_view schoolNumber,
                                std::string_view schoolName) {
    std::string scope = "All pupils";
    if (startsWith(reportFilterText, "for "))
        scope = std::string(reportFilterText.substr(4));
    else if (startsWith(reportFilterText, "where "))
        scope = std::string(reportFilterText.substr(6));
    // Must come before the school is added, as the comparison needs the whole text: "for all
    // pupils" has become "all pupils" by now.
    if (scope == "all pupils") scope = "All pupils";
    if (laModule) scope += " for DfE " + std::string(schoolNumber) + ", " + std::string(schoolName);
    return scope;
}

}  // namespace tarlo::reports
