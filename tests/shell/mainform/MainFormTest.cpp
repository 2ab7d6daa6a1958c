// The main window's logic: the menu rules as a table of (installation, role, state) cases, the
// pupil-data state of real demo trees, the banner and titles and the dated notices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

#include "core/actions/StandardActions.h"
#include "core/base/Year.h"
#include "shell/mainform/MainActions.h"
#include "core/dbf/DbfError.h"
#include "shell/mainform/MainFormLogic.h"
#include "core/CrashReport.h"
#include "core/modules/TableAccess.h"
#include "tests/shell/StartupTestSupport.h"
#include "users/UserAccounts.h"

namespace tarlo::shell::test {
namespace {

using core::CrashDetails;
using core::CrashReporter;
using core::setVerboseCrashLogging;
using core::verboseCrashLogging;
using ::tarlo::test::ScriptedUserInterface;
using ui::Button;
using users::locateUser;

// ---- the menu rules

enum class Inst { SchoolMain, SchoolClassroom, SchoolGuest, LaMain, VornMain };

// Turns an installation kind into the flags the menu rules read. VornMain sets MainInstallation,
// LaModule and VornModule together, while SchoolClassroom sets neither the main nor the guest
// flag. Fields left out here, such as IsVornAdministrator and RunningAsEarlierYear, keep the
// defaults of MenuInputs, so a case that needs them sets them on the result. The welcome notice
// test reuses this mapping.
MenuInputs inputs(Inst inst, const char *role, int state, bool sm = false) {
    MenuInputs in;
    in.MainInstallation = inst == Inst::SchoolMain || inst == Inst::LaMain || inst == Inst::VornMain;
    in.GuestInstallation = inst == Inst::SchoolGuest;
    in.LaModule = inst == Inst::LaMain || inst == Inst::VornMain;
    in.VornModule = inst == Inst::VornMain;
    in.MisNone = inst != Inst::LaMain && inst != Inst::VornMain;
    // The system, effective and first-use years all start at 2011, so a case is in its first year
    // and not looking back unless it changes one of them.
    in.SystemYear = in.EffectiveYear = core::Year(2011);
    in.YearOfFirstUse = core::Year(2011);
    in.CurrentUserRole = role;
    in.IsSystemManager = sm;
    in.AutoUpdate = true;
    in.PupilDataState = state;
    return in;
}

// One row of the visibility table. The two lists are samples, not the full menu: a name found in
// neither is not checked for that case, so a new action needs adding here to be covered.
struct MenuCase {
    const char *what;
    MenuInputs in;
    std::vector<std::string> visible;  // actions and menus that must be visible
    std::vector<std::string> hidden;   // ... and hidden
};

// Import and export actions that a Teacher on a MAIN installation must not see. The list is
// appended to the Teacher row of menuCases(), so an action added here is checked for that row
// alone.
const std::vector<std::string> kImportsExports = {"acSimsData",
                                                  "acXmlData",
                                                  "acCSVPupilImport",
                                                  "acImpSchl",
                                                  "acLaModuleCSVPupilImport",
                                                  "acImportSystem",
                                                  "acImportVorn",
                                                  "acBSquaredData",
                                                  "acPivatsData",
                                                  "acBareOnlineData",
                                                  "acImportCTF",
                                                  "acImportXls",
                                                  "acImportAM7",
                                                  "acPupilTransferImport",
                                                  "acExportForLea",
                                                  "acExportAnonymisedData",
                                                  "acExportToVorn",
                                                  "acExportAM7",
                                                  "acExportAM7EoKS",
                                                  "acExportCtf",
                                                  "acExportHistoricData",
                                                  "acPupilTransferExport",
                                                  "acExportSystem"};

// Builds the table for VisibilityByInstallationRoleAndState. Rows that need a flag inputs() does
// not set are first built as a local variable, changed and then copied in.
std::vector<MenuCase> menuCases() {
    std::vector<MenuCase> cases;
    cases.push_back({"new MAIN school, empty Pupils.dbf",
                     inputs(Inst::SchoolMain, "Administrator", 2, true),
                     {"File1", "Data1", "Options1", "Admin1", "System1", "Tools1", "Help1", "acCSVPupilImport",
                      "acUsers", "acOptions"},
                     {"Reports1", "paToolBarContainerMain", "acBrowse", "acTarloHealthCheck", "Setup1"}});
    // State 1 offers the roll forward but hides browsing, the reports and the basic pupil data;
    // the next row, state 0, turns this round: browsing and reports show and the roll forward
    // goes.
    cases.push_back({"MAIN school, state 1",
                     inputs(Inst::SchoolMain, "Administrator", 1),
                     {"acRollForward", "Data1"},
                     {"acBrowse", "Reports1", "acBasicPupilData"}});
    cases.push_back({"MAIN school, data ready",
                     inputs(Inst::SchoolMain, "Administrator", 0),
                     {"acBrowse", "Reports1", "paToolBarContainerMain", "Setup1", "acBrowseHistory"},
                     {"acRollForward", "acUsers"}});
    MenuCase teacher{"Teacher on MAIN",
                     inputs(Inst::SchoolMain, "Teacher", 0),
                     {"acBrowse", "acAddEvidence"},
                     {"acOptions", "acUsers", "Tools1", "Setup1", "Options1"}};
    // The Teacher row names five hidden items itself and gains the 23 import and export actions
    // here, which makes 28 names to check.
    teacher.hidden.insert(teacher.hidden.end(), kImportsExports.begin(), kImportsExports.end());
    cases.push_back(teacher);
    // The role text says Teacher but the system manager flag is set, and acUsers must still be
    // visible. The flag therefore counts on its own, whatever role is shown.
    cases.push_back({"System manager on CLASSROOM (shown as Teacher)",
                     inputs(Inst::SchoolClassroom, "Teacher", 0, true),
                     {"acUsers", "acImportSystem", "acPack"},
                     {"acExportSystem", "Tools1"}});
    cases.push_back({"Guest on GUEST",
                     inputs(Inst::SchoolGuest, "Guest", 0),
                     {"acBrowse"},
                     {"AdvancedTasks1", "acAddEvidence", "acPack", "acUsers"}});
    cases.push_back({"LA administrator, no pupils",
                     inputs(Inst::LaMain, "Administrator", 2),
                     {"Data1", "acImpSchl", "acLaModuleCSVPupilImport", "acExportAnonymisedData", "acNoDataList",
                      "acLAModuleCSVImport"},
                     {"Tools1", "acExportForLea", "acSelect", "Reports1"}});
    // The role is Guest, yet acOptions must be visible: what opens it for this user is the
    // administrator flag set on the next line, which inputs() has no parameter for.
    MenuInputs vorn = inputs(Inst::VornMain, "Guest", 0);
    vorn.IsVornAdministrator = true;
    cases.push_back({"Vorn administrator",
                     vorn,
                     {"acImportVorn", "acExportHistoricData", "acOptions"},
                     {"acImpSchl", "acLAModuleCSVImport", "AdvancedTasks1"}});
    // An earlier-year run is described by two fields, the flag and an effective year below the
    // system year, which stays 2011. Both are set so that the inputs agree with each other.
    MenuInputs earlier = inputs(Inst::SchoolMain, "Administrator", 0);
    earlier.RunningAsEarlierYear = true;
    earlier.EffectiveYear = core::Year(2009);
    cases.push_back({"running as an earlier year",
                     earlier,
                     {"acBrowseHistory", "Reports1"},
                     {"acOptions", "acDeletePupil", "acExportSystem", "acUpdate", "acExportForLea"}});
    return cases;
}

// Runs the rules once per row and looks up each listed name. The checks are EXPECTs, so one wrong
// name does not hide the others, and the row's description is printed with the name.
TEST(MenuRules, VisibilityByInstallationRoleAndState) {
    for (const MenuCase &c : menuCases()) {
        const MenuConfiguration m = configureMenus(c.in);
        const auto visible = [&](const std::string &name) {
            // Actions and menus live in separate lookups, told apart by the lower-case prefix
            // "ac". The comparison is case-sensitive, so "Admin1" and "AdvancedTasks1" go to the
            // menu side, as does "paToolBarContainerMain". A menu name that began with "ac" would
            // be looked up in the wrong place.
            return name.starts_with("ac") ? m.action(name).visible : m.menuVisible(name);
        };
        for (const std::string &name : c.visible) EXPECT_TRUE(visible(name)) << c.what << ": " << name;
        for (const std::string &name : c.hidden) EXPECT_FALSE(visible(name)) << c.what << ": " << name;
    }
}

// Covers what the visibility table cannot express: captions that change with state, year or
// installation, the enabled flag and a help context.
TEST(MenuRules, CaptionsAndEnablingSetByTheRules) {
    const MenuConfiguration one = configureMenus(inputs(Inst::SchoolMain, "Administrator", 1));
    EXPECT_EQ(one.action("acRollForward").caption, "Roll data forward to academic year 2010/2011");
    // The caption names the academic year the program works in, whichever that is.
    for (const int year : {2000, 2009, 2030}) {
        // All three years move together, so the case stays an ordinary first-year one and only the
        // number in the caption changes. For 2000 the expected text ends in "1999/2000", which
        // also covers the turn of the century.
        MenuInputs in = inputs(Inst::SchoolMain, "Administrator", 1);
        in.SystemYear = in.EffectiveYear = in.YearOfFirstUse = core::Year(year);
        EXPECT_EQ(configureMenus(in).action("acRollForward").caption,
                  "Roll data forward to academic year " + std::to_string(year - 1) + "/" + std::to_string(year));
    }
    EXPECT_TRUE(one.action("acRollForward").enabled);
    EXPECT_FALSE(one.action("acBrowse").enabled);
    // The same action has two captions: in state 1 it refreshes pupil data, and in state 2,
    // checked below, it imports them.
    EXPECT_EQ(one.action("acCSVPupilImport").caption, "Refresh pupil data from Comma Separated Variable file");

    const MenuConfiguration first = configureMenus(inputs(Inst::SchoolMain, "Administrator", 2));
    EXPECT_EQ(first.action("acCSVPupilImport").caption, "Import pupil data from Comma Separated Variable file");
    EXPECT_EQ(first.action("acCSVPupilImport").helpContext, 4103);
    EXPECT_EQ(configureMenus(inputs(Inst::LaMain, "Administrator", 0)).action("acExportSystem").caption,
              "Export TARLO data files for transfer to a GUEST installation");
}

// The system year stays 2011. An effective year of 2010, one year back, still shows the export,
// and 2009, two years back, hides it. RunningAsEarlierYear is left alone, so the difference
// between the two calls is the effective year only.
TEST(MenuRules, YearsBackHidesTheLaExport) {
    MenuInputs in = inputs(Inst::SchoolMain, "Administrator", 0);
    in.EffectiveYear = core::Year(2010);
    EXPECT_TRUE(configureMenus(in).action("acExportForLea").visible);
    in.EffectiveYear = core::Year(2009);
    EXPECT_FALSE(configureMenus(in).action("acExportForLea").visible);
}

// Every action in the menus and tool bar is declared once; nothing the rules name is unknown.
TEST(MainActions, MenusAndToolBarNameDeclaredActionsOnce) {
    // The set does two jobs: insert() reports false in its second member for a name declared
    // twice, and the finished set is what the menus are compared with further down.
    std::set<std::string> declared;
    for (const ActionDef &a : mainActions()) {
        EXPECT_TRUE(declared.insert(std::string(a.name)).second) << a.name;
        EXPECT_FALSE(a.caption.empty()) << a.name;
    }
    // A multiset keeps repeats, so an action placed in two menus counts 2 and fails the comparison
    // with 1. A plain set would hide that.
    std::multiset<std::string> inMenus;
    // Collects action names from the nested menus by depth-first recursion. It is a std::function
    // captured by reference because a lambda held in an auto variable cannot call itself by name.
    // Entries that are neither an action nor a submenu are passed over.
    std::function<void(const std::vector<MenuEntry> &)> walk = [&](const std::vector<MenuEntry> &entries) {
        for (const MenuEntry &e : entries) {
            if (e.kind == MenuEntry::Kind::Action)
                inMenus.insert(std::string(e.name));
            else if (e.kind == MenuEntry::Kind::Submenu)
                walk(e.entries);
        }
    };
    walk(mainMenus());
    // Every action is in one menu, but the window's hidden button, which is in none.
    for (const std::string &name : declared)
        EXPECT_EQ(inMenus.count(name), name == "btSplitFullReturn" ? 0u : 1u) << name;
    // The tool bar list may hold empty names, which are accepted without a lookup; every other
    // name must be a declared action.
    for (std::string_view name : toolBarActions()) EXPECT_TRUE(name.empty() || findAction(name)) << name;
    // The rules hand back their results keyed by name, so a misspelt name there would show up as
    // an undeclared key. The one key allowed without a declaration is acExportAnonForLaUser.
    for (const auto &[name, state] : configureMenus(inputs(Inst::SchoolMain, "Administrator", 0)).actions)
        EXPECT_TRUE(findAction(name) || name == "acExportAnonForLaUser") << name;
    ASSERT_EQ(mainMenus().size(), 8u);
}

// ---- over real trees

class StartedTree {
public:
    // Builds a working installation on disk and runs the real start-up over it. The order matters:
    // the demo data come first, then the INI file that points to them, then the private folder,
    // and only then the context and the start-up that use them. The outcome is kept in started,
    // because a gtest ASSERT cannot be used in a constructor.
    explicit StartedTree(mkdemo::InstallType type, int pupils) {
        options.outDir = box.at("tree");
        options.type = type;
        options.pupils = pupils;
        // Asks for user accounts as well; the newsletter and first activation tests look up the
        // records of TEACHER and ADMIN in this tree.
        options.users = true;
        mkdemo::writeDemoTree(options);
        fs::create_directories(box.at("app"));
        writeBytes(box.at("app") + "/TARLO.INI", "[TARLO]\r\nData Directory=" + box.at("tree") + "\r\n");
        fs::create_directories(box.at("run"));
        // create_directories() is subject to the umask, so the rights are replaced outright to
        // leave the run folder open to its owner alone.
        fs::permissions(box.at("run"), fs::perms::owner_all, fs::perm_options::replace);
        ctx = std::make_unique<core::AppContext>(box.at("app"));
        StartupOptions o;
        o.runningVersion = "2.6.0.0";
        // Both private folders point into the sandbox, so the start-up is not given the real
        // folders of whoever runs the tests.
        o.privateFolders = {box.at("run"), box.at("cache")};
        // A fixed identity stands in for the real machine's, so the outcome does not depend on the
        // host the tests run on.
        o.computer = [] { return ComputerIdentity{kMachineId, kHostName}; };
        // Shortens the pause between two looks at a lock to one millisecond, so a start-up that
        // has to wait does not slow the suite.
        o.lockWait.recheckIntervalMs = 1;
        MainFormStartup startup(*ctx, ui, o);
        started = startup.FormCreate();
    }
    // Declared first and therefore destroyed last: the context, which works on files under this
    // folder, is gone before the sandbox is.
    Sandbox box;
    mkdemo::DemoOptions options;
    // Held by pointer because the context can be created only in the constructor body, after the
    // tree and the INI file have been written.
    std::unique_ptr<core::AppContext> ctx;
    // Takes the messages of the start-up. Tests that count messages mostly use a fresh
    // ScriptedUserInterface of their own, so that nothing shown during start-up is mixed in.
    ScriptedUserInterface ui;
    bool started = false;
};

// Replaces a table by an empty one of the same structure. The path is read first, and the index
// beside it goes too, so no index entries for deleted rows are left. The index name swaps the last
// four characters, so PUPILS.DBF would give PUPILS.nsx; the table's extension must be a dot and
// three letters.
void emptyTable(core::TableComponent &t) {
    const std::string path = t.filePath();
    fs::remove(path);
    // fs::remove() only returns false when the file does not exist, so a table without an index is
    // handled as well.
    fs::remove(path.substr(0, path.size() - 4) + ".nsx");
    t.createTable();
}

// Walks one demo school through four states by emptying tables one after another. The changes add
// up, so the sequence 0, 1, 3, 2 depends on the order of the steps and a step cannot be moved on
// its own.
TEST(PupilDataState, FromTheTablesOfADemoSchool) {
    StartedTree tree(mkdemo::InstallType::School, 20);
    ASSERT_TRUE(tree.started);
    core::AppContext &ctx = *tree.ctx;
    ctx.user.CurrentUserRole = "Administrator";
    ctx.settings.MisNone = true;
    MainFormLogic logic(ctx, tree.ui);
    // ConfigureMainMenus() works out PupilDataState and CurrentYearHasPupils from the tables and
    // then sets the menus. Nothing is updated when a table changes, so each emptying below is
    // followed by another call.
    logic.ConfigureMainMenus();
    EXPECT_EQ(logic.PupilDataState, 0);
    EXPECT_TRUE(logic.CurrentYearHasPupils);
    EXPECT_TRUE(logic.configuration().menuVisible("Reports1"));

    emptyTable(ctx.dmPupilData.taMinus0);
    // The result is a reference, so its values are checked before the next ConfigureMainMenus()
    // call, which may change what it refers to.
    const MenuConfiguration &one = logic.ConfigureMainMenus();
    EXPECT_EQ(logic.PupilDataState, 1);
    EXPECT_TRUE(one.action("acRollForward").visible);
    EXPECT_FALSE(one.action("acBrowse").visible);

    // With the current year's table already empty, emptying that of the year before as well turns
    // state 1 into state 3.
    emptyTable(ctx.dmPupilData.taMinus(1));
    logic.ConfigureMainMenus();
    EXPECT_EQ(logic.PupilDataState, 3);

    // The two year tables are still empty here, which alone gave 3. State 2 now shows that an
    // empty pupils table is decided ahead of them.
    emptyTable(ctx.dmPupilData.taPupils);
    const MenuConfiguration &two = logic.ConfigureMainMenus();
    EXPECT_EQ(logic.PupilDataState, 2);
    EXPECT_FALSE(logic.CurrentYearHasPupils);
    EXPECT_FALSE(two.menuVisible("Reports1"));
    EXPECT_FALSE(two.menuVisible("paToolBarContainerMain"));
    // These are the seven menus that the "new MAIN school" row of menuCases() expects. Here they
    // are reached from real tables and not from hand-made inputs.
    for (const char *menu : {"File1", "Data1", "Options1", "Admin1", "System1", "Tools1", "Help1"})
        EXPECT_TRUE(two.menuVisible(menu)) << menu;
}

// Checks the banner against the state and the first activation flag, then the window title of a
// school and of an LA installation. Both trees are written without pupils.
TEST(Surface, BannerAndTitles) {
    StartedTree school(mkdemo::InstallType::School, 0);
    ASSERT_TRUE(school.started);
    core::AppContext &ctx = *school.ctx;
    // The banner depends on this flag as well as on the state, so it is cleared first; setting it
    // again further down hides the banner for the same state 2.
    ctx.settings.FirstActivationPending = false;
    const StatusBanner b = systemStatusBanner(ctx, 2);
    ASSERT_TRUE(ctx.settings.MainInstallation);
    EXPECT_TRUE(b.visible);
    EXPECT_EQ(b.text, "TARLO is almost ready for use...\rAll features in TARLO will be enabled once records have been "
                      "created in TARLO for your pupils.");
    EXPECT_EQ(b.height, 50);
    EXPECT_FALSE(systemStatusBanner(ctx, 0).visible);
    ctx.settings.FirstActivationPending = true;
    EXPECT_FALSE(systemStatusBanner(ctx, 2).visible) << "never before the first activation has finished";
    // The expected title is put together from the context because the school's name and number
    // come from the demo tree. The check on the next numbered line keeps an empty name from
    // slipping through, since both sides would then agree.
    EXPECT_EQ(applicationTitle(ctx), "TARLO " + ctx.years.yearText() + " - " + ctx.installation.SchoolName +
                                         ", DfE " + ctx.installation.SchoolNumber);
    EXPECT_FALSE(ctx.installation.SchoolName.empty());

    StartedTree la(mkdemo::InstallType::La, 0);
    ASSERT_TRUE(la.started);
    // An LA installation's title carries the year but no school name or number.
    EXPECT_EQ(applicationTitle(*la.ctx), "LA Module for TARLO " + la.ctx->years.yearText());
}

// ---- the dated notices, on a fixed clock

TEST(DatedNotices, ReturnReminderAndUpdatePrompt) {
    // Calls returnReminderDue() and updateCheckDue() with explicit dates, so the result does not
    // depend on the day the tests run. The settings below are all fixed by hand, which leaves the
    // dates as the only thing that varies between rows.
    StartedTree school(mkdemo::InstallType::School, 0);
    core::AppContext &ctx = *school.ctx;
    ctx.settings.MainInstallation = true;
    ctx.installation.VornModule = false;
    ctx.years.SystemYear = 2011;
    ctx.settings.KsAraDate = dbf::Date::fromYmd(2011, 5, 1);
    ctx.settings.AnonExportTime = 0;
    ctx.settings.ReturnDeadline = dbf::Date::fromYmd(2011, 7, 22);
    const dbf::Date deadline = ctx.settings.ReturnDeadline;
    // Dates are compared as day numbers, so offsets cross month ends without special care. With
    // the deadline on 22 July, -21 is 1 July, -22 is 30 June and -28 is 24 June.
    const auto day = [&](int offset) { return dbf::Date{deadline.julian + offset}; };
    // A non-empty text stands for a reminder already given, which makes RemindedDate count.
    // Clearing it further down gives the "never reminded" case.
    ctx.settings.RemindedText = "set";
    struct Case {
        int today, reminded;  // days from the deadline
        bool due;
    };
    // Two limits are tried from both sides. At -21 with a reminder at -28, seven days have passed
    // and it is due; with one at -27 only six have, and it is not. At -22 seven days have passed
    // too, but the day is more than 21 days before the deadline.
    for (const Case &c : std::vector<Case>{{-21, -28, true}, {-22, -29, false}, {-21, -27, false}, {-5, -12, true}}) {
        ctx.settings.RemindedDate = day(c.reminded);
        EXPECT_EQ(returnReminderDue(ctx, day(c.today)), c.due) << c.today << " " << c.reminded;
    }
    ctx.settings.RemindedText.clear();
    // 1 March is far outside the 21 days before the deadline, so without an earlier reminder that
    // window does not apply.
    EXPECT_TRUE(returnReminderDue(ctx, dbf::Date::fromYmd(2011, 3, 1))) << "never reminded: any day";
    EXPECT_FALSE(returnReminderDue(ctx, dbf::Date::fromYmd(2011, 8, 15))) << "not from 15 August";

    const dbf::Date today = dbf::Date::fromYmd(2011, 6, 10);
    ctx.settings.AutoUpdate = true;
    // The interval is seven days and inclusive: a last check on 3 June makes 10 June due, and one
    // on 4 June does not.
    EXPECT_TRUE(updateCheckDue(ctx.settings, dbf::Date{today.julian - 7}, today));
    EXPECT_FALSE(updateCheckDue(ctx.settings, dbf::Date{today.julian - 6}, today));
    // A default-constructed Date means that no check was ever made, which counts as due and not as
    // a very recent or invalid day.
    EXPECT_TRUE(updateCheckDue(ctx.settings, dbf::Date{}, today)) << "never checked";
    ctx.settings.AutoUpdate = false;
    // Thirty days is well past the interval, so the false here comes from the switched-off setting
    // alone.
    EXPECT_FALSE(updateCheckDue(ctx.settings, dbf::Date{today.julian - 30}, today));
}

// ---- the first show's checks of the machine

TEST(FirstShow, OnlyAScreenBelow1024x768IsWarnedAbout) {
    struct Case {
        int width, height;
        bool warned;
    };
    // The limits belong to the accepted side: 1024 by 768 passes, and one pixel less in either
    // direction is warned about. 1280x720 shows that a wide screen does not make up for a low one.
    for (const Case &c : std::vector<Case>{{1024, 768, false},
                                           {1366, 768, false},
                                           {1920, 1080, false},
                                           {1023, 768, true},
                                           {1024, 767, true},
                                           {1280, 720, true},
                                           {800, 600, true}}) {
        // Each row gets its own tree, so nothing the show stores in the settings of one row can
        // silence the warning in the next.
        StartedTree school(mkdemo::InstallType::School, 0);
        core::AppContext &ctx = *school.ctx;
        ctx.settings.MainInstallation = false;  // no return reminder
        ctx.years.EffectiveYear = 2011;
        // Separate from school.ui, which has already taken part in the start-up, so each message
        // collected below comes from FormShowCode().
        ScriptedUserInterface ui;
        // The third argument is the clock. A fixed day keeps the dated notices from coming and
        // going with the calendar.
        MainFormLogic logic(ctx, ui, [] { return dbf::Date::fromYmd(2011, 6, 10); });
        logic.FormShowCode(FirstShowEnvironment{c.width, c.height});
        std::vector<std::string> shown;
        for (const ui::Message &m : ui.messages()) {
            EXPECT_EQ(m.kind, ui::MessageKind::Warning);
            shown.push_back(m.text);
        }
        // The whole list is compared and not just searched, so an additional message of any sort
        // fails the row as well.
        EXPECT_EQ(shown,
                  c.warned ? std::vector<std::string>{screenTooSmallText(ctx.years)} : std::vector<std::string>{})
            << c.width << "x" << c.height << ": no printer warning, whatever the machine has";
    }
}

// A desktop with no program that plays video is warned about once, after the screen, by the
// first show alone.
TEST(FirstShow, NoVideoProgramIsWarnedAboutOnce) {
    struct Case {
        bool videoPlayer;
        int width;
        std::vector<std::string> warnings;
    };
    // One tree serves all rows here, so whatever an activation changes has to be put back at the
    // top of the loop; that is why FirstActivationPending is set again for each row.
    StartedTree school(mkdemo::InstallType::School, 0);
    core::AppContext &ctx = *school.ctx;
    ctx.settings.MainInstallation = false;  // no return reminder
    ctx.years.EffectiveYear = 2011;
    // No other warning of the first activation.
    ctx.user.IsSystemManager = false;
    ctx.settings.DataEntryUnlocked = false;
    ctx.settings.AutoUpdate = false;
    const std::string screen = screenTooSmallText(ctx.years);
    // The third row has both faults and fixes the order of the two warnings: the screen first,
    // then the video program. The fourth leaves the screen warning on its own.
    for (const Case &c : std::vector<Case>{{true, 1366, {}},
                                           {false, 1366, {kNoVideoPlayerText}},
                                           {false, 1023, {screen, kNoVideoPlayerText}},
                                           {true, 1023, {screen}}}) {
        ctx.settings.FirstActivationPending = true;
        ScriptedUserInterface ui;
        MainFormLogic logic(ctx, ui, [] { return dbf::Date::fromYmd(2011, 6, 10); });
        // The height stays at 768, which is enough, so the width alone decides about the screen
        // warning.
        logic.FormShowCode(FirstShowEnvironment{c.width, 768, c.videoPlayer});
        // The activation follows the show as it does in the program, here with no services filled
        // in. The warnings are gathered after both, so a repeat of the video warning by the
        // activation would be noticed.
        logic.FormActivate({});
        std::vector<std::string> warnings;
        for (const ui::Message &m : ui.messages())
            if (m.kind == ui::MessageKind::Warning) warnings.push_back(m.text);
        EXPECT_EQ(warnings, c.warnings) << c.videoPlayer << " " << c.width;
    }
}

// Tests keepInside(), which first limits the size of a window to the available area and then moves
// it just far enough to lie within. The rectangles read as left, top, width and height.
TEST(FirstShow, TheMainWindowStaysInsideTheAvailableArea) {
    struct Case {
        const char *what;
        WindowRect available, frame, placed;
    };
    // The areas model panels and a second screen: wide starts at 27 and is 1053 high, so it ends
    // at 1080 with the panel above it, and second begins at 1920, where a first screen of that
    // width ends.
    const WindowRect small{0, 0, 1024, 728}, laptop{0, 0, 1366, 736}, wide{0, 27, 1920, 1053},
        second{1920, 0, 1280, 1024};
    // For the window dragged off the edge, the right limit 1920 less the width 800 gives 1120, and
    // the bottom limit 27 + 1053 less 600 gives 480. On the second screen, 1900 and -5 are raised
    // to the area's own corner, 1920 and 0. The window of 1500 by 900 is cut to 1366 by 736 and so
    // can only sit at the origin.
    for (const Case &c : std::vector<Case>{
             {"1024x768, bottom panel: the first show's whole area", small, small, small},
             {"1366x768: the design size is cut to the area", laptop, {0, 0, 1159, 859}, {0, 0, 1159, 736}},
             {"1366x768: a window too wide and high", laptop, {-20, -20, 1500, 900}, laptop},
             {"1920x1080, top panel: moved below the panel", wide, {100, 0, 1151, 800}, {100, 27, 1151, 800}},
             {"1920x1080: dragged off the right and bottom edge", wide, {1500, 900, 800, 600}, {1120, 480, 800, 600}},
             {"1920x1080: inside already, left alone", wide, {300, 200, 800, 600}, {300, 200, 800, 600}},
             {"a second screen to the right", second, {1900, -5, 900, 700}, {1920, 0, 900, 700}}}) {
        EXPECT_EQ(keepInside(c.available, c.frame), c.placed) << c.what;
    }
}

// The text joins forename, surname, login name in brackets and role. The surname has letters
// outside ASCII, which must come through unchanged.
TEST(StatusBar, NamesTheUserAndTheRoleAsTheAboutBoxDoes) {
    StartedTree school(mkdemo::InstallType::School, 0);
    core::AppContext &ctx = *school.ctx;
    ctx.user.CurrentUserName = "HEAD";
    ctx.user.CurrentUserForename = "Ann";
    ctx.user.CurrentUserSurname = "Łucja-Nguyễn";
    ctx.user.CurrentUserRole = "Administrator";
    // The system manager flag replaces the role in the text: Administrator is stored, but System
    // manager is shown. Once the flag is cleared below, the stored role appears.
    ctx.user.IsSystemManager = true;
    EXPECT_EQ(userStatusText(ctx), "Logged in as Ann Łucja-Nguyễn (HEAD), TARLO role: System manager");
    ctx.user.IsSystemManager = false;
    ctx.user.CurrentUserRole = "Teacher";
    EXPECT_EQ(userStatusText(ctx), "Logged in as Ann Łucja-Nguyễn (HEAD), TARLO role: Teacher");
}

// Pins the full wording, including the doubled spaces between sentences. The other tests compare
// against screenTooSmallText() itself and would not notice if its text changed.
TEST(FirstShow, WarningTextsStandAsWritten) {
    StartedTree school(mkdemo::InstallType::School, 0);
    school.ctx->years.EffectiveYear = 2011;
    EXPECT_EQ(screenTooSmallText(school.ctx->years),
              "TARLO 2011 is designed for a minimum screen resolution of 1024x768.  Whilst TARLO may indeed run, its "
              "use with your current settings is not supported and it will not be able to present data to you in "
              "the manner intended.  For these reasons, we strongly recommend that you adjust your screen properties "
              "to meet this minimum requirement.");
}

// ---- verbose crash logging

namespace {
// Reads a whole file into a string. A file that cannot be opened gives an empty string and no
// error, so the caller first asserts that a log path came back.
std::string fileText(const std::string &path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

// Writes the same crash twice through one reporter, first with verbose logging off and then on,
// and compares what each log holds.
TEST(AboutBox, VerboseLoggingAddsTheSessionAndTheStackToCrashLogs) {
    // The process number in the folder name keeps test runs going on at the same time from writing
    // into each other's logs.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tarlo_verbose_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // No installation is needed here: the context is given a folder that should not exist, and the
    // two values the verbose log shows, role and year, are set by hand.
    core::AppContext ctx("/nonexistent");
    ctx.user.CurrentUserRole = "Administrator";
    ctx.years.EffectiveYear = 2011;
    // A fixed clock a second apart per log, so the two logs never share a name.
    int second = 0;
    // The reporter is made once, before logging is switched on, yet its second log must hold the
    // additional lines. The verbose setting therefore has to be read when a log is written and not
    // when the reporter is created.
    CrashReporter reporter(core::crashReportParts(ctx), folder.string(), [&] {
        return std::chrono::system_clock::time_point{} + std::chrono::seconds(1300000000 + second++);
    });
    const CrashDetails details{"Table is locked: PUPILS.DBF", "tarlo::dbf::DbfError", "click on acReindex"};
    struct Case {
        bool verbose;
        std::vector<const char *> present, absent;
    };
    // The first row's absent list matters as much as the present one: it shows that the session
    // and stack details stay out unless asked for. "Backtrace:" followed by a line break and two
    // spaces requires at least the start of an indented line below the heading.
    const std::vector<Case> cases = {
        {false,
         {"Error: Table is locked: PUPILS.DBF", "Error type: tarlo::dbf::DbfError"},
         {"Verbose logging", "Backtrace:", "Effective year"}},
        {true,
         {"Error: Table is locked: PUPILS.DBF", "Verbose logging: on", "Role: Administrator", "Effective year: 2011",
          "Backtrace:\n  "},
         {}},
    };
    for (const Case &c : cases) {
        ScriptedUserInterface ui;
        MainFormLogic logic(ctx, ui);
        // The switch is global to the process and not part of the logic object, so it is reset for
        // each row before it is turned on through switchOnVerboseLogging().
        setVerboseCrashLogging(false);
        if (c.verbose) logic.switchOnVerboseLogging();
        EXPECT_EQ(logic.VerboseErrorLogging, c.verbose);
        EXPECT_EQ(verboseCrashLogging(), c.verbose);
        const std::string path = reporter.writeLog(details);
        ASSERT_FALSE(path.empty());
        const std::string text = fileText(path);
        for (const char *p : c.present) EXPECT_NE(text.find(p), std::string::npos) << c.verbose << " " << p;
        for (const char *a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << c.verbose << " " << a;
    }
    // Puts the process-wide switch back, so tests that run later in the same program begin with it
    // off.
    setVerboseCrashLogging(false);
    std::filesystem::remove_all(folder);
}

// ---- the about box's key

TEST(AboutBox, OnlyCtrlAltEAloneSwitchesVerboseLoggingOn) {
    struct Case {
        int key;
        bool ctrl, alt, shift, on;
    };
    // 69 and 101 are the codes of E and e, so both forms of the letter are accepted. Leaving out
    // Ctrl or Alt, adding Shift or pressing F, code 70, must each give false.
    for (const Case &c : std::vector<Case>{{69, true, true, false, true},
                                           {101, true, true, false, true},
                                           {69, true, false, false, false},
                                           {69, false, true, false, false},
                                           {69, true, true, true, false},
                                           {70, true, true, false, false}})
        EXPECT_EQ(isVerboseLoggingKey(c.key, c.ctrl, c.alt, c.shift), c.on) << c.key << c.ctrl << c.alt << c.shift;
}

// ---- the first activation over a real tree

bool userFlag(core::AppContext &ctx, const std::string &user, const char *field) {
    // Opens the users table just for this read, so it sees what was posted and not a value held in
    // memory. EXPECT is used because ASSERT works only in functions that return nothing.
    core::OpenedTable users(ctx.dmSettings.taUsers);
    EXPECT_TRUE(locateUser(*users, user));
    return users->field(field).asLogical();
}

// Prepares a user's newsletter choice. If the user is not found, the ASSERT leaves before edit(),
// so no other user's row is changed by mistake. It leaves this helper only; the calling test goes
// on.
void setUserFlags(core::AppContext &ctx, const std::string &user, bool subscribed, bool declined) {
    core::OpenedTable users(ctx.dmSettings.taUsers);
    ASSERT_TRUE(locateUser(*users, user));
    // The order is fixed: the row is put into edit mode, both fields are set and post() writes
    // them together.
    users->edit();
    users->setField("SUBSCRIBED", dbf::Value::logical(subscribed));
    users->setField("DECLINED", dbf::Value::logical(declined));
    users->post();
}

// Each choice must store its pair of flags, and only SubscribeNow may open the web page. The call
// returns true when the prompt can close.
TEST(Newsletter, ContinueStoresTheChoice) {
    StartedTree tree(mkdemo::InstallType::School, 0);
    ASSERT_TRUE(tree.started);
    core::AppContext &ctx = *tree.ctx;
    ctx.user.CurrentUserName = "TEACHER";
    struct Case {
        NewsletterChoice choice;
        bool subscribed, declined, pageOpened;
    };
    for (const Case &c : std::vector<Case>{{NewsletterChoice::SubscribeNow, true, false, true},
                                           {NewsletterChoice::AlreadySubscribed, true, false, false},
                                           {NewsletterChoice::RemindMe, false, false, false},
                                           {NewsletterChoice::Never, false, true, false}}) {
        // Stores the opposite of what the row expects, so both flags have to be written by the
        // call. For RemindMe both begin as true and must end as false; had they begun as false, a
        // call that wrote nothing would pass.
        setUserFlags(ctx, "TEACHER", !c.subscribed, !c.declined);
        ScriptedUserInterface ui;
        bool opened = false;
        EXPECT_TRUE(
            saveNewsletterChoice(ctx, ui, c.choice, "Subscribe to the TARLO Newsletter...", [&] { opened = true; }));
        EXPECT_EQ(userFlag(ctx, "TEACHER", "SUBSCRIBED"), c.subscribed);
        EXPECT_EQ(userFlag(ctx, "TEACHER", "DECLINED"), c.declined);
        EXPECT_EQ(opened, c.pageOpened);
        if (c.pageOpened) {
            // The caption passed in comes back within the message as a menu path under Help, which
            // tells the user where to find the page later.
            EXPECT_NE(ui.lastMessage().text.find("'Help | Subscribe to the TARLO Newsletter...'"), std::string::npos);
        }
    }

    // With no choice made, nothing may be written. Both flags begin as true, a pair that none of
    // the four choices stores, so any write would show in the two checks at the end.
    setUserFlags(ctx, "TEACHER", true, true);
    ScriptedUserInterface ui;
    EXPECT_FALSE(saveNewsletterChoice(ctx, ui, NewsletterChoice::None, "", {})) << "the prompt stays";
    EXPECT_EQ(ui.lastMessage().text,
              "Please make a selection from the list of options displayed and then click 'Continue' to proceed");
    EXPECT_TRUE(userFlag(ctx, "TEACHER", "SUBSCRIBED"));
    EXPECT_TRUE(userFlag(ctx, "TEACHER", "DECLINED"));
}

// Fixture for the first activation: a school tree, a fixed day, and callbacks that count or record
// instead of acting. The constructor sets a quiet starting point, and each test then changes just
// what its notice depends on.
struct Activation {
    StartedTree tree{mkdemo::InstallType::School, 0};
    // Refers to the context inside tree, so tree must stay declared above it: members are
    // initialised in the order of their declaration.
    core::AppContext &ctx = *tree.ctx;
    const dbf::Date today = dbf::Date::fromYmd(2011, 6, 10);
    int newsletterShown = 0, welcomeShown = 0, updatesRun = 0;
    // What the activation handed over, in its order.
    std::vector<std::string> handedOver;

    // Silences most notices: no system manager warning, no unlocked data entry, and a last update
    // check on 9 June, one day before today, so none is due. The newsletter flags are left as the
    // tree has them, which is why the tests call setUserFlags() themselves.
    Activation() {
        ctx.user.CurrentUserName = "ADMIN";
        ctx.user.CurrentUserRole = "Administrator";
        ctx.user.IsSystemManager = false;
        ctx.settings.DataEntryUnlocked = false;
        ctx.settings.AutoUpdate = true;
        ctx.settings.FirstActivationPending = true;
        setLastUpdate(dbf::Date::fromYmd(2011, 6, 9));
    }
    // Writes the day of the last update check into the first row of the local settings table,
    // where the activation finds it. A default Date stands for "never checked".
    void setLastUpdate(dbf::Date d) {
        core::OpenedTable local(ctx.dmSettings.taLocalSettings);
        local->first();
        local->edit();
        local->setField("LASTUPDATE", dbf::Value::date(d));
        local->post();
    }
    // Reads the day back from the table, so a test can tell whether a run stored anything.
    dbf::Date lastUpdate() {
        core::OpenedTable local(ctx.dmSettings.taLocalSettings);
        local->first();
        return local->field("LASTUPDATE").asDate();
    }
    // The first three callbacks are given by position: update check, newsletter prompt, welcome
    // notice. They capture this, so the Activation must outlive the services made from it. The
    // scoring scheme conversion and the termination are not set; the test that needs them adds its
    // own.
    ActivationServices services() {
        ActivationServices s{[this] { ++updatesRun; }, [this] { ++newsletterShown; }, [this] { ++welcomeShown; }};
        s.findDefaultMailClient = [this] { handedOver.push_back("mail program looked up"); };
        s.submitAnonExport = [this] { handedOver.push_back("return submitted"); };
        return s;
    }
    // Makes a new MainFormLogic for each call, as a new start of the program would. What carries
    // over between two calls is the context and the tables, so a test that wants another first
    // activation sets FirstActivationPending again. The state is given directly because no
    // ConfigureMainMenus() runs here.
    void run(ScriptedUserInterface &ui, int state = 0) {
        MainFormLogic logic(ctx, ui, [this] { return today; });
        logic.PupilDataState = state;
        logic.FormActivate(services());
    }
};

// When the old and the current scoring scheme differ, a school's results must be converted first.
// A conversion that returns false ends the program, and an LA tree is not asked to convert at all.
TEST(FirstActivation, DifferingSchemesMustBeConvertedBeforeAnythingElse) {
    struct Case {
        const char *what;
        bool la;
        const char *oldScheme;
        bool converts;
        int conversions;
        bool ends;
    };
    const Case cases[] = {
        {"the same scheme", false, "1", true, 0, false},
        {"converted", false, "0", true, 1, false},
        {"declined or failed", false, "0", false, 1, true},
        {"an LA tree", true, "0", false, 0, false},
    };
    for (const Case &c : cases) {
        Activation a;
        // An undecided user makes the newsletter prompt due, so newsletterShown tells whether the
        // activation went on past the scheme check.
        setUserFlags(a.ctx, "ADMIN", false, false);
        a.ctx.installation.LaModule = c.la;
        a.ctx.installation.SchemeNumber = "1";
        a.ctx.settings.OldSchemeNumber = c.oldScheme;
        int conversions = 0, ended = 0;
        ActivationServices services = a.services();
        // Counts the calls and answers as the row says. A false return covers both a user who
        // declined and a conversion that failed, since the caller is not told which it was.
        services.convertScoringScheme = [&] {
            ++conversions;
            return c.converts;
        };
        services.terminate = [&] { ++ended; };
        ScriptedUserInterface ui;
        // Built here and not through a.run(), because run() fetches a fresh set of services
        // without the two callbacks added above.
        MainFormLogic logic(a.ctx, ui, [&a] { return a.today; });

        logic.FormActivate(services);

        EXPECT_EQ(conversions, c.conversions) << c.what;
        EXPECT_EQ(ended, c.ends ? 1 : 0) << c.what;
        // The flag is cleared in every row, even when the program is about to end.
        EXPECT_FALSE(a.ctx.settings.FirstActivationPending) << c.what;
        if (c.ends) {
            ASSERT_EQ(ui.messages().size(), 1u);
            EXPECT_EQ(ui.messages()[0].kind, ui::MessageKind::Warning);
            EXPECT_EQ(ui.messages()[0].text,
                      "Conversion of existing TARLO results and targets to the new scoring scheme must be completed "
                      "before any other tasks can be carried out in TARLO 2011.\r\rTARLO will now terminate.");
            EXPECT_EQ(a.newsletterShown + a.welcomeShown + a.updatesRun, 0) << "nothing else runs";
        } else {
            EXPECT_EQ(a.newsletterShown, 1) << c.what;
        }
    }
}

// The prompt appears only when the user has neither subscribed nor declined. A user without a
// record gets an error message in its place, and the activation still finishes.
TEST(FirstActivation, NewsletterPromptOnlyForAnUndecidedUser) {
    struct Case {
        const char *user;
        bool subscribed, declined;
        int shown;
        const char *error;
    };
    for (const Case &c : std::vector<Case>{{"ADMIN", false, false, 1, nullptr},
                                           {"ADMIN", true, false, 0, nullptr},
                                           {"ADMIN", false, true, 0, nullptr},
                                           {"NOBODY", false, false, 0, "Cannot locate user record for NOBODY"}}) {
        Activation a;
        setUserFlags(a.ctx, "ADMIN", c.subscribed, c.declined);
        // Set after the flags were stored for ADMIN, so the last row runs as a user the table does
        // not hold.
        a.ctx.user.CurrentUserName = c.user;
        ScriptedUserInterface ui;
        a.run(ui);
        EXPECT_EQ(a.newsletterShown, c.shown) << c.user << c.subscribed << c.declined;
        if (c.error) {
            ASSERT_FALSE(ui.messages().empty());
            EXPECT_EQ(ui.messages().front().text, c.error);
        } else {
            // gtest evaluates the streamed text only when the check fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(ui.messages().empty()) << ui.messages().front().text;
        }
        EXPECT_FALSE(a.ctx.settings.FirstActivationPending) << "the rest goes on and the activation ends";
    }
}

// A check is due from the seventh day or when none was ever made. The rows give the number of
// messages and whether the check ran; the second half then starts the program again and expects
// the prompt once more.
TEST(FirstActivation, UpdatePromptLeavesTheDayToTheCheckAndReturnsUntilACheckSucceeds) {
    struct Case {
        int daysSince;  // -1: never checked
        Button answer;
        std::size_t messages;
        int updatesRun;
    };
    // Six days brings nothing. At seven days a No gives two messages and no check, while a Yes
    // gives one and runs it. Without any earlier check, a Yes is accompanied by one message more.
    for (const Case &c : std::vector<Case>{
             {6, Button::None, 0, 0}, {7, Button::No, 2, 0}, {7, Button::Yes, 1, 1}, {-1, Button::Yes, 2, 1}}) {
        Activation a;
        setUserFlags(a.ctx, "ADMIN", true, false);
        // A negative number becomes the empty date; otherwise the days are taken off 10 June, so 7
        // gives 3 June.
        const dbf::Date last = c.daysSince < 0 ? dbf::Date{} : dbf::Date{a.today.julian - c.daysSince};
        a.setLastUpdate(last);
        ScriptedUserInterface ui;
        // An answer is queued only when a question is expected. The later check that none is left
        // proves that the question was really asked.
        if (c.answer != Button::None) ui.answer(c.answer);
        a.run(ui);
        EXPECT_EQ(ui.messages().size(), c.messages) << c.daysSince;
        EXPECT_EQ(a.updatesRun, c.updatesRun) << c.daysSince;
        // The prompt stores nothing: the check records the day when it finds no newer version
        // (here it is a stub that records nothing, as a failed or refused check).
        EXPECT_EQ(a.lastUpdate().julian, last.julian) << c.daysSince;
        EXPECT_EQ(ui.answersLeft(), 0u);
        if (c.answer == Button::None) continue;
        // At the next start the prompt comes back.
        a.ctx.settings.FirstActivationPending = true;
        ScriptedUserInterface next;
        next.answer(Button::No);
        a.run(next);
        bool prompted = false;
        // Looks for the prompt by the start of its text, because other messages may stand before
        // or after it in this run.
        for (const auto &m : next.messages())
            prompted = prompted || m.text.rfind("TARLO has detected that a check for updates is due.", 0) == 0;
        EXPECT_TRUE(prompted) << c.daysSince;
    }
}

// With a system manager logged in, a school installation brings exactly one message and a GUEST
// installation none. The user counts as subscribed and no update is due, so that message can only
// be the warning.
TEST(FirstActivation, SystemManagerWarningOutsideGuestInstallations) {
    for (const bool guest : {false, true}) {
        Activation a;
        setUserFlags(a.ctx, "ADMIN", true, false);
        a.ctx.user.IsSystemManager = true;
        a.ctx.settings.GuestInstallation = guest;
        ScriptedUserInterface single;
        a.run(single);
        // The demo school has one System manager, so the warning is due wherever it is asked for.
        EXPECT_EQ(single.messages().size(), guest ? 0u : 1u) << guest;
    }
}

// Follows one logged export through three activations: submit it, put it off, and find its file
// deleted. The question must show the file, the time, the user and the computer taken from the log
// row.
TEST(FirstActivation, UnsentAnonymisedReturnIsHandedToTheSubmissionAfterTheMailLookUp) {
    Activation a;
    setUserFlags(a.ctx, "ADMIN", true, false);
    a.ctx.settings.KsAraDate = dbf::Date::fromYmd(2011, 5, 1);
    // Entries have the form number=name and are matched with USER_ID 2 and COMP_ID 1 of the row
    // below. The user is the second entry on purpose, so simply taking the first would give the
    // wrong name in the question.
    a.ctx.audit.UserNameList = {"1=Manager, Sam", "2=Administrator, Alex"};
    a.ctx.audit.ComputerNameList = {"1=ROOM-12"};
    const std::string file = a.tree.box.at("out") + "/anon.zip";
    writeBytes(file, "zip");
    // The log stores time as days since 30 December 1899, with the time of day as a fraction. 10
    // June 2011 is day 40704, and the added 0.5 is noon, so the question shows 10/06/2011
    // 12:00:00.
    const double stamp = a.today.julian - dbf::Date::fromYmd(1899, 12, 30).julian + 0.5;
    {
        // The inner block closes the log table again before the activation comes to read it.
        core::OpenedTable log(a.ctx.dmAudit.taExportLog);
        log->append();
        log->setField("YEAR", dbf::Value::text(a.ctx.years.yearText()));
        log->setField("EXPORTTYPE", dbf::Value::text("ANON"));
        log->setField("TIMESTAMP", dbf::Value::number(stamp));
        log->setField("USER_ID", dbf::Value::number(2));
        log->setField("COMP_ID", dbf::Value::number(1));
        log->setField("FILENAME", dbf::Value::text(file));
        log->setField("SENT", dbf::Value::logical(false));
        log->post();
    }
    // The mail program is looked up first, whatever follows; Yes hands over to the submission,
    // which marks the row sent only when the return was sent (here it sends nothing).
    const std::string lookedUp = "mail program looked up", submitted = "return submitted";
    struct Case {
        bool fileThere;
        Button answer;
        const char *told;  // the information after the question; nullptr: none; the question itself
                           // only while the file is there
        std::vector<std::string> handedOver;
    };
    // The rows share one Activation and run in this order for a reason: the last one deletes the
    // file, and nothing creates it again.
    for (const Case &c :
         std::vector<Case>{{true, Button::Yes, nullptr, {lookedUp, submitted}},
                           {true, Button::No,
                            "You can submit your export of anonymised TARLO data for analysis by e-mail at any time by "
                            "running the menu option 'System | Submit anonymised TARLO data for analysis'.",
                            {lookedUp}},
                           {false, Button::None, nullptr, {lookedUp}}}) {
        if (!c.fileThere) fs::remove(file);
        a.ctx.settings.FirstActivationPending = true;
        // The list collects over the whole life of the fixture, so it is emptied to hold this
        // row's calls only.
        a.handedOver.clear();
        ScriptedUserInterface ui;
        if (c.answer != Button::None) ui.answer(c.answer);
        a.run(ui);
        EXPECT_EQ(a.handedOver, c.handedOver);
        const auto messages = ui.messages();
        if (!c.fileThere) {
            EXPECT_TRUE(messages.empty()) << "a deleted file is not offered";
            continue;
        }
        // The question is one message, and the hint after a No makes it two. A Yes adds none of
        // its own.
        ASSERT_EQ(messages.size(), c.told ? 2u : 1u);
        EXPECT_EQ(messages[0].text,
                  "An export of anonymised TARLO data has already been created but does not appear to have been "
                  "submitted for analysis:\r\r    Filename: " +
                      file +
                      "\r    Created on: 10/06/2011 12:00:00\r    Created by: Administrator, Alex\r    "
                      "Computer: ROOM-12\r\rDo you wish to submit your export of anonymised TARLO data for "
                      "analysis by e-mail now?");
        if (c.told) {
            EXPECT_EQ(messages[1].text, c.told);
        }
        // Neither answer may delete the export: after a Yes nothing was sent yet, and after a No
        // the user can still submit it from the menu.
        EXPECT_TRUE(fs::exists(file));
    }
    // Read after all three activations. The row appended above is the last one, and it is still
    // unsent because the submission here is only recorded.
    core::OpenedTable log(a.ctx.dmAudit.taExportLog);
    log->last();
    EXPECT_FALSE(log->field("SENT").asLogical()) << "nothing was sent";
}

// Only one logged export is considered: the newest of the current year. If that one was sent,
// older unsent ones are not brought up.
TEST(FirstActivation, OnlyTheNewestAnonymisedReturnOfTheYearIsOffered) {
    struct Row {
        int daysAgo;
        bool sent;
        const char *file;
    };
    struct Case {
        const char *what;
        std::vector<Row> rows;
        const char *offered;  // the file named in the question; nullptr: no question
    };
    // The second case adds its newer row first, so the choice has to go by the time stamp and not
    // by the position in the table. In the last case the unsent row has last year's YEAR, and the
    // current year's only row was sent, so there is no question.
    for (const Case &c : std::vector<Case>{
             {"older unsent, newer sent", {{3, false, "old.zip"}, {1, true, "new.zip"}}, nullptr},
             {"newer unsent after an older sent", {{1, false, "new.zip"}, {3, true, "old.zip"}}, "new.zip"},
             {"both unsent", {{3, false, "old.zip"}, {1, false, "new.zip"}}, "new.zip"},
             {"last year's unsent row does not count", {{1, true, "new.zip"}, {-1, false, "other.zip"}}, nullptr}}) {
        Activation a;
        setUserFlags(a.ctx, "ADMIN", true, false);
        a.ctx.settings.KsAraDate = dbf::Date::fromYmd(2011, 5, 1);
        {
            core::OpenedTable log(a.ctx.dmAudit.taExportLog);
            for (const Row &r : c.rows) {
                const std::string file = a.tree.box.at("out") + "/" + r.file;
                // Every row's file really exists, so a missing question comes from the choice of
                // row and not from the rule about deleted files.
                writeBytes(file, "zip");
                // A negative age marks a row of the year before, made on the same day.
                const int age = r.daysAgo < 0 ? 2 : r.daysAgo;
                const std::string year = r.daysAgo < 0 ? a.ctx.years.yearText(-1) : a.ctx.years.yearText();
                log->append();
                log->setField("YEAR", dbf::Value::text(year));
                log->setField("EXPORTTYPE", dbf::Value::text("ANON"));
                // A whole number of days, which means midnight. An age of 1 gives 40703, 9 June
                // 2011.
                log->setField("TIMESTAMP",
                              dbf::Value::number(a.today.julian - age - dbf::Date::fromYmd(1899, 12, 30).julian));
                log->setField("FILENAME", dbf::Value::text(file));
                log->setField("SENT", dbf::Value::logical(r.sent));
                log->post();
            }
        }
        ScriptedUserInterface ui;
        if (c.offered) ui.answer(Button::No);
        a.run(ui);
        if (!c.offered) {
            EXPECT_TRUE(ui.messages().empty()) << c.what;
            continue;
        }
        // The question and the hint that follows a No; the file name is looked for in the first of
        // them.
        ASSERT_EQ(ui.messages().size(), 2u) << c.what;
        // The line break at the end belongs to the search, so the name must match in full and not
        // just as the start of a longer one.
        EXPECT_NE(ui.messages()[0].text.find("Filename: " + a.tree.box.at("out") + "/" + c.offered + "\r"),
                  std::string::npos)
            << c.what;
    }
}

// The start-up has already succeeded when the pupils table is overwritten, so the error first
// appears in FormShow(). It must be turned into one error message and an empty result, with no
// exception reaching the caller.
TEST(FirstShow, AnErrorEndsTheProgramWithTheStartUpMessage) {
    StartedTree school(mkdemo::InstallType::School, 0);
    core::AppContext &ctx = *school.ctx;
    const std::string pupils = ctx.dmPupilData.taPupils.filePath();
    writeBytes(pupils, "not a table");
    ScriptedUserInterface ui;
    MainFormLogic logic(ctx, ui, [] { return dbf::Date::fromYmd(2011, 6, 10); });
    EXPECT_FALSE(logic.FormShow().has_value());
    ASSERT_EQ(ui.messages().size(), 1u);
    const std::string &text = ui.lastMessage().text;
    EXPECT_EQ(ui.lastMessage().kind, ui::MessageKind::Error);
    // Start and end of the message are checked apart because the text between them is the error
    // itself, whose wording belongs to the table code.
    EXPECT_TRUE(text.starts_with("An error has occurred during TARLO's start-up procedure.\r\rPlease make a note of "
                                 "the error message displayed below and contact your support provider for advice."))
        << text;
    EXPECT_TRUE(text.ends_with("\r\rTARLO will now terminate.")) << text;
}

// ConfigureMainMenus() moves YearOfFirstUse up to the system year when the year before, noted as
// the first, had none of this school's pupils on roll. The rows take away one condition at a time:
// pupils present, first use two years back, or running as an earlier year each leave it alone.
TEST(MenuRules, ASchoolWithNoPupilsOnRollLastYearIsStillInItsFirstYear) {
    struct Case {
        const char *what;
        int firstUseBack;  // YearOfFirstUse = SystemYear - this
        bool otherSchool;  // last year's pupils belong to another school number
        bool earlierYear;  // running as the year before
        bool moved;
    };
    for (const Case &c : std::vector<Case>{{"pupils on roll last year", 1, false, false, false},
                                           {"none of this school's on roll", 1, true, false, true},
                                           {"first use two years ago", 2, true, false, false},
                                           {"running as an earlier year", 1, true, true, false}}) {
        StartedTree tree(mkdemo::InstallType::School, 20);
        ASSERT_TRUE(tree.started);
        core::AppContext &ctx = *tree.ctx;
        const int system = ctx.years.SystemYear;
        // Counted back from the demo tree's own system year, so the rows hold for whatever year
        // the tree is written with. A value of 1 means last year.
        ctx.settings.YearOfFirstUse = system - c.firstUseBack;
        // The pupils stay as they are and the school's number changes, so last year's pupils now
        // count as another school's.
        if (c.otherSchool) ctx.installation.SchoolNumber = "9990000";
        // The effective year goes back but the system year does not, which is the situation the
        // last row needs.
        if (c.earlierYear) ctx.years.EffectiveYear = system - 1;
        ScriptedUserInterface ui;
        MainFormLogic logic(ctx, ui);
        logic.ConfigureMainMenus();
        EXPECT_EQ(ctx.settings.YearOfFirstUse, c.moved ? system : system - c.firstUseBack) << c.what;
    }
}

// The notice comes in states 1 and 2 for these users and not in state 0, nor in state 3 for a
// Teacher without the system manager flag.
TEST(FirstActivation, WelcomeNoticeWhileTheCurrentYearHasNoPupils) {
    struct Case {
        int state;
        const char *role;
        bool systemManager;
        int shown;
    };
    for (const Case &c : std::vector<Case>{{0, "Administrator", false, 0},
                                           {1, "Administrator", false, 1},
                                           {2, "Teacher", true, 1},
                                           {3, "Teacher", false, 0}}) {
        Activation a;
        // The user has subscribed, so the newsletter prompt stays away and the rows differ by
        // state and role alone.
        setUserFlags(a.ctx, "ADMIN", true, false);
        a.ctx.user.CurrentUserRole = c.role;
        a.ctx.user.IsSystemManager = c.systemManager;
        a.ctx.settings.GuestInstallation = true;  // no single-manager warning in this table
        ScriptedUserInterface ui;
        a.run(ui, c.state);
        EXPECT_EQ(a.welcomeShown, c.shown) << c.state << c.role;
        // The second run uses the same context without setting FirstActivationPending again, so
        // the notice must not come back.
        a.welcomeShown = 0;
        a.run(ui, c.state);
        EXPECT_EQ(a.welcomeShown, 0) << "once per run";
    }
}

// ---- the welcome notice's text

std::string declaredCaption(const std::string &name) {
    const ActionDef *d = findAction(name);
    EXPECT_NE(d, nullptr) << name;
    return d ? std::string(d->caption) : std::string();
}

// Compares the complete notice, paragraph by paragraph. Empty strings are the blank lines between
// paragraphs, so a paragraph that is dropped must take its blank line along. An empty
// guidanceAction means that no guidance note is opened.
TEST(WelcomeNotice, LinesByInstallationRoleStateAndMode) {
    // Two sentences about missing rights: this one is expected on MAIN installations, LA included,
    // and the next on a CLASSROOM one, where the import needs a System manager.
    const std::string mainRights = "This task can only be carried out by TARLO users with either 'System Manager' or "
                                   "'Administrator' privileges, which you do not have.";
    const std::string smRights = "This task can only be carried out by TARLO users with the 'System Manager' "
                                 "privilege, which you do not have.";
    const std::string whatsNew =
        "For information on the new features in TARLO 2011, please see the topic 'What's new for 2011' in the TARLO "
        "2011 Help System.";
    struct Case {
        const char *what;
        Inst inst;
        const char *role;
        bool systemManager, first;
        int state;
        std::vector<std::string> lines;
        const char *guidanceAction;
    };
    // The two Teacher rows on MAIN show the main difference: at the first activation there is no
    // sentence about rights but a guidance action, and later it is the other way round. State 1
    // speaks of rolling data forward, while states 2 and 3 speak of importing or creating them.
    const std::vector<Case> cases = {
        {"a Teacher at the first activation: no rights and no guidance sentence",
         Inst::SchoolMain,
         "Teacher",
         false,
         true,
         2,
         {"In order to fully enable TARLO 2011, pupil data for the academic year 2010/2011 must be imported into TARLO "
          "using the menu option 'File | Copy/refresh data from CSV file', or manually created in TARLO using the "
          "menu option 'Data | Basic pupil data'.",
          "",
          "For further information on how to get up and running with TARLO, please refer to the document accessible "
          "via the menu option 'Help | Guidance notes | Getting started with TARLO'.",
          "", whatsNew},
         "acInstFirstNoMISUser"},
        {"a Teacher later: the rights sentence",
         Inst::SchoolMain,
         "Teacher",
         false,
         false,
         1,
         {"In order to fully enable TARLO 2011, pupil data in TARLO must be rolled forward to the academic year "
          "2010/2011 using the menu option 'File | Copy/refresh data from CSV file', or manually rolled forward using "
          "the menu option 'Data | Advanced Tasks | Roll data forward for new academic year'.",
          "", mainRights, "",
          "In the meantime, you can still access all of your existing TARLO data by running TARLO 2011 as if it were "
          "TARLO 2010 using the menu option 'Options | Set TARLO 'effective year''.",
          "", whatsNew},
         ""},
        {"an Administrator at the first activation",
         Inst::SchoolMain,
         "Administrator",
         false,
         true,
         3,
         {"In order to fully enable TARLO 2011, pupil data for the academic year 2010/2011 must be imported into TARLO "
          "using the menu option 'File | Copy/refresh data from CSV file', or manually created in TARLO using the "
          "menu option 'Data | Basic pupil data'.",
          "",
          "When you click 'OK', TARLO will display the appropriate guidance note, 'Transferring basic pupil data for "
          "schools with no MIS' which you are strongly recommended to print and then follow carefully; should you "
          "need to access the document again in electronic form, it is available via the menu option 'Help | "
          "Guidance notes | Transferring basic pupil data for schools with no MIS'.",
          "",
          "If you are not ready to import pupil data for the academic year 2010/2011 into TARLO, you can still access "
          "any TARLO data available for previous years using the menu option 'Options | Set TARLO 'effective year''.",
          "", whatsNew},
         "acInstFirstNoMISUser"},
        {"a GUEST System manager later",
         Inst::SchoolGuest,
         "Administrator",
         true,
         false,
         3,
         {"In order to fully enable this GUEST installation of TARLO 2011, the data exported from your MAIN "
          "installation of TARLO 2011 must be imported using the menu option 'File | Import TARLO data files "
          "transferred from MAIN installation'.",
          "",
          "For further information, please refer to the the appropriate guidance note, which you can access in "
          "electronic form via the menu option 'Help | Guidance notes | Managing multiple TARLO installations'.",
          "",
          "In the meantime, you can still access any TARLO data available for previous years using the menu option "
          "'Options | Set TARLO 'effective year''.",
          "", whatsNew},
         ""},
        {"a CLASSROOM Teacher later",
         Inst::SchoolClassroom,
         "Teacher",
         false,
         false,
         2,
         {"In order to fully enable this CLASSROOM installation of TARLO 2011, the data exported from your MAIN "
          "installation of TARLO 2011 must be imported using the menu option 'File | Import TARLO data files "
          "transferred from MAIN installation'.",
          "", smRights, "", whatsNew},
         ""},
        {"a CLASSROOM Teacher at the first activation",
         Inst::SchoolClassroom,
         "Teacher",
         false,
         true,
         2,
         {"In order to fully enable this CLASSROOM installation of TARLO 2011, the data exported from your MAIN "
          "installation of TARLO 2011 must be imported using the menu option 'File | Import TARLO data files "
          "transferred from MAIN installation'.",
          "", whatsNew},
         "acMultipleTarloInstalls"},
        {"an LA module opens no guidance",
         Inst::LaMain,
         "Teacher",
         false,
         false,
         2,
         {"In order to fully enable TARLO 2011, pupil data for the academic year 2010/2011 must be either be imported  "
          "from a 2010/2011 TARLO data return file using the menu option 'File | Import TARLO data return from "
          "school', imported from a Comma Separated Variable (CSV) file using the menu option 'File | Create or "
          "refresh basic pupil records from CSV file' or created manually using the menu option 'Data | Basic pupil "
          "data'.",
          "", mainRights, "", whatsNew},
         ""},
        {"a Vorn module at the first activation",
         Inst::VornMain,
         "Guest",
         false,
         true,
         2,
         {"In order to fully enable the Vorn Module of TARLO 2011, pupil data for the academic year 2010/2011 must be "
          "imported  from a TARLO 2011 LA data return file using the menu option 'File | Import anonymised TARLO data "
          "return from LA'.",
          "", whatsNew},
         ""},
    };
    for (const Case &c : cases) {
        // The notice depends only on values in the context, so no tree is written and each row
        // begins with a new context.
        core::AppContext ctx("/nonexistent");
        // Uses the mapping of the menu tests, so an installation kind means the same in both
        // tables; the flags are then copied into the context one by one.
        const MenuInputs in = inputs(c.inst, c.role, c.state, c.systemManager);
        ctx.settings.MainInstallation = in.MainInstallation;
        ctx.settings.GuestInstallation = in.GuestInstallation;
        ctx.installation.LaModule = in.LaModule;
        ctx.installation.VornModule = in.VornModule;
        ctx.settings.MisNone = in.MisNone;
        ctx.user.CurrentUserRole = c.role;
        ctx.user.IsSystemManager = c.systemManager;
        ctx.years.EffectiveYear = 2011;
        // This flag chooses between the two headlines below and also decides about the rights and
        // guidance paragraphs.
        ctx.settings.FirstActivationPending = c.first;
        const WelcomeNotice n = welcomeNotice(ctx, c.state, declaredCaption);
        EXPECT_EQ(n.lines, c.lines) << c.what;
        EXPECT_EQ(n.guidanceAction, c.guidanceAction) << c.what;
        EXPECT_EQ(n.caption, "Welcome to TARLO 2011");
        EXPECT_EQ(n.headline, c.first ? "Stop - read this!!" : "TARLO 2011 is almost ready!!");
        EXPECT_EQ(n.firstActivation, c.first);
    }
}

// The information system in use decides which import command the first paragraph names and which
// guidance note the third one points to.
TEST(WelcomeNotice, InformationSystemChoosesCommandAndGuidance) {
    core::AppContext ctx("/nonexistent");
    ctx.settings.MainInstallation = true;
    ctx.user.CurrentUserRole = "Administrator";
    ctx.years.EffectiveYear = 2011;
    ctx.settings.FirstActivationPending = true;
    struct Case {
        bool sims, ctf;
        const char *command, *guidance;
    };
    for (const Case &c : std::vector<Case>{{true, false, "acSimsData", "acInstFirstSIMSUser"},
                                           {false, true, "acXmlData", "acInstFirstMISUser"}}) {
        // Both flags are written on each pass because the context is shared; otherwise the first
        // row's true would remain for the second.
        ctx.settings.MisSims = c.sims;
        ctx.settings.MisCtf = c.ctf;
        const WelcomeNotice n = welcomeNotice(ctx, 1, declaredCaption);
        // Paragraphs sit at 0 and 2 with a blank line at 1. at() throws if the notice is shorter
        // than that, so the test fails cleanly instead of reading past the end. The captions come
        // from the declarations, so rewording one needs no change here.
        EXPECT_NE(n.lines.at(0).find("'File | " + declaredCaption(c.command) + "'."), std::string::npos)
            << n.lines.at(0);
        EXPECT_NE(n.lines.at(2).find("'Help | Guidance notes | " + declaredCaption(c.guidance) + "'."),
                  std::string::npos)
            << n.lines.at(2);
        EXPECT_EQ(n.guidanceAction, c.guidance);
    }
}

// ---- the web pages, whose address is a setting

TEST(WebPages, AddressesComeFromTheSettingAndOnlyWebAddressesAreOpened) {
    // The address is built from the INI file's base address and the action. With no file, no
    // entry, an action that has no page, or a base that is not a web address, the result must be
    // empty.
    Sandbox box;
    fs::create_directories(box.at("app"));
    // Created before any INI file exists and kept for all rows, so webPageAddress() has to pick up
    // the setting at each call for the rows to differ.
    core::AppContext ctx(box.at("app"));
    // The names hold characters that must be encoded in a query: Ł becomes %C5%81, its two UTF-8
    // bytes, the apostrophe %27, the ampersand %26 and a space %20. An ampersand left as it is
    // would end the value early.
    ctx.user.CurrentUserForename = "Łucja";
    ctx.user.CurrentUserSurname = "O'Neill & Co";
    ctx.user.CurrentUserEmail = "l.oneill@example.org";
    ctx.installation.SchoolNumber = "8881234";
    struct Case {
        const char *ini;  // nullptr: no TARLO.INI
        const char *action;
        std::string address;
    };
    // A base without a slash at its end still gives a correct path, since the slash is added
    // before "resource-centre/". A file: address and a plain program path are refused, so the
    // setting cannot be used to open something on the machine.
    const std::vector<Case> cases = {
        {nullptr, "acWebsite", ""},
        {"[TARLO]\r\nData Directory=/x\r\n", "acWebsite", ""},
        {"[TARLO]\r\nWeb Site Address=https://tarlo.example.org/\r\n", "acWebsite", "https://tarlo.example.org/"},
        {"[TARLO]\r\nWeb Site Address=https://tarlo.example.org\r\n", "acResourceCentre",
         "https://tarlo.example.org/resource-centre/"},
        {"[TARLO]\r\nWeb Site Address=https://tarlo.example.org\r\n", "acSubscribe",
         "https://tarlo.example.org/subscribe/?formname=%C5%81ucja%20O%27Neill%20%26%20Co&formemail=l.oneill@"
         "example.org&formdfe=8881234"},
        {"[TARLO]\r\nWeb Site Address=https://tarlo.example.org\r\n", "acBrowse", ""},
        {"[TARLO]\r\nWeb Site Address=file:///etc/passwd\r\n", "acWebsite", ""},
        {"[TARLO]\r\nWeb Site Address=/usr/bin/xterm\r\n", "acWebsite", ""},
    };
    for (const Case &c : cases) {
        // Removed in every pass, so the row without an INI file finds none. On the first pass
        // there is nothing to remove, which fs::remove() accepts.
        fs::remove(box.at("app/TARLO.INI"));
        if (c.ini) writeBytes(box.at("app/TARLO.INI"), c.ini);
        EXPECT_EQ(webPageAddress(ctx, c.action), c.address) << (c.ini ? c.ini : "no INI") << c.action;
    }
}

// Opening has three outcomes: opened, refused by the desktop, and no address to open. The last row
// lets the desktop agree, so its false can only come from the empty address.
TEST(WebPages, OpenWebPageExplainsWhatWentWrong) {
    struct Case {
        std::string address;
        bool desktopOpens;
        bool opened;
        const char *messageStart;  // nullptr: no message
    };
    const std::vector<Case> cases = {
        {"https://tarlo.example.org/", true, true, nullptr},
        {"https://tarlo.example.org/", false, false, "TARLO has been unable to display the requested web page"},
        {"", true, false, "TARLO cannot display this web page because the address"},
    };
    for (const Case &c : cases) {
        ScriptedUserInterface ui;
        std::vector<std::string> asked;
        bool waitShownWhileOpening = false;
        EXPECT_EQ(OpenWebPage(ui, "Visit the TARLO website...", c.address,
                              [&](const std::string &a) {
                                  asked.push_back(a);
                                  // Noted inside the callback because the notice is up only while
                                  // the desktop is being asked; after the call it is already
                                  // hidden again.
                                  waitShownWhileOpening = ui.waitNoticeShowing();
                                  return c.desktopOpens;
                              }),
                  c.opened);
        EXPECT_EQ(asked.size(), c.address.empty() ? 0u : 1u) << "an empty address is never handed to the desktop";
        EXPECT_FALSE(ui.waitNoticeShowing()) << "the please-wait window is hidden on every path";
        if (!c.address.empty()) {
            EXPECT_TRUE(waitShownWhileOpening);
            ASSERT_EQ(ui.waitNotices().size(), 1u);
            EXPECT_EQ(ui.waitNotices()[0].caption, "Visit the TARLO website...");
            EXPECT_EQ(ui.waitNotices()[0].label, "Opening your browser - please wait...");
        }
        if (!c.messageStart) {
            EXPECT_TRUE(ui.messages().empty());
            continue;
        }
        ASSERT_EQ(ui.messages().size(), 1u);
        // rfind() with position 0 looks at the beginning only, so this tests how the message
        // starts.
        EXPECT_EQ(ui.lastMessage().text.rfind(c.messageStart, 0), 0u) << ui.lastMessage().text;
        EXPECT_EQ(ui.lastMessage().text.find("[TARLO]"), std::string::npos) << "no settings syntax at the user";
        if (!c.address.empty()) {
            EXPECT_TRUE(ui.lastMessage().text.ends_with("\r\r" + c.address)) << "the user can copy the address";
        }
    }
}

}  // namespace
}  // namespace tarlo::shell::test
