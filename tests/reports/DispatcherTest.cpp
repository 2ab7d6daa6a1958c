#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "reports/dispatch/ReportDispatcher.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::reports {
namespace {

struct FakeParameters : ReportParameterAccess {
    // The nine report parameters, as the reporting unit keeps them.
    std::string filterText = "for selected pupils";
    bool includesUnselected = true, groupBySex = true, pageBreakPerGroup = true;
    std::string groupField = "CLASS";
    int groupIndex = 3;
    std::string groupCaption = "Class";
    std::string dataYear = "2014";
    std::string targetKind = "CurrentResultToThisYearTarget";

    void resetFive() override {
        filterText.clear();
        includesUnselected = false;
        groupBySex = false;
        groupField.clear();
        pageBreakPerGroup = false;
    }
    std::string reportDataYear() const override { return dataYear; }
    std::string targetProgressKind() const override { return targetKind; }
};

struct FakePreparation : ReportPreparation {
    std::vector<std::string> calls;
    int history = 2;
    bool dialogsOk = true;
    bool linked = true;
    int busy = 0;
    std::vector<std::string> logLines;

    int historyYearCount() const override { return history; }
    std::string yearTableComponent(std::string_view year) const override { return year == "2014" ? "taMinus2" : ""; }
    bool showResultsGraphDialog(bool showTargets, int height) override {
        calls.push_back("results " + std::to_string(showTargets) + " " + std::to_string(height));
        return dialogsOk;
    }
    bool showProgressGraphDialog(bool showsDisplay) override {
        calls.push_back("progress " + std::to_string(showsDisplay));
        return dialogsOk;
    }
    bool loadP6Data(std::string_view subject) override {
        calls.push_back("p6 " + std::string(subject));
        return true;
    }
    bool showPupilRep2Dialog() override {
        calls.push_back("rep2");
        return dialogsOk;
    }
    bool prepareMovementReport(std::string_view) override {
        calls.push_back("movement");
        return dialogsOk;
    }
    void finishMovementReport() override { calls.push_back("finish movement"); }
    void unlinkYearTables() override { linked = false; }
    void linkYearTables() override { linked = true; }
    void setBusyCursor(bool on) override { busy += on ? 1 : -1; }
    void log(const std::string &line) override { logLines.push_back(line); }
};

struct CountingForm : ReportForm {
    std::map<std::string, int> &counts;
    std::string key;
    bool throws = false;
    CountingForm(std::map<std::string, int> &c, std::string k, bool t) : counts(c), key(std::move(k)), throws(t) {}
    void preview() override {
        ++counts[key + " preview"];
        if (throws) throw std::runtime_error("form failed");
    }
    void print() override { ++counts[key + " print"]; }
};

struct Fixture : ::testing::Test {
    test::ScriptedUserInterface ui;
    FakeParameters params;
    FakePreparation prep;
    ReportDispatcher dispatcher{ui, params, prep};
    std::map<std::string, int> counts;
    std::vector<ReportRun> runs;
    bool throwing = false;

    void registerAll() {
        for (const ReportNameRow &row : reportNameTable())
            dispatcher.registerForm(row.formClass, [this](const ReportRun &run) {
                runs.push_back(run);
                return std::make_unique<CountingForm>(counts, run.formClass, throwing);
            });
    }
};

TEST_F(Fixture, EveryNameReachesItsFormOnce) {
    registerAll();
    ASSERT_EQ(reportNameTable().size(), 44u);
    for (const ReportNameRow &row : reportNameTable()) {
        counts.clear();
        runs.clear();
        dispatcher.RunNamedReport(row.name, "LL", false, false, "Preview");
        ASSERT_EQ(runs.size(), 1u) << row.name;
        EXPECT_EQ(runs[0].row, row.row) << row.name;
        EXPECT_EQ(counts[std::string(row.formClass) + " preview"], 1) << row.name;
        EXPECT_EQ(prep.busy, 0) << row.name;
        EXPECT_TRUE(prep.linked) << row.name;
    }
    EXPECT_TRUE(ui.asked().empty());
}

TEST_F(Fixture, PrefixMatchesOfTheBasicFamily) {
    registerAll();
    dispatcher.RunNamedReport("DataReportForYear", "x", false, false, "Preview");
    dispatcher.RunNamedReport("DataReport", "x", false, false, "Preview");
    dispatcher.RunNamedReport("TargetProgressReportLastYear", "x", false, false, "Preview");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].formClass, "TfmBasicRep");
    EXPECT_EQ(runs[0].basicRepName, "DataReportForYear");
    EXPECT_EQ(runs[0].basicRepYearTable, "");  // only the exact name sets up a year table
    EXPECT_EQ(runs[1].basicRepDataYear, "2014");
    EXPECT_EQ(runs[1].basicRepYearTable, "taMinus2");
    EXPECT_EQ(runs[2].row, 15);
    EXPECT_EQ(runs[2].basicRepTargetKind, "CurrentResultToThisYearTarget");
    EXPECT_EQ(runs[2].basicRepContext, "Report");
    // Case and length matter outside the prefixes.
    dispatcher.RunNamedReport("basicrep", "", false, false, "Preview");
    EXPECT_EQ(runs.size(), 3u);
}

TEST_F(Fixture, PrintWithoutPreviewAndOtherActionsWithoutOutput) {
    registerAll();
    dispatcher.RunNamedReport("SummaryGraph", "MA", false, false, "Print");
    EXPECT_EQ(counts["TfmSummaryGraph print"], 1);
    EXPECT_EQ(counts["TfmSummaryGraph preview"], 0);
    EXPECT_EQ(runs.back().subjectParameter, "MA");
    dispatcher.RunNamedReport("IndividualPupilPLevelGraph", "", false, false, "Preview ");
    EXPECT_EQ(runs.size(), 2u);  // created and freed, preparation run
    EXPECT_EQ(counts["TfmPLevelGraph2 preview"] + counts["TfmPLevelGraph2 print"], 0);
    EXPECT_EQ(prep.calls, (std::vector<std::string>{"results 1 194"}));
}

TEST_F(Fixture, ResetClearsExactlyFive) {
    registerAll();
    dispatcher.RunNamedReport("CategoryChangeReport", "", false, true, "Preview");
    EXPECT_EQ(params.filterText, "");
    EXPECT_FALSE(params.includesUnselected);
    EXPECT_FALSE(params.groupBySex);
    EXPECT_EQ(params.groupField, "");
    EXPECT_FALSE(params.pageBreakPerGroup);
    EXPECT_EQ(params.groupIndex, 3);
    EXPECT_EQ(params.groupCaption, "Class");
    EXPECT_EQ(params.dataYear, "2014");
    EXPECT_EQ(params.targetKind, "CurrentResultToThisYearTarget");

    FakeParameters untouched;
    ReportDispatcher other(ui, untouched, prep);
    other.RunNamedReport("CategoryChangeReport", "", false, false, "Preview");
    EXPECT_EQ(untouched.filterText, "for selected pupils");
}

TEST_F(Fixture, PreparationPerRow) {
    registerAll();
    dispatcher.RunNamedReport("SubjectAverageHistoryGraph", "LL", false, false, "Preview");
    dispatcher.RunNamedReport("CohortSummaryPLevelGraph", "", false, false, "Preview");
    dispatcher.RunNamedReport("IndividualPupilHistoryGraph", "", false, false, "Preview");
    dispatcher.RunNamedReport("IndividualPupilDataRecordingSheet", "", false, false, "Preview");
    prep.history = 0;
    dispatcher.RunNamedReport("IndividualPupilDataRecordingSheet", "", false, false, "Preview");
    EXPECT_EQ(prep.calls, (std::vector<std::string>{"progress 0", "p6 LL", "results 0 166", "progress 1", "rep2"}));
    EXPECT_EQ(runs[2].useDialog, true);
    dispatcher.RunNamedReport("IndividualPupilPercentileGraph", "", false, false, "Print");
    EXPECT_EQ(runs.back().percentileGraphMode, "MultiPupil");
    EXPECT_EQ(counts["TfmPercentileGraph preview"], 1);  // a window: shown whatever the action
    dispatcher.RunNamedReport("ExcelDataReport", "", false, false, "Preview");
    EXPECT_EQ(runs.back().formMode, "DataReport");
    dispatcher.RunNamedReport("MatchUpnReport", "SimsData", false, true, "Preview");
    EXPECT_EQ(runs.back().formParameter, "SimsData");
}

TEST_F(Fixture, CancelledDialogProducesNothing) {
    registerAll();
    prep.dialogsOk = false;
    for (const char *name : {"SubjectAverageHistoryGraph", "CohortSummaryPLevelGraph", "IndividualPupilPLevelGraph",
                             "IndividualPupilHistoryGraph", "IndividualPupilSubjectAverageHistoryGraph",
                             "IndividualPupilDataRecordingSheet", "MovementReport"})
        dispatcher.RunNamedReport(name, "LL", false, false, "Preview");
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(prep.linked);  // the cancelled movement report re-linked the year tables
    EXPECT_EQ(std::count(prep.calls.begin(), prep.calls.end(), "p6 LL"), 0);
}

TEST_F(Fixture, MovementReportRelinksAlsoWhenTheFormThrows) {
    registerAll();
    throwing = true;
    EXPECT_THROW(dispatcher.RunNamedReport("MovementReport", "LL", false, false, "Preview"), std::runtime_error);
    EXPECT_TRUE(prep.linked);
    EXPECT_EQ(prep.busy, 0);
    EXPECT_EQ(prep.calls, (std::vector<std::string>{"movement", "finish movement"}));
}

TEST_F(Fixture, UnbuiltAndUnknownNamesAreReported) {
    dispatcher.registerForm("TfmBasicRep", [this](const ReportRun &run) {
        runs.push_back(run);
        return std::make_unique<CountingForm>(counts, run.formClass, false);
    });
    dispatcher.RunNamedReport("SummaryGraph", "LL", false, false, "Preview");
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.lastMessage().text, "The report \"SummaryGraph\" is not available in this version of TARLO.");
    dispatcher.RunNamedReport("NoSuchReport", "", false, false, "Preview");
    ASSERT_EQ(ui.messages().size(), 2u);
    EXPECT_EQ(ui.lastMessage().kind, ui::MessageKind::Error);
    ASSERT_EQ(prep.logLines.size(), 1u);
    EXPECT_NE(prep.logLines[0].find("NoSuchReport"), std::string::npos);
    EXPECT_TRUE(runs.empty());
}

struct FakeTables : ReportTables {
    bool open_ = false;
    bool refuse = false;
    bool open() override {
        if (refuse) return false;
        open_ = true;
        return true;
    }
    void closeAll() override { open_ = false; }
};

struct BrowserSelection : ReportSelection {
    std::function<void(std::string_view)> browser, spec;
    std::vector<std::string> shown;
    void showPupilBrowser(std::string_view preset) override {
        shown.push_back("browser " + std::string(preset));
        if (browser) browser(preset);
    }
    void showGroupReportSpecification(std::string_view preset) override {
        shown.push_back("spec " + std::string(preset));
        if (spec) spec(preset);
    }
};

TEST_F(Fixture, PrepareReportTablesClosesEverythingAlsoWhenAFormThrows) {
    registerAll();
    throwing = true;
    FakeTables tables;
    BrowserSelection selection;
    selection.browser = [&](std::string_view) {
        EXPECT_TRUE(tables.open_);
        dispatcher.RunNamedReport("IndividualPupilPLevelReport", "", false, false, "Preview");
    };
    EXPECT_THROW(PrepareReportTables(tables, selection, kIndividualPupilReportOrGraph, ""), std::runtime_error);
    EXPECT_FALSE(tables.open_);
    EXPECT_TRUE(prep.linked);
    EXPECT_EQ(prep.busy, 0);

    selection.browser = nullptr;
    PrepareReportTables(tables, selection, kMultiplePupilReportOrGraph, "BasicRep");
    PrepareReportTables(tables, selection, "Other", "");
    EXPECT_EQ(selection.shown, (std::vector<std::string>{"browser ", "spec BasicRep"}));
    tables.refuse = true;
    PrepareReportTables(tables, selection, kMultiplePupilReportOrGraph, "");
    EXPECT_EQ(selection.shown.size(), 2u);
}

TEST(MovementScope, DefaultsToAllPupils) {
    EXPECT_EQ(movementReportScope("for selected pupils", false, "", ""), "selected pupils");
    EXPECT_EQ(movementReportScope("where NC Year is 5", false, "", ""), "NC Year is 5");
    EXPECT_EQ(movementReportScope("for all pupils", false, "", ""), "All pupils");
    EXPECT_EQ(movementReportScope("", false, "", ""), "All pupils");
    EXPECT_EQ(movementReportScope("", true, "9381234", "Oak School"), "All pupils for DfE 9381234, Oak School");
}

}  // namespace
}  // namespace tarlo::reports
