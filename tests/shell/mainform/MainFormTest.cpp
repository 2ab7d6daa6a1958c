// The main window's logic: the menu rules as a table of (installation, role, state) cases, the
// pupil-data state of real demo trees, the banner and titles, the dated notices and the
// exclusive-use frame.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "shell/mainform/MainActions.h"
#include "shell/mainform/MainFormLogic.h"
#include "tests/shell/StartupTestSupport.h"

namespace tarlo::shell::test {
namespace {

using ::tarlo::test::ScriptedUserInterface;
using ui::Button;

// ---- the menu rules

enum class Inst { SchoolMain, SchoolClassroom, SchoolGuest, LaMain, VornMain };

MenuInputs inputs(Inst inst, const char *role, int state, bool sm = false)
{
    MenuInputs in;
    in.MainInstallation = inst == Inst::SchoolMain || inst == Inst::LaMain || inst == Inst::VornMain;
    in.GuestInstallation = inst == Inst::SchoolGuest;
    in.LaModule = inst == Inst::LaMain || inst == Inst::VornMain;
    in.VornModule = inst == Inst::VornMain;
    in.MisNone = inst != Inst::LaMain && inst != Inst::VornMain;
    in.SystemYear = in.EffectiveYear = 2011;
    in.YearOfFirstUse = 2011;
    in.CurrentYear = "2011";
    in.PreviousYear = "2010";
    in.CurrentUserRole = role;
    in.IsSystemManager = sm;
    in.AutoUpdate = true;
    in.PupilDataState = state;
    return in;
}

struct MenuCase {
    const char *what;
    MenuInputs in;
    std::vector<std::string> visible;   // actions and menus that must be visible
    std::vector<std::string> hidden;    // ... and hidden
};

const std::vector<std::string> kImportsExports = {
    "acSimsData", "acXmlData", "acCSVPupilImport", "acImpSchl", "acLaModuleCSVPupilImport", "acImportSystem",
    "acImportVorn", "acBSquaredData", "acPivatsData", "acBareOnlineData", "acImportCTF", "acImportXls", "acImportAM7",
    "acPupilTransferImport", "acExportForLea", "acExportAnonymisedData", "acExportToVorn", "acExportAM7",
    "acExportAM7EoKS", "acExportCtf", "acExportHistoricData", "acPupilTransferExport", "acExportSystem"};

std::vector<MenuCase> menuCases()
{
    std::vector<MenuCase> cases;
    cases.push_back({"new MAIN school, empty Pupils.dbf", inputs(Inst::SchoolMain, "Administrator", 2, true),
                     {"File1", "Data1", "Options1", "Admin1", "System1", "Tools1", "Help1", "acCSVPupilImport",
                      "acUsers", "acOptions"},
                     {"Reports1", "paToolBarContainerMain", "acBrowse", "acTarloHealthCheck", "Setup1"}});
    cases.push_back({"MAIN school, state 1", inputs(Inst::SchoolMain, "Administrator", 1),
                     {"acRollForward", "Data1"},
                     {"acBrowse", "Reports1", "acBasicPupilData"}});
    cases.push_back({"MAIN school, data ready", inputs(Inst::SchoolMain, "Administrator", 0),
                     {"acBrowse", "Reports1", "paToolBarContainerMain", "Setup1", "acBrowseHistory"},
                     {"acRollForward", "acUsers"}});
    MenuCase teacher{"Teacher on MAIN", inputs(Inst::SchoolMain, "Teacher", 0), {"acBrowse", "acAddEvidence"},
                     {"acOptions", "acUsers", "Tools1", "Setup1", "Options1"}};
    teacher.hidden.insert(teacher.hidden.end(), kImportsExports.begin(), kImportsExports.end());
    cases.push_back(teacher);
    cases.push_back({"System manager on CLASSROOM (shown as Teacher)",
                     inputs(Inst::SchoolClassroom, "Teacher", 0, true), {"acUsers", "acImportSystem", "acPack"},
                     {"acExportSystem", "Tools1"}});
    cases.push_back({"Guest on GUEST", inputs(Inst::SchoolGuest, "Guest", 0), {"acBrowse"},
                     {"AdvancedTasks1", "acAddEvidence", "acPack", "acUsers"}});
    cases.push_back({"LA administrator, no pupils", inputs(Inst::LaMain, "Administrator", 2),
                     {"Data1", "acImpSchl", "acLaModuleCSVPupilImport", "acExportAnonymisedData", "acNoDataList",
                      "acLAModuleCSVImport"},
                     {"Tools1", "acExportForLea", "acSelect", "Reports1"}});
    MenuInputs vorn = inputs(Inst::VornMain, "Guest", 0);
    vorn.IsVornAdministrator = true;
    cases.push_back({"Vorn administrator", vorn, {"acImportVorn", "acExportHistoricData", "acOptions"},
                     {"acImpSchl", "acLAModuleCSVImport", "AdvancedTasks1"}});
    MenuInputs earlier = inputs(Inst::SchoolMain, "Administrator", 0);
    earlier.RunningAsEarlierYear = true;
    earlier.EffectiveYear = 2009;
    cases.push_back({"running as an earlier year", earlier, {"acBrowseHistory", "Reports1"},
                     {"acOptions", "acDeletePupil", "acExportSystem", "acUpdate", "acExportForLea"}});
    return cases;
}

TEST(MenuRules, VisibilityByInstallationRoleAndState)
{
    for (const MenuCase &c : menuCases()) {
        const MenuConfiguration m = configureMenus(c.in);
        const auto visible = [&](const std::string &name) {
            return name.starts_with("ac") ? m.action(name).visible : m.menuVisible(name);
        };
        for (const std::string &name : c.visible)
            EXPECT_TRUE(visible(name)) << c.what << ": " << name;
        for (const std::string &name : c.hidden)
            EXPECT_FALSE(visible(name)) << c.what << ": " << name;
    }
}

TEST(MenuRules, CaptionsAndEnablingSetByTheRules)
{
    const MenuConfiguration one = configureMenus(inputs(Inst::SchoolMain, "Administrator", 1));
    EXPECT_EQ(one.action("acRollForward").caption, "Roll data forward to academic year 2010/2011");
    EXPECT_TRUE(one.action("acRollForward").enabled);
    EXPECT_FALSE(one.action("acBrowse").enabled);
    EXPECT_EQ(one.action("acCSVPupilImport").caption, "Refresh pupil data from Comma Separated Variable file");

    const MenuConfiguration first = configureMenus(inputs(Inst::SchoolMain, "Administrator", 2));
    EXPECT_EQ(first.action("acCSVPupilImport").caption, "Import pupil data from Comma Separated Variable file");
    EXPECT_EQ(first.action("acCSVPupilImport").helpContext, 4103);
    EXPECT_EQ(configureMenus(inputs(Inst::LaMain, "Administrator", 0)).action("acExportSystem").caption,
              "Export TARLO data files for transfer to a GUEST installation");
}

TEST(MenuRules, YearsBackHidesTheLaExport)
{
    MenuInputs in = inputs(Inst::SchoolMain, "Administrator", 0);
    in.EffectiveYear = 2010;
    EXPECT_TRUE(configureMenus(in).action("acExportForLea").visible);
    in.EffectiveYear = 2009;
    EXPECT_FALSE(configureMenus(in).action("acExportForLea").visible);
}

// Every action in the menus and tool bar is declared once; nothing the rules name is unknown.
TEST(MainActions, MenusAndToolBarNameDeclaredActionsOnce)
{
    std::set<std::string> declared;
    for (const ActionDef &a : mainActions()) {
        EXPECT_TRUE(declared.insert(std::string(a.name)).second) << a.name;
        EXPECT_FALSE(a.caption.empty()) << a.name;
    }
    std::multiset<std::string> inMenus;
    std::function<void(const std::vector<MenuEntry> &)> walk = [&](const std::vector<MenuEntry> &entries) {
        for (const MenuEntry &e : entries) {
            if (e.kind == MenuEntry::Kind::Action)
                inMenus.insert(std::string(e.name));
            else if (e.kind == MenuEntry::Kind::Submenu)
                walk(e.entries);
        }
    };
    walk(mainMenus());
    for (const std::string &name : declared)
        EXPECT_EQ(inMenus.count(name), 1u) << name;
    for (std::string_view name : toolBarActions())
        EXPECT_TRUE(name.empty() || findAction(name)) << name;
    for (const auto &[name, state] : configureMenus(inputs(Inst::SchoolMain, "Administrator", 0)).actions)
        EXPECT_TRUE(findAction(name) || name == "acExportAnonForLaUser") << name;
    ASSERT_EQ(mainMenus().size(), 8u);
    EXPECT_EQ(notAvailableText("TARLO configuration options..."),
              "\"TARLO configuration options\" is not available in this version of TARLO.");
}

// ---- over real trees

class StartedTree {
public:
    explicit StartedTree(mkdemo::InstallType type, int pupils)
    {
        options.outDir = box.at("tree");
        options.type = type;
        options.pupils = pupils;
        options.users = true;
        mkdemo::writeDemoTree(options);
        fs::create_directories(box.at("app"));
        writeBytes(box.at("app") + "/TARLO.INI", "[TARLO]\r\nData Directory=" + box.at("tree") + "\r\n");
        fs::create_directories(box.at("run"));
        fs::permissions(box.at("run"), fs::perms::owner_all, fs::perm_options::replace);
        ctx = std::make_unique<core::AppContext>(box.at("app"));
        StartupOptions o;
        o.runningVersion = "2.6.0.0";
        o.privateFolders = {box.at("run"), box.at("cache")};
        o.computer = [] { return ComputerIdentity{kMachineId, kHostName}; };
        o.lockWait.recheckIntervalMs = 1;
        MainFormStartup startup(*ctx, ui, o);
        started = startup.FormCreate();
    }
    Sandbox box;
    mkdemo::DemoOptions options;
    std::unique_ptr<core::AppContext> ctx;
    ScriptedUserInterface ui;
    bool started = false;
};

void emptyTable(core::TableComponent &t)
{
    const std::string path = t.filePath();
    fs::remove(path);
    fs::remove(path.substr(0, path.size() - 4) + ".nsx");
    t.createTable();
}

TEST(PupilDataState, FromTheTablesOfADemoSchool)
{
    StartedTree tree(mkdemo::InstallType::School, 20);
    ASSERT_TRUE(tree.started);
    core::AppContext &ctx = *tree.ctx;
    ctx.CurrentUserRole = "Administrator";
    ctx.MisNone = true;
    MainFormLogic logic(ctx, tree.ui);
    logic.ConfigureMainMenus();
    EXPECT_EQ(logic.PupilDataState, 0);
    EXPECT_TRUE(logic.CurrentYearHasPupils);
    EXPECT_TRUE(logic.configuration().menuVisible("Reports1"));

    emptyTable(ctx.dmPupilData.taMinus0);
    const MenuConfiguration &one = logic.ConfigureMainMenus();
    EXPECT_EQ(logic.PupilDataState, 1);
    EXPECT_TRUE(one.action("acRollForward").visible);
    EXPECT_FALSE(one.action("acBrowse").visible);

    emptyTable(ctx.dmPupilData.taMinus(1));
    logic.ConfigureMainMenus();
    EXPECT_EQ(logic.PupilDataState, 3);

    emptyTable(ctx.dmPupilData.taPupils);
    const MenuConfiguration &two = logic.ConfigureMainMenus();
    EXPECT_EQ(logic.PupilDataState, 2);
    EXPECT_FALSE(logic.CurrentYearHasPupils);
    EXPECT_FALSE(two.menuVisible("Reports1"));
    EXPECT_FALSE(two.menuVisible("paToolBarContainerMain"));
    for (const char *menu : {"File1", "Data1", "Options1", "Admin1", "System1", "Tools1", "Help1"})
        EXPECT_TRUE(two.menuVisible(menu)) << menu;
}

TEST(Surface, BannerAndTitles)
{
    StartedTree school(mkdemo::InstallType::School, 0);
    ASSERT_TRUE(school.started);
    core::AppContext &ctx = *school.ctx;
    ctx.FirstActivationPending = false;
    const StatusBanner b = systemStatusBanner(ctx, 2);
    ASSERT_TRUE(ctx.MainInstallation);
    EXPECT_TRUE(b.visible);
    EXPECT_EQ(b.text, "TARLO is almost ready for use...\rAll features in TARLO will be enabled once records have been "
                      "created in TARLO for your pupils.");
    EXPECT_EQ(b.height, 50);
    EXPECT_FALSE(systemStatusBanner(ctx, 0).visible);
    ctx.FirstActivationPending = true;
    EXPECT_FALSE(systemStatusBanner(ctx, 2).visible) << "never before the first activation has finished";
    EXPECT_EQ(applicationTitle(ctx), "TARLO " + ctx.EffectiveYear + " - " + ctx.SchoolName + ", DfE " + ctx.SchoolNumber);
    EXPECT_FALSE(ctx.SchoolName.empty());

    StartedTree la(mkdemo::InstallType::La, 0);
    ASSERT_TRUE(la.started);
    EXPECT_EQ(applicationTitle(*la.ctx), "LA Module for TARLO " + la.ctx->EffectiveYear);
}

// ---- the dated notices, on a fixed clock

TEST(DatedNotices, ReturnReminderAndUpdatePrompt)
{
    StartedTree school(mkdemo::InstallType::School, 0);
    core::AppContext &ctx = *school.ctx;
    ctx.MainInstallation = true;
    ctx.VornModule = false;
    ctx.SystemYear = "2011";
    ctx.KsAraDate = dbf::Date::fromYmd(2011, 5, 1);
    ctx.AnonExportTime = 0;
    ctx.ReturnDeadline = dbf::Date::fromYmd(2011, 7, 22);
    const dbf::Date deadline = ctx.ReturnDeadline;
    const auto day = [&](int offset) { return dbf::Date{deadline.julian + offset}; };
    ctx.RemindedText = "set";
    struct Case {
        int today, reminded;  // days from the deadline
        bool due;
    };
    for (const Case &c : std::vector<Case>{{-21, -28, true}, {-22, -29, false}, {-21, -27, false}, {-5, -12, true}}) {
        ctx.RemindedDate = day(c.reminded);
        EXPECT_EQ(returnReminderDue(ctx, day(c.today)), c.due) << c.today << " " << c.reminded;
    }
    ctx.RemindedText.clear();
    EXPECT_TRUE(returnReminderDue(ctx, dbf::Date::fromYmd(2011, 3, 1))) << "never reminded: any day";
    EXPECT_FALSE(returnReminderDue(ctx, dbf::Date::fromYmd(2011, 8, 15))) << "not from 15 August";

    const dbf::Date today = dbf::Date::fromYmd(2011, 6, 10);
    ctx.AutoUpdate = true;
    EXPECT_TRUE(updateCheckDue(ctx, dbf::Date{today.julian - 7}, today));
    EXPECT_FALSE(updateCheckDue(ctx, dbf::Date{today.julian - 6}, today));
    EXPECT_TRUE(updateCheckDue(ctx, dbf::Date{}, today)) << "never checked";
    ctx.AutoUpdate = false;
    EXPECT_FALSE(updateCheckDue(ctx, dbf::Date{today.julian - 30}, today));
}

// ---- the exclusive-use frame

struct FrameLog {
    std::vector<std::string> calls;
    bool lockResult = true;
    ExclusiveFrameServices services()
    {
        ExclusiveFrameServices s;
        s.lock = [this](core::TDataAreas, const std::string &reason) {
            calls.push_back("lock " + reason);
            return lockResult;
        };
        s.checkIntegrity = [this](core::TDataAreas, const std::string &, std::string &) {
            calls.push_back("check");
            return true;
        };
        s.unlock = [this] { calls.push_back("unlock"); };
        s.closeAll = [this] { calls.push_back("close"); };
        return s;
    }
};

TEST(ActionFrame, OnlyAnExplicitYesProceedsAndEveryExitCleansUp)
{
    core::AppContext ctx("/nonexistent");
    ctx.AuditMethodList = {"AUD_Undefined", "AUD_ManualEdit", "AUD_RollForward"};
    const ExclusiveAction action{core::daAll, "Testing", true, "Checking", "AUD_RollForward"};

    for (const Button answer : {Button::No}) {
        ScriptedUserInterface ui;
        ui.answer(answer);
        FrameLog log;
        EXPECT_FALSE(runExclusiveFrame(ctx, ui, action, [] { FAIL(); }, log.services()));
        EXPECT_TRUE(log.calls.empty()) << "a No touches nothing";
    }
    {
        ScriptedUserInterface ui;
        ui.answer(Button::Yes);
        FrameLog log;
        int seen = -1;
        EXPECT_TRUE(runExclusiveFrame(ctx, ui, action, [&] { seen = ctx.CurrentAuditMethod; }, log.services()));
        EXPECT_EQ(seen, 2);
        EXPECT_EQ(log.calls, (std::vector<std::string>{"lock Testing", "check", "close", "unlock"}));
        EXPECT_EQ(ctx.CurrentAuditMethod, core::AUD_Undefined);
    }
    {
        ScriptedUserInterface ui;
        ui.answer(Button::Yes);
        FrameLog log;
        EXPECT_THROW(runExclusiveFrame(
                         ctx, ui, action, [] { throw std::runtime_error("fault"); }, log.services()),
                     std::runtime_error);
        EXPECT_EQ(log.calls.back(), "unlock") << "an error still releases the lock";
        EXPECT_EQ(ctx.CurrentAuditMethod, core::AUD_Undefined);
    }
    {
        ScriptedUserInterface ui;
        ui.answer(Button::Yes);
        FrameLog log;
        log.lockResult = false;
        EXPECT_FALSE(runExclusiveFrame(ctx, ui, action, [] { FAIL(); }, log.services()));
        EXPECT_EQ(log.calls, (std::vector<std::string>{"lock Testing", "close", "unlock"}));
    }
}

TEST(ActionFrame, ClosingTheQuestionIsNotANo)
{
    // The box offers Yes and No; closing it answers what a closed box answers, which is No here.
    EXPECT_EQ(ui::dismissAnswerOf(Button::Yes | Button::No), Button::No);
    ScriptedUserInterface ui;
    ui.answer(ui::dismissAnswerOf(Button::Yes | Button::No));
    EXPECT_FALSE(ConfirmExclusiveUse(ui));
}

}  // namespace
}  // namespace tarlo::shell::test
