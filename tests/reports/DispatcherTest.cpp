/*
 * Runs report names through the dispatcher against fake services, a scripted user interface and
 * forms that just count their calls. A name is looked up in the report name table, a typed request
 * is built, the registered preparation may change or stop it, and the maker turns it into a form
 * that is previewed or printed. The fixture keeps copies of the requests and one ordered list of
 * calls, which the tests compare with the expected hand-over, clean-up and order. The last tests
 * cover opening and closing the tables around a selection window and the wording of a report's
 * scope.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "reports/dispatch/ReportDispatcher.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::reports {
namespace {

// The group report window's choices as it hands them to the report it runs.
GroupReportRequest windowChoices() {
    // Each field set here differs from that of an empty request, such as groupIndex 3 against 0,
    // so both a lost value and one left over from an earlier run can be seen.
    GroupReportRequest g;
    g.filterText = "for selected pupils";
    g.includesUnselected = g.groupBySex = g.pageBreakPerGroup = true;
    g.groupField = "CLASS";
    g.groupIndex = 3;
    g.groupCaption = "Class";
    g.dataYear = 2014;
    g.progressKind = TargetProgressKind::CurrentResultToThisYearTarget;
    return g;
}

// Stands in for the program around the dispatcher and writes link, unlink and cursor calls into
// one list, so their order can be compared with what preparations and makers add to it.
struct FakeServices : ReportDispatchServices {
    std::vector<std::string> calls;  // what the dispatcher and the preparations did, in order
    bool linked = true;
    int busy = 0;
    std::vector<std::string> logLines;

    // Just 2014 has a table here; any other year gives an empty name.
    std::string yearTableComponent(int year) const override { return year == 2014 ? "taMinus2" : ""; }
    void unlinkYearTables() override {
        linked = false;
        calls.push_back("unlink");
    }
    void linkYearTables() override {
        linked = true;
        calls.push_back("link");
    }
    // Counts up and down instead of keeping a flag, so a cursor set twice or reset once too often
    // leaves a value other than 0.
    void setBusyCursor(bool on) override {
        busy += on ? 1 : -1;
        calls.push_back(on ? "busy" : "default cursor");
    }
    // Kept apart from calls, so a log line does not disturb the comparisons of call order.
    void log(const std::string &line) override { logLines.push_back(line); }
};

// Counts into a map owned by the fixture, because the dispatcher owns the form and it may be gone
// by the time a test looks at the numbers.
struct CountingForm : ReportForm {
    std::map<std::string, int> &counts;
    std::string key;
    bool throws = false;
    CountingForm(std::map<std::string, int> &c, std::string k, bool t) : counts(c), key(std::move(k)), throws(t) {}
    // The call is counted before the exception leaves, so a failing preview still shows as
    // attempted. Printing does not throw.
    void preview() override {
        ++counts[key + " preview"];
        if (throws) throw std::runtime_error("form failed");
    }
    void print() override { ++counts[key + " print"]; }
};

// The dispatcher is built from ui and services, so both must be declared before it: members are
// initialised in the order of their declaration.
struct Fixture : ::testing::Test {
    test::ScriptedUserInterface ui;
    FakeServices services;
    ReportDispatcher dispatcher{ui, services};
    std::map<std::string, int> counts;
    // Holds the common part of a request by value; what a family adds to it is cut off here and
    // kept in the typed vectors below.
    std::vector<ReportRequest> runs;  // every form made, as its common part
    std::vector<BasicReportRequest> basics;
    std::vector<GraphReportRequest> graphs;
    std::vector<ImportPreviewRequest> imports;
    std::vector<MovementReportRequest> movements;
    // Read when a form is made, so a test can switch it on after registering.
    bool throwing = false;
    // The preparation every registered form runs; empty: none.
    std::function<Prepared(ReportRequest &)> prepare;

    // Registers a form whose maker records its request. Passing a vector in typed also keeps the
    // full request of that family; with null just the common part is kept.
    template <class Request>
    void add(const char *formClass, std::vector<Request> *typed = nullptr) {
        // The preparation looks up the fixture's prepare member at each run instead of copying it,
        // so a test can set it after registerAll. While it is empty, a default Prepared lets the
        // run go on.
        dispatcher.registerForm<Request>(formClass,
                                         {.prepare = [this](Request &r) { return prepare ? prepare(r) : Prepared{}; },
                                          .make =
                                              [this, typed](const Request &r) {
                                                  runs.push_back(r);
                                                  if (typed) typed->push_back(r);
                                                  services.calls.push_back("make " + r.formClass);
                                                  return std::make_unique<CountingForm>(counts, r.formClass, throwing);
                                              }});
    }

    // Walks the name table and registers each form with the request type of its family. Rows can
    // share a form, as ClassList and DataReport share TfmBasicRep, so registering the same class
    // again must be accepted.
    void registerAll() {
        for (const ReportNameRow &row : reportNameTable()) {
            switch (row.family) {
            case ReportFamily::Movement: add<MovementReportRequest>(row.formClass, &movements); break;
            case ReportFamily::Graph: add<GraphReportRequest>(row.formClass, &graphs); break;
            case ReportFamily::Basic: add<BasicReportRequest>(row.formClass, &basics); break;
            case ReportFamily::Group: add<GroupFormRequest>(row.formClass); break;
            case ReportFamily::Pupil: add<PupilReportRequest>(row.formClass); break;
            case ReportFamily::CtfExport: add<CtfExportReportRequest>(row.formClass); break;
            case ReportFamily::ImportPreview: add<ImportPreviewRequest>(row.formClass, &imports); break;
            }
        }
    }
};

TEST_F(Fixture, EveryNameReachesItsFormOnce) {
    registerAll();
    // Pins the size of the table; a row added to it needs this number changed as well.
    ASSERT_EQ(reportNameTable().size(), 42u);
    for (const ReportNameRow &row : reportNameTable()) {
        // Cleared for each name, since several names lead to the same form class and their counts
        // would add up.
        counts.clear();
        runs.clear();
        dispatcher.RunNamedReport(row.name, "LL", false, {}, "Preview");
        ASSERT_EQ(runs.size(), 1u) << row.name;
        // The row number tells apart names that end at the same form, which the form class alone
        // cannot do.
        EXPECT_EQ(runs[0].row, row.row) << row.name;
        EXPECT_EQ(runs[0].name, row.name);
        EXPECT_EQ(runs[0].parameter, "LL");
        EXPECT_EQ(counts[std::string(row.formClass) + " preview"], 1) << row.name;
        // Busy and normal cursor calls must balance after each run, and the year tables must be
        // linked again, or the next report would start from a wrong state.
        EXPECT_EQ(services.busy, 0) << row.name;
        EXPECT_TRUE(services.linked) << row.name;
    }
    EXPECT_TRUE(ui.asked().empty());
}

TEST_F(Fixture, PrefixMatchesOfTheBasicFamily) {
    registerAll();
    const GroupReportRequest group = windowChoices();
    // A longer name is accepted by its beginning and keeps its own spelling in the request. It
    // does not count as the exact DataReport, so the year 2014 chosen in the window is not taken
    // over.
    dispatcher.RunNamedReport("DataReportForYear", "x", false, group, "Preview");
    dispatcher.RunNamedReport("DataReport", "x", false, group, "Preview");
    // The ending LastYear changes neither the row, 15, nor the kind of progress the window chose.
    dispatcher.RunNamedReport("TargetProgressReportLastYear", "x", false, group, "Preview");
    ASSERT_EQ(basics.size(), 3u);
    EXPECT_EQ(basics[0].formClass, "TfmBasicRep");
    EXPECT_EQ(basics[0].name, "DataReportForYear");
    EXPECT_EQ(basics[0].parameter, "x");
    EXPECT_EQ(basics[0].yearTable, "");  // only the exact name sets up a year table
    EXPECT_EQ(basics[0].dataYear, 0);
    EXPECT_EQ(basics[1].dataYear, 2014);
    EXPECT_EQ(basics[1].yearTable, "taMinus2");
    EXPECT_EQ(basics[2].row, 15);
    EXPECT_EQ(basics[2].group.progressKind, TargetProgressKind::CurrentResultToThisYearTarget);
    EXPECT_EQ(basics[2].context, "Report");
    // Case and length matter outside the prefixes.
    dispatcher.RunNamedReport("basicrep", "", false, {}, "Preview");
    // Still the three runs from above: "basicrep" in lower case reached no form.
    EXPECT_EQ(runs.size(), 3u);
}

TEST_F(Fixture, PrintWithoutPreviewAndOtherActionsWithoutOutput) {
    registerAll();
    dispatcher.RunNamedReport("SummaryGraph", "MA", false, {}, "Print");
    EXPECT_EQ(counts["TfmSummaryGraph print"], 1);
    EXPECT_EQ(counts["TfmSummaryGraph preview"], 0);
    EXPECT_EQ(graphs.back().subject, "MA");
    // The trailing blank makes this neither "Preview" nor "Print": the form is made, but neither
    // of its two methods is called.
    dispatcher.RunNamedReport("IndividualPupilPLevelGraph", "", false, {}, "Preview ");
    EXPECT_EQ(runs.size(), 2u);  // created and freed
    EXPECT_EQ(counts["TfmPLevelGraph2 preview"] + counts["TfmPLevelGraph2 print"], 0);
    // The percentile window has no report: shown whatever the action.
    dispatcher.RunNamedReport("IndividualPupilPercentileGraph", "", false, {}, "Print");
    // The action was "Print", yet the preview is what gets counted.
    EXPECT_EQ(counts["TfmPercentileGraph preview"], 1);
}

// The window's choices reach the form of every family whole; a call without them hands an empty
// request, whatever an earlier call was handed.
TEST_F(Fixture, GroupChoicesReachTheFormAndNeverCarryOver) {
    registerAll();
    const GroupReportRequest group = windowChoices();
    for (const char *name : {"MovementReport", "SummaryGraph", "ClassList", "CategoryChangeReport",
                             "IndividualPupilPLevelReport", "CtfExportReport", "ExcelDataReport"}) {
        runs.clear();
        dispatcher.RunNamedReport(name, "", false, group, "Preview");
        ASSERT_EQ(runs.size(), 1u) << name;
        // Refers into runs, so it must not be used after the clear further down.
        const GroupReportRequest &got = runs[0].group;
        EXPECT_EQ(got.filterText, "for selected pupils") << name;
        EXPECT_TRUE(got.includesUnselected && got.groupBySex && got.pageBreakPerGroup) << name;
        EXPECT_EQ(got.groupField, "CLASS") << name;
        EXPECT_EQ(got.groupIndex, 3) << name;
        EXPECT_EQ(got.groupCaption, "Class") << name;
        EXPECT_EQ(got.dataYear, 2014) << name;
        EXPECT_EQ(got.progressKind, TargetProgressKind::CurrentResultToThisYearTarget) << name;

        runs.clear();
        // Follows directly on a run with all choices set, on the same dispatcher, so anything it
        // had stored would show up in this request.
        dispatcher.RunNamedReport(name, "", false, {}, "Preview");
        ASSERT_EQ(runs.size(), 1u) << name;
        const GroupReportRequest &none = runs[0].group;
        EXPECT_EQ(none.filterText, "") << name;
        EXPECT_FALSE(none.includesUnselected || none.groupBySex || none.pageBreakPerGroup) << name;
        EXPECT_EQ(none.groupField, "") << name;
        EXPECT_EQ(none.groupIndex, 0) << name;
        EXPECT_EQ(none.groupCaption, "") << name;
        EXPECT_EQ(none.dataYear, 0) << name;
        // An unset kind must stay distinct from any real one, hence nullopt and not a first
        // enumerator.
        EXPECT_EQ(none.progressKind, std::nullopt) << name;
    }
    // The data report without a year chosen has no year table.
    dispatcher.RunNamedReport("DataReport", "", false, {}, "Preview");
    // back() is the run just made, so this looks at the DataReport request and not at the
    // ClassList ones from the loop.
    EXPECT_EQ(basics.back().dataYear, 0);
    EXPECT_EQ(basics.back().yearTable, "");
}

// What each graph row asks of its form's preparation and tells its form.
TEST_F(Fixture, GraphRequestPerRow) {
    using D = GraphReportRequest::Dialog;
    // One row of expectations per graph name; the fields are compared one by one with the request
    // the maker received.
    struct Case {
        const char *name;
        D dialog;
        bool showTargets;
        int clientHeight;
        bool showsDisplay, loadsP6Data, useDialog;
        const char *subject, *percentileMode;
    };
    const Case cases[] = {
        {"SubjectAverageHistoryGraph", D::Progress, false, 0, false, true, false, "LL", ""},
        {"CohortSummaryPLevelGraph", D::Results, false, 166, false, false, false, "", ""},
        {"SummaryGraph", D::None, false, 0, false, false, false, "LL", ""},
        {"IndividualPupilPLevelGraph", D::Results, true, 194, false, false, true, "", ""},
        {"IndividualPupilHistoryGraph", D::Progress, false, 0, true, false, true, "", ""},
        {"IndividualPupilSubjectAverageHistoryGraph", D::Progress, false, 0, true, false, true, "", ""},
        {"IndividualPupilPercentileGraph", D::None, false, 0, false, false, false, "", "MultiPupil"},
    };
    registerAll();
    for (const Case &c : cases) {
        // Cleared per case, so the size check below proves one form per name and graphs[0] is the
        // request of this case.
        graphs.clear();
        dispatcher.RunNamedReport(c.name, "LL", false, {}, "Preview");
        ASSERT_EQ(graphs.size(), 1u) << c.name;
        const GraphReportRequest &g = graphs[0];
        EXPECT_EQ(g.dialog, c.dialog) << c.name;
        EXPECT_EQ(g.showTargets, c.showTargets) << c.name;
        EXPECT_EQ(g.clientHeight, c.clientHeight) << c.name;
        EXPECT_EQ(g.showsDisplay, c.showsDisplay) << c.name;
        EXPECT_EQ(g.loadsP6Data, c.loadsP6Data) << c.name;
        EXPECT_EQ(g.useDialog, c.useDialog) << c.name;
        // All cases are called with "LL", but just two of them may pass it on as the subject; the
        // others must leave it empty.
        EXPECT_EQ(g.subject, c.subject) << c.name;
        EXPECT_EQ(g.percentileGraphMode, c.percentileMode) << c.name;
    }
}

TEST_F(Fixture, ImportPreviewRequestPerRow) {
    registerAll();
    for (const char *name : {"BSquaredDataReport", "BareOnlineDataReport", "CTFDataReport", "ExcelDataReport",
                             "AM7DataReport", "PivatsDataReport"}) {
        dispatcher.RunNamedReport(name, "p", false, {}, "Preview");
        // The six data reports are told apart by their form, not by the mode. The parameter "p"
        // they are called with must not reach formParameter.
        EXPECT_EQ(imports.back().mode, "DataReport") << name;
        EXPECT_EQ(imports.back().formParameter, "") << name;
    }
    dispatcher.RunNamedReport("MatchPupilsToScoreReport", "PIVATS", false, {}, "Preview");
    // Here it is the other way round: the parameter goes through to the form and the mode stays
    // empty.
    EXPECT_EQ(imports.back().formParameter, "PIVATS");
    EXPECT_EQ(imports.back().mode, "");
    // Six data reports from the loop and this one make seven; the two names below must not raise
    // the number.
    EXPECT_EQ(imports.size(), 7u);
    // The pupil imports preview their UPN matching reports themselves, from the rows the matching
    // shows: no form of the dispatcher prints them.
    for (const char *name : {"MatchUpnReport", "MatchUpnReportLaModule"}) {
        dispatcher.RunNamedReport(name, "Refresh", false, {}, "Preview");
        EXPECT_EQ(imports.size(), 7u) << name;
        // Asserted before back(), which is undefined on an empty list.
        ASSERT_FALSE(ui.messages().empty()) << name;
        EXPECT_EQ(ui.messages().back().text,
                  "The report \"" + std::string(name) + "\" is not known to this version of TARLO.");
    }
}

TEST_F(Fixture, APreparationThatStopsProducesNothing) {
    registerAll();
    // Stops each report of the table in turn. The year tables start out linked, so the check on
    // linked below also depends on the movement report having put them back.
    prepare = [this](ReportRequest &r) {
        services.calls.push_back("prepare " + r.formClass);
        return Prepared::stop();
    };
    for (const ReportNameRow &row : reportNameTable())
        dispatcher.RunNamedReport(row.name, "LL", false, {}, "Preview");
    // No request was recorded, so no maker was called after a stop.
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(services.linked);  // the stopped movement report re-linked the year tables
    EXPECT_EQ(services.busy, 0);
    // The busy counter alone would also be 0 after a balanced on and off; counting the entries
    // shows that the cursor was not touched at all.
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "busy"), 0);  // stopped before the cursor
}

TEST_F(Fixture, APreparationFillsTheRequestAndIsUndoneAfterTheForm) {
    registerAll();
    prepare = [this](ReportRequest &r) {
        services.calls.push_back("prepare");
        // The cast is valid because row 1 is the movement report and its request is of this type.
        // The title is written into the request itself, so the maker must see it afterwards.
        if (r.row == 1) static_cast<MovementReportRequest &>(r).title = "Progress analysis report from 2012 to 2014";
        // True lets the run go on; the function is what the dispatcher calls once the form is
        // done.
        return Prepared{true, [this] { services.calls.push_back("afterwards"); }};
    };
    dispatcher.RunNamedReport("MovementReport", "MA", false, {}, "Preview");
    ASSERT_EQ(movements.size(), 1u);
    EXPECT_EQ(movements[0].title, "Progress analysis report from 2012 to 2014");
    EXPECT_EQ(movements[0].parameter, "MA");
    // The steps nest: year tables are unlinked before the preparation and linked last, the cursor
    // is busy just around the form, and the preparation is undone between the two. Swapping steps
    // in the dispatcher breaks this comparison.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"unlink", "prepare", "busy", "make TfmMovementReport",
                                                        "default cursor", "afterwards", "link"}));
}

TEST_F(Fixture, MovementReportRelinksAlsoWhenTheFormThrows) {
    registerAll();
    throwing = true;
    // The preparation succeeds and the form fails in its preview, so everything already begun has
    // to be undone while the exception passes through.
    prepare = [this](ReportRequest &) { return Prepared{true, [this] { services.calls.push_back("afterwards"); }}; };
    EXPECT_THROW(dispatcher.RunNamedReport("MovementReport", "LL", false, {}, "Preview"), std::runtime_error);
    EXPECT_TRUE(services.linked);
    EXPECT_EQ(services.busy, 0);
    // Linking must come last here too, after the undo of the preparation, in the same order as in
    // a run without failure.
    EXPECT_EQ(services.calls.back(), "link");
    // Exactly once: an undo run both on the error path and on the normal one would give 2.
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "afterwards"), 1);
}

TEST_F(Fixture, ARegistrationMustMatchItsFormsFamily) {
    // A generic lambda, so one maker fits any request type. It returns null, which below stands
    // for a form that declines to be made.
    auto make = [](const auto &) -> std::unique_ptr<ReportForm> { return nullptr; };
    // Three ways to fail: a graph request for a form of the basic family, a form class the table
    // does not hold, and a registration without a maker.
    EXPECT_THROW(dispatcher.registerForm<GraphReportRequest>("TfmBasicRep", make), std::logic_error);
    EXPECT_THROW(dispatcher.registerForm<PupilReportRequest>("TfmNoSuchForm", make), std::logic_error);
    EXPECT_THROW(
        dispatcher.registerForm<BasicReportRequest>("TfmBasicRep", ReportFormRegistration<BasicReportRequest>{}),
        std::logic_error);  // no maker
    // A refused registration must leave nothing behind, although two of the attempts above named
    // this very form.
    EXPECT_FALSE(dispatcher.isRegistered("TfmBasicRep"));
    dispatcher.registerForm<BasicReportRequest>("TfmBasicRep", make);
    EXPECT_TRUE(dispatcher.isRegistered("TfmBasicRep"));
    // A form that declines to be made gives no output and leaves the cursor as it was.
    dispatcher.RunNamedReport("ClassList", "", false, {}, "Preview");
    // The null form ends the run quietly: no exception, no message, and a balanced cursor.
    EXPECT_EQ(services.busy, 0);
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(Fixture, UnbuiltAndUnknownNamesAreReported) {
    // One form is registered, so SummaryGraph is a name the table knows but whose form is absent.
    add<BasicReportRequest>("TfmBasicRep", &basics);
    // A name whose form is not registered is a fault of the program: nothing runs.
    EXPECT_THROW(dispatcher.RunNamedReport("SummaryGraph", "LL", false, {}, "Preview"), std::logic_error);
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_TRUE(runs.empty());
    // A name the table does not know is handled differently from an unregistered form: no
    // exception, but one error message for the user and one log line that contains the name.
    dispatcher.RunNamedReport("NoSuchReport", "", false, {}, "Preview");
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.lastMessage().kind, ui::MessageKind::Error);
    ASSERT_EQ(services.logLines.size(), 1u);
    EXPECT_NE(services.logLines[0].find("NoSuchReport"), std::string::npos);
    EXPECT_TRUE(runs.empty());
}

// Remembers whether the tables are open. With refuse set, open() returns false and leaves open_ as
// it was.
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

// Notes which window was asked for, with its preset, and then runs an optional hook that plays the
// user's part. The note comes first, so it remains even if the hook throws.
struct BrowserSelection : ReportSelection {
    std::function<void(std::string_view)> browser, groupReport;
    std::vector<std::string> shown;
    void showPupilBrowser(std::string_view preset) override {
        shown.push_back("browser " + std::string(preset));
        if (browser) browser(preset);
    }
    void showGroupReportSpecification(std::string_view preset) override {
        shown.push_back("group report " + std::string(preset));
        if (groupReport) groupReport(preset);
    }
};

TEST_F(Fixture, PrepareReportTablesClosesEverythingAlsoWhenAFormThrows) {
    registerAll();
    throwing = true;
    FakeTables tables;
    BrowserSelection selection;
    // Runs the report from inside the window, while the tables must be open, so the failure of the
    // form passes through the dispatcher and through PrepareReportTables.
    selection.browser = [&](std::string_view) {
        EXPECT_TRUE(tables.open_);
        dispatcher.RunNamedReport("IndividualPupilPLevelReport", "", false, {}, "Preview");
    };
    EXPECT_THROW(PrepareReportTables(tables, selection, kIndividualPupilReportOrGraph, ""), std::runtime_error);
    // Both levels have to clean up: the tables are closed here, and the dispatcher has restored
    // links and cursor.
    EXPECT_FALSE(tables.open_);
    EXPECT_TRUE(services.linked);
    EXPECT_EQ(services.busy, 0);

    selection.browser = nullptr;
    PrepareReportTables(tables, selection, kMultiplePupilReportOrGraph, "BasicRep");
    PrepareReportTables(tables, selection, "Other", "");
    // The first entry stems from the call that threw, with its empty preset. "Other" matches
    // neither kind of selection and opens no window, so there are two entries, not three.
    EXPECT_EQ(selection.shown, (std::vector<std::string>{"browser ", "group report BasicRep"}));
    tables.refuse = true;
    PrepareReportTables(tables, selection, kMultiplePupilReportOrGraph, "");
    // When the tables cannot be opened no window is shown, so the list does not grow.
    EXPECT_EQ(selection.shown.size(), 2u);
}

// The leading "for" or "where" of the filter text is dropped, and an empty filter counts as all
// pupils, written with a capital. With the flag set, the number and the name of the school follow,
// as in the last case.
TEST(MovementScope, DefaultsToAllPupils) {
    EXPECT_EQ(movementReportScope("for selected pupils", false, "", ""), "selected pupils");
    EXPECT_EQ(movementReportScope("where NC Year is 5", false, "", ""), "NC Year is 5");
    EXPECT_EQ(movementReportScope("for all pupils", false, "", ""), "All pupils");
    EXPECT_EQ(movementReportScope("", false, "", ""), "All pupils");
    EXPECT_EQ(movementReportScope("", true, "9381234", "Oak School"), "All pupils for DfE 9381234, Oak School");
}

}  // namespace
}  // namespace tarlo::reports
