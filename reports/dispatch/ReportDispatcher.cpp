#include "reports/dispatch/ReportDispatcher.h"

#include "core/ui/UserInterface.h"

namespace tarlo::reports {

namespace {

// Runs a clean-up on every way out of a scope.
template <class F>
class Finally {
public:
    explicit Finally(F f) : f_(std::move(f)) {}
    ~Finally() { f_(); }
    Finally(const Finally &) = delete;
    Finally &operator=(const Finally &) = delete;

private:
    F f_;
};

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

constexpr int kBasicFirst = 3, kBasicLast = 22;

}  // namespace

const std::vector<ReportNameRow> &reportNameTable() {
    static const std::vector<ReportNameRow> rows = {
        {1, "MovementReport", "TfmMovementReport", true},
        {2, "SubjectAverageHistoryGraph", "TfmPLevelGraph6", true},
        {3, "BasicRep", "TfmBasicRep", true},
        {4, "ClassList", "TfmBasicRep", true},
        {5, "DataReport", "TfmBasicRep", true},
        {6, "UnverifiedTargets", "TfmBasicRep", true},
        {7, "ExportReport", "TfmBasicRep", true},
        {8, "BaselineResults", "TfmBasicRep", true},
        {9, "NegativeMovement", "TfmBasicRep", true},
        {10, "PositiveMovement", "TfmBasicRep", true},
        {11, "NegativeTargetThisYear", "TfmBasicRep", true},
        {12, "PositiveTargetThisYear", "TfmBasicRep", true},
        {13, "NegativeTargetYearPlus2", "TfmBasicRep", true},
        {14, "PositiveTargetYearPlus2", "TfmBasicRep", true},
        {15, "TargetProgressReport", "TfmBasicRep", true},
        {16, "RestoreReport", "TfmBasicRep", true},
        {17, "RankingReport", "TfmBasicRep", true},
        {18, "CurrentRankingReport", "TfmBasicRep", true},
        {19, "95thPercentileReport", "TfmBasicRep", true},
        {20, "5thPercentileReport", "TfmBasicRep", true},
        {21, "TargetReport", "TfmBasicRep", true},
        {22, "SubjectTargetReport", "TfmBasicRep", true},
        {23, "CohortSummaryPLevelGraph", "TfmPGraph2Summary", true},
        {24, "CategoryChangeReport", "TfmCategoryChangeReport", true},
        {25, "SummaryGraph", "TfmSummaryGraph", true},
        {26, "EoksTargetSummary", "TfmEoksTargetSummary", true},
        {27, "IndividualPupilDataRecordingSheet", "TfmPupilRep2", true},
        {28, "IndividualPupilPLevelReport", "TfmPupilRep", true},
        {29, "IndividualPupilTargetReport", "TfmPupilTargetRep", true},
        {30, "CurrentPupilTargetReport", "TfmCurrentPupilTargetRep", true},
        {31, "IndividualPupilPLevelGraph", "TfmPLevelGraph2", true},
        {32, "IndividualPupilHistoryGraph", "TfmPLevelGraph4", true},
        {33, "IndividualPupilSubjectAverageHistoryGraph", "TfmPLevelGraph7", true},
        {34, "IndividualPupilPercentileGraph", "TfmPercentileGraph", false},
        {35, "CtfExportReport", "TfmCtfExportReport", false},
        {36, "BSquaredDataReport", "TfmBSquaredReport", false},
        {37, "BareOnlineDataReport", "TfmBareOnlineReport", false},
        {38, "CTFDataReport", "TfmCTFReport", false},
        {39, "ExcelDataReport", "TfmExcelReport", false},
        {40, "AM7DataReport", "TfmAM7Report", false},
        {41, "PivatsDataReport", "TfmPivatsReport", false},
        {42, "MatchUpnReport", "TfmMatchUpnReport", false},
        {43, "MatchUpnReportLaModule", "TfmMatchUpnReportLaModule", false},
        {44, "MatchPupilsToScoreReport", "TfmMatchPupilToScoresReport", false},
    };
    return rows;
}

const ReportNameRow *findReportRow(std::string_view name) {
    const auto &rows = reportNameTable();
    for (const ReportNameRow &r : rows)
        if (name == r.name) return &r;
    // A longer name of the basic group report family: printed like the family's prefix name.
    if (startsWith(name, "DataReport")) return &rows[4];
    if (startsWith(name, "TargetProgressReport")) return &rows[14];
    return nullptr;
}

ReportDispatcher::ReportDispatcher(ui::UserInterface &ui, ReportParameterAccess &parameters,
                                   ReportPreparation &preparation)
    : ui_(ui), parameters_(parameters), preparation_(preparation) {}

void ReportDispatcher::registerForm(std::string formClass, ReportFactory factory) {
    factories_[std::move(formClass)] = std::move(factory);
}

bool ReportDispatcher::isRegistered(std::string_view formClass) const {
    return factories_.find(formClass) != factories_.end();
}

void ReportDispatcher::RunNamedReport(std::string_view reportName, std::string_view parameter, bool /*notRead*/,
                                      bool resetReportParameters, std::string_view action) {
    if (resetReportParameters) parameters_.resetFive();

    const ReportNameRow *row = findReportRow(reportName);
    if (!row) {
        preparation_.log("RunNamedReport: unknown report name \"" + std::string(reportName) + "\"");
        ui_.inform(ui::MessageKind::Error,
                   "The report \"" + std::string(reportName) + "\" is not known to this version of TARLO.");
        return;
    }
    if (!isRegistered(row->formClass)) {
        ui_.inform(ui::MessageKind::Information, reportNotAvailableText(reportName));
        return;
    }

    ReportRun run;
    run.name = std::string(reportName);
    run.parameter = std::string(parameter);
    run.action = std::string(action);
    run.formClass = row->formClass;
    run.row = row->row;

    if (run.row >= kBasicFirst && run.row <= kBasicLast) {
        run.basicRepContext = "Report";
        if (run.name == "DataReport") {
            run.basicRepDataYear = parameters_.reportDataYear();
            run.basicRepYearTable = preparation_.yearTableComponent(run.basicRepDataYear);
        }
        run.basicRepName = run.name;
        run.basicRepParameter = run.parameter;
        run.basicRepTargetKind = parameters_.targetProgressKind();
        runForm(run, true);
        return;
    }

    switch (run.row) {
    case 1: {
        preparation_.unlinkYearTables();
        // The year tables are linked again however the report ends.
        Finally relink([&] { preparation_.linkYearTables(); });
        if (!preparation_.prepareMovementReport(run.parameter)) return;
        Finally finish([&] { preparation_.finishMovementReport(); });
        runForm(run, true);
        return;
    }
    case 2:
        run.subjectParameter = run.parameter;
        if (!preparation_.showProgressGraphDialog(false)) return;
        if (!preparation_.loadP6Data(run.parameter)) return;
        break;
    case 23:
        if (!preparation_.showResultsGraphDialog(false, 166)) return;
        break;
    case 25: run.subjectParameter = run.parameter; break;
    case 27:
        if (preparation_.historyYearCount() > 0 && !preparation_.showPupilRep2Dialog()) return;
        break;
    case 31:
        run.useDialog = true;
        if (!preparation_.showResultsGraphDialog(true, 194)) return;
        break;
    case 32:
    case 33:
        if (!preparation_.showProgressGraphDialog(true)) return;
        run.useDialog = true;
        break;
    case 34: run.percentileGraphMode = "MultiPupil"; break;
    case 36:
    case 37:
    case 38:
    case 39:
    case 40:
    case 41: run.formMode = "DataReport"; break;
    case 42:
    case 44: run.formParameter = run.parameter; break;
    default: break;
    }
    runForm(run, row->hourglass);
}

void ReportDispatcher::runForm(const ReportRun &run, bool hourglass) {
    if (hourglass) preparation_.setBusyCursor(true);
    Finally cursor([&] {
        if (hourglass) preparation_.setBusyCursor(false);
    });
    std::unique_ptr<ReportForm> form = factories_.at(run.formClass)(run);
    if (!form) return;
    // The percentile window has no report: it is shown, whatever the action.
    if (run.row == 34 || run.action == "Preview")
        form->preview();
    else if (run.action == "Print")
        form->print();
}

void ShowReportSelection(ReportSelection &selection, std::string_view selectionKind,
                         std::string_view presetReportName) {
    if (selectionKind == kIndividualPupilReportOrGraph) selection.showPupilBrowser(presetReportName);
    if (selectionKind == kMultiplePupilReportOrGraph) selection.showGroupReportSpecification(presetReportName);
}

void PrepareReportTables(ReportTables &tables, ReportSelection &selection, std::string_view selectionKind,
                         std::string_view presetReportName) {
    Finally close([&] { tables.closeAll(); });
    if (!tables.open()) return;
    ShowReportSelection(selection, selectionKind, presetReportName);
}

std::string movementReportScope(std::string_view reportFilterText, bool laModule, std::string_view schoolNumber,
                                std::string_view schoolName) {
    std::string scope = "All pupils";
    if (startsWith(reportFilterText, "for "))
        scope = std::string(reportFilterText.substr(4));
    else if (startsWith(reportFilterText, "where "))
        scope = std::string(reportFilterText.substr(6));
    if (scope == "all pupils") scope = "All pupils";
    if (laModule) scope += " for DfE " + std::string(schoolNumber) + ", " + std::string(schoolName);
    return scope;
}

}  // namespace tarlo::reports
