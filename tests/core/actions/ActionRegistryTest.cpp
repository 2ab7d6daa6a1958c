// The action registry and its guard frames: every action's frame, lock values and audit method
// as a table; each frame's order of steps and its clean-up after an error; busy launchers,
// preconditions and handlers given by features.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

#include "core/AppContext.h"
#include "core/dbf/DbfError.h"
#include "core/ui/UserInterface.h"
#include "core/actions/ActionRegistry.h"
#include "core/actions/StandardActions.h"
#include "shell/mainform/MainActions.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::actions::test {
namespace {

using shell::ActionDef;
using shell::findAction;
using shell::mainActions;
using ::tarlo::test::ScriptedUserInterface;
using ui::Button;

struct FrameLog {
    std::vector<std::string> calls;
    // What the lock service answers; a test sets it to false to play a lock that is refused.
    bool lockResult = true;
    FrameServices services() {
        FrameServices s;
        // False means that nobody holds the system, so a frame that waits goes on at once. The
        // entry "wait" shows that the question was asked at all.
        s.stillLocked = [this] {
            calls.push_back("wait");
            return false;
        };
        // The reason goes into the entry, so comparing `calls` also checks the text that the guard
        // passed to the lock.
        s.lock = [this](core::TDataAreas, const std::string &reason) {
            calls.push_back("lock " + reason);
            return lockResult;
        };
        // The check passes every time and leaves its string out-parameter untouched.
        s.checkIntegrity = [this](core::TDataAreas, const std::string &, std::string &) {
            calls.push_back("check");
            return true;
        };
        s.unlock = [this] { calls.push_back("unlock"); };
        s.closeAll = [this] { calls.push_back("close"); };
        return s;
    }
};

// The window's actions declared as the program declares them, over watched services.
struct StandardRegistry {
    // Building `actions` already calls `log.services()`, so the log has to exist by then. The
    // declarations come last because they need a complete registry.
    StandardRegistry(core::AppContext &ctx, ui::UserInterface &ui) : actions(ctx.audit, ui, log.services()) {
        declareStandardActions(actions);
    }
    // Must stay declared before `actions`: members are built in declaration order, and the
    // registry takes its services from this log. The reverse order would call `services()` on a
    // log not yet constructed.
    FrameLog log;
    ActionRegistry actions;
};

// Runs frame X directly, without a registry, through four endings: a No, a normal run, a handler
// that throws and a refused lock. Each block has its own interface and log, so no answer or entry
// carries over to the next.
TEST(ActionFrame, OnlyAnExplicitYesProceedsAndEveryExitCleansUp) {
    core::AppContext ctx("/nonexistent");
    // An audit method's number is its position in this list. "AUD_RollForward" stands at index 2,
    // which is the number the handler must see below; reordering the list changes the expected
    // value.
    ctx.audit.AuditMethodList = {"AUD_Undefined", "AUD_ManualEdit", "AUD_RollForward"};
    const ActionGuard action{.frame = Frame::X,
                             .areas = core::daAll,
                             .reason = "Testing",
                             .checkIntegrity = true,
                             .integrityCaption = "Checking",
                             .auditMethod = "AUD_RollForward"};

    for (const Button answer : {Button::No}) {
        ScriptedUserInterface ui;
        ui.answer(answer);
        FrameLog log;
        // The handler holds only `FAIL()`, so merely reaching it fails the test. The false result
        // alone would not prove that it was skipped.
        EXPECT_FALSE(runExclusiveFrame(
            ctx.audit, ui, action, [] { FAIL(); }, log.services()));
        EXPECT_TRUE(log.calls.empty()) << "a No touches nothing";
    }
    {
        ScriptedUserInterface ui;
        ui.answer(Button::Yes);
        FrameLog log;
        // Starts at -1, which is no position in the list, so a handler that never ran can't pass
        // for one that saw a valid method.
        int seen = -1;
        EXPECT_TRUE(runExclusiveFrame(
            ctx.audit, ui, action, [&] { seen = ctx.audit.CurrentAuditMethod; }, log.services()));
        EXPECT_EQ(seen, 2);
        // The modules are closed while the lock is still held, and the lock goes last. There is no
        // "wait" entry: frame X asks its question and takes the lock instead of waiting for
        // others.
        EXPECT_EQ(log.calls, (std::vector<std::string>{"lock Testing", "check", "close", "unlock"}));
        EXPECT_EQ(ctx.audit.CurrentAuditMethod, core::AUD_Undefined);
    }
    {
        ScriptedUserInterface ui;
        ui.answer(Button::Yes);
        FrameLog log;
        // The frame doesn't turn the error into a false result: it cleans up and lets the same
        // exception type reach the caller.
        EXPECT_THROW(runExclusiveFrame(
                         ctx.audit, ui, action, [] { throw std::runtime_error("fault"); }, log.services()),
                     std::runtime_error);
        EXPECT_EQ(log.calls.back(), "unlock") << "an error still releases the lock";
        EXPECT_EQ(ctx.audit.CurrentAuditMethod, core::AUD_Undefined);
    }
    {
        ScriptedUserInterface ui;
        ui.answer(Button::Yes);
        FrameLog log;
        log.lockResult = false;
        EXPECT_FALSE(runExclusiveFrame(
            ctx.audit, ui, action, [] { FAIL(); }, log.services()));
        // With the lock refused, the check and the handler are skipped, yet close and unlock still
        // run. The unlock service must therefore accept a call that follows a lock which returned
        // false.
        EXPECT_EQ(log.calls, (std::vector<std::string>{"lock Testing", "close", "unlock"}));
    }
}

TEST(ActionFrame, ClosingTheQuestionAnswersNo) {
    // The box offers Yes and No; closing it answers what a closed box answers, which is No here.
    EXPECT_EQ(ui::dismissAnswerOf(Button::Yes | Button::No), Button::No);
    ScriptedUserInterface ui;
    // The answer is taken from `dismissAnswerOf` and not written as No, so the test follows the
    // rule for closed boxes from end to end.
    ui.answer(ui::dismissAnswerOf(Button::Yes | Button::No));
    EXPECT_FALSE(ConfirmExclusiveUse(ui));
}

TEST(ActionFrame, ExclusiveFrameOfAnImportCleansUpAlsoAfterAnError) {
    // The import's year selection belongs to its own run and ends with it; the frame releases
    // what it took.
    core::AppContext ctx("/nonexistent");
    // "AUD_ImportExcel" is at index 1 here, hence the 1 expected from the handler.
    ctx.audit.AuditMethodList = {"AUD_Undefined", "AUD_ImportExcel"};
    ScriptedUserInterface ui;
    // The registry is a temporary that is destroyed at the end of this statement, so the guard is
    // copied out of it. Keeping the pointer from `guard()` would leave it pointing into a dead
    // object.
    const ActionGuard action = *StandardRegistry(ctx, ui).actions.guard("acImportXls");
    ASSERT_TRUE(action.usesYearSelection);
    ui.answer(Button::Yes);
    FrameLog log;
    int seen = -1;
    EXPECT_THROW(runExclusiveFrame(
                     ctx.audit, ui, action,
                     [&] {
                         seen = ctx.audit.CurrentAuditMethod;
                         throw std::runtime_error("fault");
                     },
                     log.services()),
                 std::runtime_error);
    EXPECT_EQ(seen, 1);
    // The temporary registry had a log of its own; this one holds only the steps of the frame run
    // here. The reason in the first entry comes from the declared guard, not from the test.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"lock Importing Excel or CSV data", "check", "close", "unlock"}));
    EXPECT_EQ(ctx.audit.CurrentAuditMethod, core::AUD_Undefined);
}

// Pins the lock areas as plain numbers, where the table in EveryActionHasItsFrameLockAndMethod
// uses the named constants. A constant that changed its value would still pass there but fails
// here.
TEST(ActionFrame, LockValuesOfTheLockingActions) {
    struct Case {
        const char *action;
        int areas;
        const char *reason;
        // An empty string is not the same as nullptr: acTarloHealthCheck runs the check with an
        // empty caption, while acReindex has no check.
        const char *caption;  // nullptr: no integrity check
        const char *audit;
    };
    // The areas are bits joined by "or". Audit data is 2 and pupil data 4, which gives the 6 of
    // acExportHistoricData; the import area adds 128, giving 134, and school data returns add 8
    // more, giving the 142 of acImpSchl. The value 1 is daAll and 64 is daSettings.
    const std::vector<Case> cases = {
        {"acReindex", 1, "Re-indexing of TARLO database files", nullptr, ""},
        {"acTarloHealthCheck", 1, "TARLO health check", "", ""},
        {"acOptions", 64, "TARLO options are being modified", nullptr, ""},
        {"acExportCtf", 4, "Exporting data to Common Transfer File", nullptr, ""},
        {"acExportHistoricData", 6, "Export of current and historic data", "Pre-export", ""},
        {"acSetExpectedLevels", 6, "Generating expected outcome levels", "Pre-'generation of expected outcome levels'",
         "AUD_AutoTargets"},
        {"acImportAM7", 134, "Importing Assessment Manager 7 data", "Pre-Assessment Manager 7 import",
         "AUD_ImportSIMSAM7"},
        {"acPupilTransferImport", 134, "Importing pupil transfer data", nullptr, "AUD_ImportTransfer"},
        {"acImpSchl", 142, "Importing school data", nullptr, "AUD_ImportSchool"},
    };
    core::AppContext ctx("/nonexistent");
    ScriptedUserInterface ui;
    StandardRegistry registry(ctx, ui);
    for (const Case &c : cases) {
        const ActionGuard *a = registry.actions.guard(c.action);
        // An assertion that ends the test, because the lines after it dereference the pointer.
        ASSERT_NE(a, nullptr) << c.action;
        EXPECT_EQ(static_cast<int>(a->areas), c.areas) << c.action;
        EXPECT_EQ(a->reason, c.reason) << c.action;
        EXPECT_EQ(a->checkIntegrity, c.caption != nullptr) << c.action;
        // The caption is compared only where one is given, since a string must not be compared
        // with a null pointer.
        if (c.caption) {
            EXPECT_EQ(a->integrityCaption, c.caption) << c.action;
        }
        EXPECT_EQ(a->auditMethod, c.audit) << c.action;
    }
    EXPECT_EQ(registry.actions.guard("acBrowse")->frame, Frame::R) << "frame R takes no lock";
    EXPECT_EQ(registry.actions.guard("acBrowse")->areas, 0) << "frame R takes no lock";
    // These names are looked up in the window's own action list, not in the registry used above.
    for (const char *name : {"acReindex", "acPack", "acBackup", "acImportVorn", "acExportForLea", "acDeletePupil"})
        EXPECT_NE(findAction(name), nullptr) << name << " is an action of the window";
}

TEST(ActionFrame, ExclusiveOpensCatchOnlyEngineErrors) {
    const std::string text = "Cannot open Pupils.dbf and Minus0.dbf exclusively - process aborted";
    {
        ScriptedUserInterface ui;
        // An opening step that returns normally gives true and shows no message.
        EXPECT_TRUE(openExclusively(ui, text, [] {}));
        EXPECT_TRUE(ui.messages().empty());
    }
    {
        ScriptedUserInterface ui;
        // The engine's error is swallowed and becomes a false result. The user sees the caller's
        // `text`, not the "in use" of the exception, as the message check below confirms.
        EXPECT_FALSE(openExclusively(ui, text, [] { throw dbf::DbfError(dbf::ErrorCode::State, "in use"); }));
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.lastMessage().kind, ui::MessageKind::Error);
        EXPECT_EQ(ui.lastMessage().text, text);
    }
    {
        ScriptedUserInterface ui;
        // Any other kind of exception passes through without a message, so a programming fault
        // isn't reported to the user as a file in use.
        EXPECT_THROW(openExclusively(ui, text, [] { throw std::logic_error("other"); }), std::logic_error);
        EXPECT_TRUE(ui.messages().empty());
    }
}

TEST(ActionFrame, SharedDelegatedAndConfirmedFramesResetOnEveryExit) {
    core::AppContext ctx("/nonexistent");
    ctx.audit.AuditMethodList = {"AUD_Undefined", "AUD_ManualEdit", "AUD_RollForward"};
    std::vector<std::string> calls;
    // One recorder serves all three frames: frame R gets it inside its services, while frames D
    // and C take it directly as an argument.
    const std::function<void()> closeAll = [&] { calls.push_back("close"); };

    // Frame R: a user who gives up waiting ends the action with nothing touched.
    FrameServices shared;
    // True here plays the user who gives up while the system is still locked; the frame then
    // returns false and doesn't even close the modules.
    shared.stillLocked = [] { return true; };
    shared.closeAll = closeAll;
    EXPECT_FALSE(runSharedFrame(
        ctx.audit, "AUD_ManualEdit", [] { FAIL(); }, shared));
    EXPECT_TRUE(calls.empty());

    // From here on the wait ends at once. The frame R entry in the table below uses the same
    // `shared` object, so it depends on this setting too.
    shared.stillLocked = [] { return false; };
    int seen = -1;
    EXPECT_TRUE(runSharedFrame(
        ctx.audit, "AUD_ManualEdit", [&] { seen = ctx.audit.CurrentAuditMethod; }, shared));
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(ctx.audit.CurrentAuditMethod, core::AUD_Undefined);
    EXPECT_EQ(calls, std::vector<std::string>{"close"});

    // Every frame, thrown out of: the modules are closed and the error goes on; frames R and D
    // also reset the audit method (frame C declares none).
    const auto fault = [] { throw std::runtime_error("fault"); };
    // The entries capture by reference and run only in the loop below, so `shared`, `closeAll` and
    // `fault` must outlive it. Frame C asks first, so its entry scripts a Yes; otherwise the fault
    // would never be reached.
    const std::vector<std::pair<const char *, std::function<void()>>> frames = {
        {"R", [&] { runSharedFrame(ctx.audit, "AUD_ManualEdit", fault, shared); }},
        {"D", [&] { runDelegatedFrame(ctx.audit, "AUD_RollForward", fault, closeAll); }},
        {"C",
         [&] {
             ScriptedUserInterface ui;
             ui.answer(Button::Yes);
             runConfirmedFrame(ui, fault, closeAll);
         }},
    };
    for (const auto &[name, run] : frames) {
        calls.clear();
        // Set back before each frame, so that a method left behind by one frame is not blamed on
        // the next.
        ctx.audit.CurrentAuditMethod = core::AUD_Undefined;
        EXPECT_THROW(run(), std::runtime_error) << name;
        EXPECT_EQ(ctx.audit.CurrentAuditMethod, core::AUD_Undefined) << name;
        // Comparing the whole list also proves that the modules are closed exactly once.
        EXPECT_EQ(calls, std::vector<std::string>{"close"}) << name;
    }

    // Frame C: a No opens nothing.
    calls.clear();
    ScriptedUserInterface ui;
    ui.answer(Button::No);
    EXPECT_FALSE(runConfirmedFrame(
        ui, [] { FAIL(); }, closeAll));
    EXPECT_TRUE(calls.empty());
}

// ---- the registry

// Every action of the window, its frame, lock areas, reason and audit method.
TEST(ActionRegistry, EveryActionHasItsFrameLockAndMethod) {
    using core::daAll, core::daAudit, core::daPupilData, core::daSettings, core::daImport, core::daSchoolDataReturns;
    // With the values pinned in LockValuesOfTheLockingActions this is 2 | 4 | 128 = 134, the areas
    // shared by the data imports.
    const int imports = daAudit | daPupilData | daImport;
    // One row stands for all actions that agree in frame, areas, reason and method. An action that
    // differs in any of the four needs a row of its own.
    struct Row {
        Frame frame;
        int areas;
        const char *reason;
        const char *method;
        std::vector<const char *> actions;
    };
    // Among the frame R rows, acSetExpectedLevels is the one that carries areas and a reason; the
    // others have 0 and an empty text. Frames D, C, N and None have no areas at all.
    const std::vector<Row> rows = {
        {Frame::D, 0, "", "AUD_PupilsSIMS", {"acSimsData"}},
        {Frame::D, 0, "", "AUD_PupilsCTF", {"acXmlData"}},
        {Frame::D, 0, "", "AUD_PupilsCSV", {"acCSVPupilImport", "acLaModuleCSVPupilImport"}},
        {Frame::D, 0, "", "AUD_RollForward", {"acRollForward"}},
        {Frame::X, daAll, "Importing data from MAIN installation", "", {"acImportSystem"}},
        {Frame::X, imports | daSchoolDataReturns, "Importing school data", "AUD_ImportSchool", {"acImpSchl"}},
        {Frame::X, imports, "Importing LA data return", "", {"acImportVorn"}},
        {Frame::X, imports, "Importing B Squared data", "AUD_ImportBSQ", {"acBSquaredData"}},
        {Frame::X, imports, "Importing PIVATS data", "", {"acPivatsData"}},
        {Frame::X, imports, "Importing BAREonline data", "AUD_ImportBAREonline", {"acBareOnlineData"}},
        {Frame::X, imports, "Importing Common Transfer File data", "AUD_ImportCTF", {"acImportCTF"}},
        {Frame::X, imports, "Importing Assessment Manager 7 data", "AUD_ImportSIMSAM7", {"acImportAM7"}},
        {Frame::X, imports, "Importing Excel or CSV data", "AUD_ImportExcel", {"acImportXls"}},
        {Frame::X, imports, "Importing pupil transfer data", "AUD_ImportTransfer", {"acPupilTransferImport"}},
        {Frame::X, daAudit | daPupilData, "Export to Local Authority", "", {"acExportForLea"}},
        {Frame::X, daAudit | daPupilData, "Exporting anonymised data", "", {"acExportAnonymisedData"}},
        {Frame::X, daPupilData, "Export to Vorn Module", "", {"acExportToVorn"}},
        {Frame::X, daAudit | daPupilData, "Export of current and historic data", "", {"acExportHistoricData"}},
        {Frame::X, daPupilData, "Exporting AM7 data", "", {"acExportAM7"}},
        {Frame::X, daPupilData, "Exporting data to Assessment Manager 7", "", {"acExportAM7EoKS"}},
        {Frame::X, daPupilData, "Exporting data to Common Transfer File", "", {"acExportCtf"}},
        {Frame::C, 0, "", "", {"acPupilTransferExport"}},
        {Frame::X, daAll, "Exporting data for CLASSROOM or GUEST installation", "", {"acExportSystem"}},
        {Frame::R, 0, "", "AUD_ManualEdit", {"acBasicPupilData", "acBrowse", "acLookUpVornId", "acBrowseHistory"}},
        {Frame::R,
         daAudit | daPupilData,
         "Generating expected outcome levels",
         "AUD_AutoTargets",
         {"acSetExpectedLevels"}},
        {Frame::X, daPupilData, "Adding Evidence for one or more pupils", "", {"acAddEvidence"}},
        {Frame::X, daAudit | daPupilData, "Deleting pupil records", "", {"acDeletePupil"}},
        {Frame::R,
         0,
         "",
         "",
         {"acEditUpn", "acSelect", "acClassCodes", "acMaintainUserQualTypes", "acSinglePupilReport",
          "acMultiPupilReport", "acProgressionGuidance", "acPercentileGraph", "acCompGraphNew1", "acCompGraphNew3",
          "acNoDataList", "acSetTarloYear", "acUsers", "acChangePassword", "acDiagnostics"}},
        {Frame::X, daSettings, "TARLO options are being modified", "", {"acOptions"}},
        {Frame::X, daAll, "Re-indexing of TARLO database files", "", {"acReindex"}},
        {Frame::X, daAll, "Packing TARLO tables", "", {"acPack"}},
        {Frame::X, daAll, "TARLO backup in progress", "", {"acBackup"}},
        {Frame::X, daAll, "Restoring from backup", "", {"acBackupRestore"}},
        {Frame::X, daAll, "TARLO health check", "", {"acTarloHealthCheck"}},
        {Frame::None,
         0,
         "",
         "",
         {"FileExit1", "acLeavers", "acUpdate", "acSubmitExportForLea", "acSubmitExportAnon", "btSplitFullReturn"}},
        {Frame::N,
         0,
         "",
         "",
         {"acCTFViewer",
          "acCTFDataViewer",
          "acBSQViewer",
          "acBareOnlineViewer",
          "acHelpContents",
          "acHelpSearch",
          "acReadme",
          "acReadmeLA",
          "acInstallSchoolModule",
          "acInstallLAModule",
          "acGettingStarted",
          "acInstFirstSIMSUser",
          "acInstFirstMISUser",
          "acInstFirstNoMISUser",
          "acLAModuleCSVImport",
          "acBasicDataMaintenance",
          "acAssessmentandModeration",
          "acInformTgtSetting",
          "acAnalysisandBenchmark",
          "acTarloComparative",
          "acAssessmentBSQ",
          "acAssessmentPIVATS",
          "acImportBareOnline",
          "acAssessmenCTF",
          "acAssessmentAM7",
          "acAssessmentExcel",
          "acExportDataFromTarlo",
          "acSysManOptions",
          "acMultipleTarloInstalls",
          "acTarloScoringScheme",
          "acConvertBSquared",
          "acConvertPivats4",
          "acConvertPivats5",
          "acCSVSpecification",
          "acSupport",
          "acWebsite",
          "acResourceCentre",
          "acSubscribe",
          "acAbout"}},
    };
    core::AppContext ctx("/nonexistent");
    ScriptedUserInterface ui;
    StandardRegistry registry(ctx, ui);
    std::set<std::string> seen;
    for (const Row &row : rows)
        for (const char *name : row.actions) {
            // `insert` reports false when the name is already in the set, so an action listed
            // twice fails at its second place.
            EXPECT_TRUE(seen.insert(name).second) << name << " is in two rows";
            const ActionGuard *g = registry.actions.guard(name);
            ASSERT_NE(g, nullptr) << name;
            EXPECT_EQ(g->frame, row.frame) << name;
            EXPECT_EQ(g->areas, row.areas) << name;
            EXPECT_EQ(g->reason, row.reason) << name;
            EXPECT_EQ(g->auditMethod, row.method) << name;
        }
    // The table, the registry and the window's menus name the same actions.
    std::set<std::string> declared;
    for (const std::string &name : registry.actions.names()) declared.insert(name);
    std::set<std::string> window;
    for (const ActionDef &a : mainActions()) window.insert(std::string(a.name));
    // The loop above shows that each listed action is declared; this also catches a declared
    // action that the table leaves out. A new action must therefore be added in three places: this
    // table, the standard declarations and the window's list.
    EXPECT_EQ(seen, declared);
    EXPECT_EQ(declared, window);

    // Marks: the launchers are busy while they run; three actions refresh the menus afterwards.
    for (const std::string &name : declared) {
        const ActionGuard *g = registry.actions.guard(name);
        const bool launcher = name == "acSinglePupilReport" || name == "acMultiPupilReport" ||
                              name == "acProgressionGuidance" || name == "acPercentileGraph" ||
                              name == "acCompGraphNew1" || name == "acCompGraphNew3";
        // Both marks are checked for every declared action, so one that gains a mark by mistake
        // fails just as one that loses it.
        EXPECT_EQ(g->busy, launcher) << name;
        EXPECT_EQ(g->refreshesMenus, name == "acBasicPupilData" || name == "acReindex" || name == "acRollForward")
            << name;
    }
}

// A handler that throws, in every frame: the lock taken is released, the modules are closed and
// the audit method is reset; the error goes on to the caller.
TEST(ActionRegistry, AThrowingHandlerStillReleasesTheLockAndResetsTheMethod) {
    struct Case {
        const char *action;
        std::vector<std::string> calls;
    };
    // One action for each of the frames X, R, D and C, in that order. Only X locks, only R waits,
    // and all four close the modules.
    for (const Case &c : std::vector<Case>{
             {"acImportXls", {"lock Importing Excel or CSV data", "check", "close", "unlock"}},
             {"acBrowse", {"wait", "close"}},
             {"acRollForward", {"close"}},
             {"acPupilTransferExport", {"close"}},
         }) {
        core::AppContext ctx("/nonexistent");
        ctx.audit.AuditMethodList = {"AUD_Undefined", "AUD_ManualEdit", "AUD_RollForward", "AUD_ImportExcel"};
        ScriptedUserInterface ui;
        // Frames X and C ask before they run the handler; without this Yes it would not be reached
        // and nothing would be thrown.
        ui.answer(Button::Yes);
        // A new registry for each case gives an empty log and no handler left from the case
        // before.
        StandardRegistry registry(ctx, ui);
        int methodInside = -1;
        registry.actions.setHandler(c.action, [&] {
            methodInside = ctx.audit.CurrentAuditMethod;
            throw std::runtime_error("fault");
        });
        EXPECT_THROW(registry.actions.run(c.action), std::runtime_error) << c.action;
        EXPECT_EQ(registry.log.calls, c.calls) << c.action;
        EXPECT_EQ(ctx.audit.CurrentAuditMethod, core::AUD_Undefined) << c.action;
        const std::string method = registry.actions.guard(c.action)->auditMethod;
        if (!method.empty()) {
            // The number seen inside the handler is turned back into a name: for acImportXls it is
            // 3, which is "AUD_ImportExcel" in the list above. If the handler never ran, -1
            // becomes a huge index and `at` throws instead of reading outside the list.
            EXPECT_EQ(ctx.audit.AuditMethodList.at(static_cast<std::size_t>(methodInside)), method) << c.action;
        }
    }
}

TEST(ActionRegistry, OutcomesOfTheWaysAnActionCanEnd) {
    core::AppContext ctx("/nonexistent");
    ScriptedUserInterface ui;
    StandardRegistry registry(ctx, ui);
    ActionRegistry &actions = registry.actions;

    // No handler: nothing runs, and the window treats it as a fault of its wiring.
    EXPECT_EQ(actions.run("acPack"), ActionRegistry::Outcome::NoHandler);
    // A name that was never declared gives the same outcome as a declared action without a
    // handler; `run` does not throw for it.
    EXPECT_EQ(actions.run("acNoSuchAction"), ActionRegistry::Outcome::NoHandler);
    EXPECT_TRUE(registry.log.calls.empty());

    // A No to the exclusive-use question ends the action before its lock.
    int ran = 0;
    actions.setHandler("acPack", [&] { ++ran; });
    ui.answer(Button::No);
    // Ended covers every stop before the handler, here by the user's No and further down by a
    // precondition. Ran means that the handler was called and returned.
    EXPECT_EQ(actions.run("acPack"), ActionRegistry::Outcome::Ended);
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(registry.log.calls.empty());
    ui.answer(Button::Yes);
    EXPECT_EQ(actions.run("acPack"), ActionRegistry::Outcome::Ran);
    EXPECT_EQ(ran, 1);

    // A precondition that says no ends the action before its frame.
    actions.setHandler(
        "acEditUpn", [&] { ++ran; }, [] { return false; });
    // The acPack run just before left its lock and clean-up entries here; they must go before the
    // next check for an empty log.
    registry.log.calls.clear();
    // acEditUpn has frame R, which would record "wait" as its first step. The empty log thus shows
    // that the precondition is asked before the frame starts.
    EXPECT_EQ(actions.run("acEditUpn"), ActionRegistry::Outcome::Ended);
    EXPECT_TRUE(registry.log.calls.empty());

    // A busy launcher chosen again while it runs is not started twice; other actions nest.
    int reports = 0;
    ActionRegistry::Outcome again{};
    actions.setHandler("acSinglePupilReport", [&] {
        ++reports;
        // The handler starts its own action again from inside. Without the busy mark this would
        // recurse without end.
        again = actions.run("acSinglePupilReport");
        // The refused second start must not clear the mark of the first, which is still running.
        EXPECT_TRUE(actions.running("acSinglePupilReport"));
    });
    EXPECT_EQ(actions.run("acSinglePupilReport"), ActionRegistry::Outcome::Ran);
    EXPECT_EQ(again, ActionRegistry::Outcome::Busy);
    EXPECT_EQ(reports, 1);
    // The mark ends with the run, so the launcher can be chosen again afterwards.
    EXPECT_FALSE(actions.running("acSinglePupilReport"));

    // Two features never share an action, and no handler runs without a declared frame.
    EXPECT_THROW(actions.setHandler("acPack", [] {}), std::logic_error);
    EXPECT_THROW(actions.setHandler("acUndeclared", [] {}), std::logic_error);
    actions.removeHandler("acPack");
    EXPECT_FALSE(actions.hasHandler("acPack"));
    // Removing the handler frees the action, so a feature that goes away must remove its own
    // before another can take over.
    EXPECT_NO_THROW(actions.setHandler("acPack", [] {}));
}

}  // namespace
}  // namespace tarlo::actions::test
