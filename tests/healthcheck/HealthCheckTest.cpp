// The health check over started demo trees: the import log and the current history written as a
// school's would be, the findings read back as the dialog shows them, and the action run through
// its exclusive frame.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "core/actions/ActionRegistry.h"
#include "core/actions/StandardActions.h"
#include "core/base/DayNumber.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/pupildata/AuditMethods.h"
#include "healthcheck/HealthCheck.h"
#include "healthcheck/HealthCheckContext.h"
#include "healthcheck/HealthCheckActions.h"
#include "shell/startup/MainFormStartup.h"
#include "tests/shell/StartupTestSupport.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::healthcheck {
namespace {

using shell::test::kPassword;

// The fixed present moment of these tests, handed in as the current time so that no age depends on
// the day the tests run. It counts in days with the time as the fraction, so kNow - 0.5 is twelve
// hours earlier, midnight at the start of 15 June.
const double kNow = core::dayNumber(2011, 6, 15, 12, 0);

// A started demo tree whose audit tables a test can rewrite before it gathers the findings. The
// constructor runs the real startup, so the context is filled as the program would fill it.
struct Tree {
    explicit Tree(mkdemo::InstallType type = mkdemo::InstallType::School) : tree(type, 6, true), ctx(tree.app()) {
        startup = std::make_unique<shell::MainFormStartup>(ctx, startupUi, tree.startupOptions());
        started = startup->FormCreate();
        // A fatal assertion cannot end a test from inside a constructor, so this only records the
        // failure. Tests therefore check started themselves before they go on.
        if (!started) ADD_FAILURE() << "the demo tree did not start";
    }
    std::string log() const { return tree.data("Data/AUD/ImportLog.dbf"); }
    std::string history() const { return tree.data("Data/AUD/History_2011.dbf"); }

    // Goes back to the first record after each deletion until none is left, which relies on the
    // cursor passing over deleted records. A table that is already empty is at its end at once and
    // is left as it is.
    static void empty(const std::string &path) {
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = kPassword;
        c.open(path, o);
        for (c.first(); !c.eof(); c.first()) c.deleteRecord();
    }
    // A log row of the current year: its type, method, when it ran and the file's stamp.
    void logImport(const std::string &type, const std::string &method, double ranDaysAgo, const std::string &stamp) {
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = kPassword;
        c.open(log(), o);
        c.append();
        c.setField("YEAR", dbf::Value::text("2011"));
        c.setField("DATATYPE", dbf::Value::text(type));
        // This is when the import ran, which is not what the age is counted from: the sixty days
        // case runs its import half a day ago, yet its file stamp of 16 April gives 60 days.
        c.setField("TIMESTAMP", dbf::Value::number(kNow - ranDaysAgo));
        c.setField("FILENAME", dbf::Value::text("pupils.xml"));
        c.setField("FILE_STAMP", dbf::Value::text(stamp));
        // The table holds the method as a number, so the name is looked up in the audit data of
        // this context.
        c.setField("METHOD_ID", dbf::Value::number(core::auditMethodId(ctx.audit, method)));
        c.post();
    }
    // Adds one row to the 2011 history. The pupil is the same in each row, because only subject,
    // method and time decide what the health check says about results.
    void logChange(const std::string &subject, const std::string &method, double daysAgo) {
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = kPassword;
        c.open(history(), o);
        c.append();
        c.setField("PUPIL_ID", dbf::Value::number(1));
        c.setField("SUBJECT", dbf::Value::text(subject));
        c.setField("TIMESTAMP", dbf::Value::number(kNow - daysAgo));
        c.setField("METHOD_ID", dbf::Value::number(core::auditMethodId(ctx.audit, method)));
        c.post();
    }

    // The order of these members matters: the context is built from the tree, and the startup
    // holds on to the context and startupUi, so it is declared after them and destroyed before
    // them.
    shell::test::StartupTree tree;
    core::AppContext ctx;
    // Two interfaces keep the startup's messages apart from those of the action, so a test that
    // reads ui.messages() does not meet anything the startup said.
    tarlo::test::ScriptedUserInterface startupUi, ui;
    std::unique_ptr<shell::MainFormStartup> startup;
    bool started = false;
};

// One history row to write, its age counted back in days from kNow.
struct Change {
    const char *subject, *method;
    double daysAgo;
};
// The two stamps and the history are what a case writes; the fields after them are what it
// expects. pupilLevel and pupilWarning are compared only where pupilLine is true.
struct Case {
    const char *name;
    const char *pupilStamp;    // FILE_STAMP of the pupil import; "" none
    const char *resultsStamp;  // of the results import; "" none
    std::vector<Change> history;
    bool pupilLine;
    Level pupilLevel;
    bool pupilWarning;
    const char *updateIntro;
    bool updateAlarm;
    bool neverUpdated;
    const char *resultsWarning;
    Level resultsLevel;
};

// The results age is that of the newer of the results file and the last manual edit of a current
// result. A roll forward does not count as an update, nor does an edit of a target subject such as
// WRITINGT1.
TEST(HealthCheck, TheLinesAgeByTheirLogAndHistory) {
    // In the last case the import file of 1 April is 75 days old, the MATHS edit 25 and the
    // MATHST1 edit 1. The target edit is passed over and 25 is less than 75, so the line says 25
    // days, which is Caution.
    const Case cases[] = {
        {"fresh imports", "2011-06-12T08:00:00", "2011-06-13T09:30:00", {{"WRITING", "AUD_ManualEdit", 20}}, true,
         Level::Ok, false, "Last manual update of current results for 2010/2011", false, false,
         "Results last update 2 days ago", Level::Ok},
        {"eight days: the warning in green", "2011-06-07T08:00:00", "", {{"READING", "AUD_ManualEdit", 8}}, true,
         Level::Ok, true, "Last manual update of current results for 2010/2011", false, false,
         "Results last update 8 days ago", Level::Ok},
        {"thirty days: caution", "2011-05-16T08:00:00", "16/05/2011 10:00:00", {}, true, Level::Caution, true,
         "Cannot verify last refresh details from audit log", true, false, "Results last update 30 days ago",
         Level::Caution},
        {"sixty days: alarm", "2011-04-16T08:00:00", "2011-04-16T08:00:00", {{"WRITING", "AUD_RollForward", 70}},
         true, Level::Alarm, true, "Cannot verify last refresh details from audit log", true, false,
         "Results last update 60 days ago", Level::Alarm},
        {"no results import, no history", "2011-06-12T08:00:00", "", {}, true, Level::Ok, false,
         "No current results for 2010/2011 logged", true, true, "", Level::Alarm},
        {"roll forward last", "", "", {{"WRITING", "AUD_ManualEdit", 80}, {"WRITING", "AUD_RollForward", 70}}, false,
         Level::Ok, false, "Results for 2010/2011 not updated since roll-forward from Tarlo 2010", true, true, "",
         Level::Alarm},
        {"target edits do not count", "", "2011-06-05T08:00:00",
         {{"WRITINGT1", "AUD_ManualEdit", 1}, {"READINGT2", "AUD_ManualEdit", 2}}, false, Level::Ok, false,
         "No manual updates to current results for 2010/2011 logged", false, false, "Results last update 10 days ago",
         Level::Ok},
        {"the newer of import and edit", "", "2011-04-01T08:00:00",
         {{"MATHS", "AUD_ManualEdit", 25}, {"MATHST1", "AUD_ManualEdit", 1}}, false, Level::Ok, false,
         "Last manual update of current results for 2010/2011", false, false, "Results last update 25 days ago",
         Level::Caution},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a tree of its own, because its rows are written to the tables on disk
        // and would be counted again in the next case.
        Tree t;
        ASSERT_TRUE(t.started);
        // Set for every case, so where no pupil line is expected it is the lack of a pupil import
        // in the log that hides it, not the settings.
        t.ctx.settings.MisSims = true;
        // Both tables are emptied before the rows of the case go in, so the demo tree's own
        // records cannot turn out newer than the ones under test.
        Tree::empty(t.log());
        Tree::empty(t.history());
        // An empty stamp means that no import row is written at all, which is not the same as a
        // row with a blank stamp.
        if (*c.pupilStamp) t.logImport("PUP", "AUD_PupilsSIMS", 0.5, c.pupilStamp);
        if (*c.resultsStamp) t.logImport("RES", "AUD_ImportSIMSAM7", 0.5, c.resultsStamp);
        for (const Change &h : c.history) t.logChange(h.subject, h.method, h.daysAgo);

        const HealthCheckResults r = GatherHealthCheck(healthCheckParts(t.ctx), kNow);
        EXPECT_EQ(r.caption, "Tarlo 2011 health check results...");
        EXPECT_TRUE(r.lowerPanels);
        EXPECT_EQ(r.pupilLine, c.pupilLine);
        if (c.pupilLine) {
            EXPECT_EQ(r.pupilIntro, "Last refresh of pupil data by import from SIMS .net export file");
            EXPECT_EQ(r.pupilAge.level, c.pupilLevel);
            EXPECT_EQ(r.pupilAge.warningShown, c.pupilWarning);
            // The text is filled in even when the warning is not shown: the fresh imports case
            // expects it to say 3 days while warningShown is false.
            EXPECT_EQ(r.pupilWarning, "Pupil records in TARLO do not reflect any changes in your school in the past " +
                                          std::to_string(r.pupilAge.days) + " days");
        }
        EXPECT_EQ(r.resultsImported, *c.resultsStamp != 0);
        if (r.resultsImported)
            EXPECT_EQ(r.resultsRefreshIntro,
                      "Last refresh of current results for 2010/2011 by import from SIMS .net Assessment Manager 7 file");
        EXPECT_EQ(r.resultsUpdateIntro, c.updateIntro);
        EXPECT_EQ(r.resultsUpdateIntroAlarm, c.updateAlarm);
        // Where results were never updated there is no age to tell, so those cases expect an empty
        // warning together with the Alarm level.
        EXPECT_EQ(r.resultsNeverUpdated, c.neverUpdated);
        EXPECT_EQ(r.resultsWarning, c.resultsWarning);
        EXPECT_EQ(r.resultsAge.level, c.resultsLevel);
    }
}

// The rows stand on both sides of each step: the warning appears from 8 days, Caution from 21 and
// Alarm from 43. From 8 to 20 days the warning shows while the level is still Ok.
TEST(HealthCheck, AgesChangeColourAtTheirThresholds) {
    const struct {
        long days;
        Level level;
        bool warning;
    } rows[] = {{0, Level::Ok, false},      {7, Level::Ok, false},      {8, Level::Ok, true},
                {20, Level::Ok, true},      {21, Level::Caution, true}, {42, Level::Caution, true},
                {43, Level::Alarm, true}};
    for (const auto &row : rows) {
        const Age a = ageOf(row.days);
        EXPECT_EQ(a.level, row.level) << row.days;
        EXPECT_EQ(a.warningShown, row.warning) << row.days;
    }
    // Calendar days are counted, not spans of 24 hours: from 23:59:59 on 8 June to noon on 15 June
    // is about six and a half days, and the answer is 7.
    EXPECT_EQ(daysSinceFileStamp("2011-06-08T23:59:59", kNow), 7);
    EXPECT_EQ(daysSinceFileStamp("08/06/2011 10:00:00", kNow), 7);
    // An unreadable stamp gives -1, which cannot be mistaken for a file of today, whose age is 0.
    EXPECT_EQ(daysSinceFileStamp("garbage", kNow), -1);
    // The shape is right but there is no such date, so the calendar is checked as well as the
    // pattern.
    EXPECT_EQ(daysSinceFileStamp("2011-02-30T00:00:00", kNow), -1);
}

// The same log row is there for both readings and only the settings change between them, so the
// line depends on the school's system as well as on the log.
TEST(HealthCheck, APupilLineOnlyForSchoolsWhoseSystemExportsPupils) {
    Tree t;
    ASSERT_TRUE(t.started);
    Tree::empty(t.log());
    t.logImport("PUP", "AUD_PupilsCSV", 1, "2011-06-12T08:00:00");
    t.ctx.settings.MisSims = t.ctx.settings.MisCtf = false;
    EXPECT_FALSE(GatherHealthCheck(healthCheckParts(t.ctx), kNow).pupilLine);
    t.ctx.settings.MisCtf = true;
    const HealthCheckResults r = GatherHealthCheck(healthCheckParts(t.ctx), kNow);
    EXPECT_TRUE(r.pupilLine);
    // The wording follows the method of the logged import, here CSV, although the setting turned
    // on is the one for CTF.
    EXPECT_EQ(r.pupilIntro, "Last refresh of pupil data by import from CSV file");
    // The stamp was logged as 2011-06-12T08:00:00 and is given back with the day first.
    EXPECT_EQ(r.pupilFileStamp, "12/06/2011 08:00:00");
}

TEST(HealthCheck, AnLaTreeShowsTheThreeChecksOnly) {
    Tree t(mkdemo::InstallType::La);
    ASSERT_TRUE(t.started);
    const HealthCheckResults r = GatherHealthCheck(healthCheckParts(t.ctx), kNow);
    EXPECT_FALSE(r.lowerPanels);
    EXPECT_EQ(r.caption, "Tarlo 2011 health check results...");
}

// The action: asked, locked, the integrity checked, the selected pupils validated, the dialog.
struct Program {
    // Builds the action over the started tree with the clock, the validation and the dialog
    // replaced. The replacements capture this, so a Program has to stay where it was made.
    Program() {
        actions =
            std::make_unique<actions::ActionRegistry>(t.ctx.audit, t.ui, actions::standardFrameServices(t.ctx, t.ui));
        actions::declareStandardActions(*actions);
        HealthCheckWindows w;
        w.clock = [] { return kNow; };
        w.validate = [this](std::string_view mode) {
            validated.emplace_back(mode);
            // Counted here because the tables are open only while the action runs; by the time
            // run() returns they are closed.
            selectedRows = static_cast<int>(t.ctx.dmPupilData.taMinus0.count());
            return validates;
        };
        w.show = [this](const HealthCheckResults &r) { shown.push_back(r); };
        registerHealthCheckActions(*actions, t.ctx, t.ui, std::move(w));
    }
    // Declared before the registry, which refers to this tree's context and interface and so has
    // to be destroyed first.
    Tree t;
    std::unique_ptr<actions::ActionRegistry> actions;
    bool validates = true;
    std::vector<std::string> validated;
    // Stays at -1 if validation was never called, so a check for more than 0 fails both then and
    // when no pupils were selected.
    int selectedRows = -1;
    std::vector<HealthCheckResults> shown;
};

TEST(HealthCheckAction, ValidatesTheSelectedPupilsThenShowsTheFindings) {
    Program p;
    ASSERT_TRUE(p.t.started);
    // The answer has to be waiting before run(), which asks its question in the middle of the
    // call.
    p.t.ui.answer(ui::Button::Yes);  // exclusive use
    p.actions->run("acTarloHealthCheck");
    EXPECT_EQ(p.validated, std::vector<std::string>{"ExportLea"});
    EXPECT_GT(p.selectedRows, 0);
    ASSERT_EQ(p.shown.size(), 1u);
    // Every module is closed afterwards.
    EXPECT_FALSE(p.t.ctx.dmPupilData.taMinus0.isOpen());
    EXPECT_FALSE(p.t.ctx.dmAudit.taHistoryMinus(0).isOpen());
}

// Each ending has its own Program, so the records, answers and changed tables of one cannot reach
// the next.
TEST(HealthCheckAction, EndsWithoutTheDialog) {
    {
        SCOPED_TRACE("a validation error ends at the error list");
        Program p;
        ASSERT_TRUE(p.t.started);
        p.validates = false;
        p.t.ui.answer(ui::Button::Yes);
        p.actions->run("acTarloHealthCheck");
        // Validation was called once and its false result alone kept the dialog from showing.
        EXPECT_EQ(p.validated.size(), 1u);
        EXPECT_TRUE(p.shown.empty());
    }
    {
        SCOPED_TRACE("No to exclusive use");
        Program p;
        ASSERT_TRUE(p.t.started);
        p.t.ui.answer(ui::Button::No);
        p.actions->run("acTarloHealthCheck");
        EXPECT_TRUE(p.validated.empty());
        EXPECT_TRUE(p.shown.empty());
    }
    {
        SCOPED_TRACE("an integrity fault ends at its error box");
        Program p;
        ASSERT_TRUE(p.t.started);
        // A current-year row whose pupil is not on the register.
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = kPassword;
        c.open(p.t.tree.data("Data/PPD/2011.dbf"), o);
        c.append();
        c.setField("PUPIL_ID", dbf::Value::number(987654));
        c.post();
        // Closed here rather than at the end of the block, because the action is about to ask for
        // exclusive use of the tables.
        c.close();
        p.t.ui.answer(ui::Button::Yes);
        p.actions->run("acTarloHealthCheck");
        // Exclusive use was granted, so an empty list shows that the integrity check comes before
        // the validation and stops it.
        EXPECT_TRUE(p.validated.empty());
        EXPECT_TRUE(p.shown.empty());
        bool errorBox = false;
        for (const auto &m : p.t.ui.messages()) errorBox |= m.kind == ui::MessageKind::Error;
        EXPECT_TRUE(errorBox);
    }
}

}  // namespace
}  // namespace tarlo::healthcheck
