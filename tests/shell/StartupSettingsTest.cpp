// The settings tables as the context holds them after start-up: stored values, defaults and the
// corrections of stale values; the restore-point kinds; the update-completion check.
#include <gtest/gtest.h>

#include "core/DataPaths.h"
#include "shell/startup/StartupChecks.h"
#include "core/settings/SettingsTables.h"
#include "StartupTestSupport.h"

namespace tarlo::shell::test {
namespace {

using mkdemo::InstallType;
using ::tarlo::test::ScriptedUserInterface;

// A context whose data paths point at the tree, with nothing read yet.
struct Paths {
    // Reads the data paths and nothing else. A test therefore changes its tables first, then
    // builds this, then calls the reading function it is about.
    explicit Paths(const StartupTree &tree) : ctx(tree.app()) {
        std::string message;
        // Throws because GoogleTest's ASSERT macros cannot be used in a constructor. GoogleTest
        // reports the exception as a failure of the test, with the message in it.
        if (!core::ReadDataDirectory(ctx, message)) throw std::runtime_error(message);
    }
    core::AppContext ctx;
    ScriptedUserInterface ui;
};

// The two texts are written differently: stored goes through fromDtos, year first as in 20110415,
// while expected is the day-first text that the settings hold, as in 01/07/2011.
struct DeadlineCase {
    const char *stored;  // dd/MM/yyyy or empty
    const char *expected;
};

// GoogleTest finds this function by the type of its argument and uses it to show the parameter of
// a failed case, in place of the bytes of the struct.
void PrintTo(const DeadlineCase &c, std::ostream *os) { *os << "stored '" << c.stored << "'"; }

class ReturnDeadline : public testing::TestWithParam<DeadlineCase> {};

// Stores a deadline, reads the settings and checks the date in both forms in which the context
// keeps it, as text and as a date.
TEST_P(ReturnDeadline, ADeadlineBeforeMayOfTheSystemYearBecomesFirstOfJuly) {
    StartupTree tree;
    const std::string stored = GetParam().stored;
    // An empty text is stored as a default-made date, which stands for a deadline that was never
    // entered.
    setFields(tree.data("Data/SET/SystemSettings.dbf"),
              {{"DEADLINE", dbf::Value::date(stored.empty() ? dbf::Date{} : dbf::Date::fromDtos(stored))}});
    Paths p(tree);
    core::ReadSettingsTables(core::settingsTableParts(p.ctx), p.ui);
    EXPECT_EQ(p.ctx.settings.ReturnDeadlineText, GetParam().expected);
    // Turns the expected text round to year, month, day: 01/07/2011 gives 2011, 07 and 01, and so
    // 20110701.
    EXPECT_EQ(p.ctx.settings.ReturnDeadline, dbf::Date::fromDtos(std::string(GetParam().expected).substr(6, 4) +
                                                                 std::string(GetParam().expected).substr(3, 2) +
                                                                 std::string(GetParam().expected).substr(0, 2)));
}

// The demo tree's system year is 2011. The limit itself, 1 May 2011, is kept, while 15 April is
// replaced. July 2010 is replaced too, so the whole date is compared and not just the month.
INSTANTIATE_TEST_SUITE_P(Cases, ReturnDeadline,
                         testing::Values(DeadlineCase{"20110415", "01/07/2011"}, DeadlineCase{"20110501", "01/05/2011"},
                                         DeadlineCase{"20110630", "30/06/2011"}, DeadlineCase{"", "01/07/2011"},
                                         DeadlineCase{"20100701", "01/07/2011"}));

struct FolderCase {
    const char *stored;
    const char *expected;  // "<root>" stands for the data root
};

void PrintTo(const FolderCase &c, std::ostream *os) { *os << "stored '" << c.stored << "'"; }

class LaExportFolder : public testing::TestWithParam<FolderCase> {};

// Checks which stored entries are taken as the shipped default and turned into a path below the
// data root, and which are left exactly as they were entered.
TEST_P(LaExportFolder, TheShippedOutboxEntryMeansTheDataTreesOutbox) {
    StartupTree tree;
    setFields(tree.data("Data/SET/SiteSettings.dbf"), {{"LA_EXP_DIR", text(GetParam().stored)}});
    Paths p(tree);
    core::ReadSettingsTables(core::settingsTableParts(p.ctx), p.ui);
    std::string expected = GetParam().expected;
    // The 6 is the length of "<root>". The real root is known only once the tree exists, so
    // "<root>/Outbox" is completed here.
    if (expected.starts_with("<root>")) expected = tree.root() + expected.substr(6);
    EXPECT_EQ(p.ctx.folders.LaExportFolder, expected);
}

// An empty entry and Outbox with or without its backslash mean the data tree's folder. The
// comparison minds upper and lower case: outbox with a small o is taken as the user's own entry
// and keeps even its backslash.
INSTANTIATE_TEST_SUITE_P(Cases, LaExportFolder,
                         testing::Values(FolderCase{"Outbox\\", "<root>/Outbox"}, FolderCase{"", "<root>/Outbox"},
                                         FolderCase{"Outbox", "<root>/Outbox"}, FolderCase{"outbox\\", "outbox\\"},
                                         FolderCase{"/srv/returns", "/srv/returns"}));

// Changes a few fields and checks what is derived from them, next to defaults that come from
// untouched fields.
TEST(StartupSettings, SchoolValuesDerivedSwitchesAndDefaults) {
    StartupTree tree;
    // The one school type "Virtual PRU" has to give two results below: the plain type "Pupil
    // referral unit" and the switch for a virtual school.
    setFields(tree.data("Data/SET/SiteSettings.dbf"),
              {{"SCHL_TYPE", text("Virtual PRU")}, {"TARGETS2", logical(false)}, {"BSQUARED", logical(true)}});
    setFields(tree.data("Data/SET/SystemSettings.dbf"), {{"S2S_DEST", text("")}});
    Paths p(tree);
    core::ReadSettingsTables(core::settingsTableParts(p.ctx), p.ui);
    const core::AppContext &ctx = p.ctx;
    EXPECT_TRUE(p.ui.messages().empty());
    EXPECT_EQ(ctx.installation.SchoolType, "Pupil referral unit");
    EXPECT_TRUE(ctx.settings.IsVirtualSchool);
    // The filter is built from the school's own number, with the quotes that a text field needs,
    // and leaves out just that school.
    EXPECT_EQ(ctx.settings.OtherSchoolsFilter, "SCHOOL_NUM <> \"9991234\"");
    EXPECT_EQ(ctx.installation.SchemeNumber, "1");
    EXPECT_EQ(ctx.years.SystemYear, 2011);
    EXPECT_FALSE(ctx.years.RunningAsEarlierYear);
    // The field was emptied above, so this is the default for a missing destination and not a
    // stored value.
    EXPECT_EQ(ctx.settings.TransferDestination, "999LLLL");
    EXPECT_EQ(ctx.settings.DefinitiveSourceName, "B Squared");
    // With TARGETS2 off, the targets for the current year stay on and those for the year ahead are
    // off.
    EXPECT_TRUE(ctx.targets.CurrentTargetsOn);
    EXPECT_FALSE(ctx.targets.YearAheadTargetsOn);
    EXPECT_TRUE(ctx.settings.MainInstallation);
    EXPECT_EQ(
        ctx.settings.SupportHelpLine,
        "For help with TARLO please contact Tarlo Support Services by e-mail at support@tarlo.example or by telephone "
        "on 01632 960 123.");
    EXPECT_EQ(ctx.targets.AutoTargets1Stamp, "2010-10-01T08:00:00");
}

// On a tree of the LA kind the number, name and type of a school must stay empty, and their
// absence must not be reported as an invalid school.
TEST(StartupSettings, AnLaModuleKeepsNoSchoolValues) {
    StartupTree tree(InstallType::La);
    Paths p(tree);
    core::ReadSettingsTables(core::settingsTableParts(p.ctx), p.ui);
    EXPECT_TRUE(p.ctx.installation.LaModule);
    EXPECT_TRUE(p.ctx.installation.SchoolNumber.empty());
    EXPECT_TRUE(p.ctx.installation.SchoolName.empty());
    EXPECT_TRUE(p.ctx.installation.SchoolType.empty());
    EXPECT_FALSE(p.ctx.settings.MisSims);
    EXPECT_TRUE(p.ui.messages().empty());
}

// A number that is not among the schools gives one message but no exception. The read returns and
// leaves the name empty, so code that runs later has to cope with that.
TEST(StartupSettings, AnUnknownSchoolIsReportedAndStartUpGoesOn) {
    StartupTree tree;
    setFields(tree.data("Data/SET/SiteSettings.dbf"), {{"SCHOOL_NUM", text("9990000")}});
    Paths p(tree);
    core::ReadSettingsTables(core::settingsTableParts(p.ctx), p.ui);
    ASSERT_EQ(p.ui.messages().size(), 1u);
    EXPECT_EQ(p.ui.lastMessage().text, "Invalid DfE Number");
    EXPECT_TRUE(p.ctx.installation.SchoolName.empty());
}

TEST(StartupSettings, RestorePointKindsOfTheInstallation) {
    StartupTree tree;
    // A guest-data kind never comes from the table.
    setFields(tree.data("Data/LKP/BackupTypes.dbf"), {{"BACKUPTYPE", text("BCK_GUEST_DATA")}}, 2);
    Paths p(tree);
    core::ReadSettingsTables(core::settingsTableParts(p.ctx), p.ui);
    // Must come after ReadSettingsTables: it is given ctx.installation, which that call fills, and
    // the choice of kinds depends on whether this is a school or an LA module.
    core::LoadBackupTypes(p.ctx.backupTypes, p.ctx.dmLookup, p.ctx.installation);
    const core::AppContext &ctx = p.ctx;
    // Stops the test here if the list is too short, since the lines below read the first three
    // entries.
    ASSERT_GE(ctx.backupTypes.BackupTypeTags.size(), 3u);
    EXPECT_EQ(ctx.backupTypes.BackupTypeTags.at(0), "BCK_MANUAL");
    // Tags and kinds are parallel lists, but a tag need not be named like its kind: BCK_MANUAL
    // stands for a full restore point.
    EXPECT_EQ(ctx.backupTypes.BackupTypeKinds.at(0), core::TTarloBackupType::BCK_FULL);
    EXPECT_EQ(ctx.backupTypes.BackupTypeKinds.at(1), core::TTarloBackupType::BCK_EVIDENCE);
    EXPECT_EQ(ctx.backupTypes.BackupTypeKinds.at(2), core::TTarloBackupType::BCK_PUPILDATA);
    EXPECT_EQ(
        std::count(ctx.backupTypes.BackupTypeTags.begin(), ctx.backupTypes.BackupTypeTags.end(), "BCK_SCHL_RETURN"), 0)
        << "a return import is no school's restore point";
    // Every kind kept for a school must be marked as a school's. The use of at() also makes a list
    // of flags shorter than the list of tags fail with an exception.
    for (std::size_t i = 0; i < ctx.backupTypes.BackupTypeTags.size(); ++i)
        EXPECT_TRUE(ctx.backupTypes.BackupTypeForSchool.at(i));
}

// The opposite of the school's list: the import of a school's return is offered, while the restore
// point for evidence is left out.
TEST(StartupSettings, AnLaModuleKeepsTheLaKinds) {
    StartupTree tree(InstallType::La);
    Paths p(tree);
    core::ReadSettingsTables(core::settingsTableParts(p.ctx), p.ui);
    core::LoadBackupTypes(p.ctx.backupTypes, p.ctx.dmLookup, p.ctx.installation);
    EXPECT_NE(
        std::count(p.ctx.backupTypes.BackupTypeTags.begin(), p.ctx.backupTypes.BackupTypeTags.end(), "BCK_SCHL_RETURN"),
        0);
    EXPECT_EQ(
        std::count(p.ctx.backupTypes.BackupTypeTags.begin(), p.ctx.backupTypes.BackupTypeTags.end(), "BCK_EVIDENCE"),
        0);
}

// ---- the update started in the previous run

struct UpdateCase {
    // Serves as the last part of the test's name, so letters and digits only.
    const char *name;
    const char *lastVersion;
    // Does two jobs: these answers are queued for the questions, and their number is also the
    // number of messages expected.
    std::vector<ui::Button> answers;  // none: no question
    bool recorded;                    // LASTUPDATE takes UPDSTARTED
};

class UpdateCompletion : public testing::TestWithParam<UpdateCase> {};

// Sets up a tree in which an update was under way when the program last ended, runs the check and
// looks at what it leaves in LocalSettings.dbf.
TEST_P(UpdateCompletion, RecordsTheOutcomeAndTheRunningVersion) {
    StartupTree tree;
    const std::string local = tree.data("Data/SET/LocalSettings.dbf");
    setFields(local, {{"UPDATING", logical(true)},
                      {"UPDSTARTED", dbf::Value::date(dbf::Date::fromYmd(2011, 3, 2))},
                      {"LAST_VER", text(GetParam().lastVersion)}});
    Paths p(tree);
    // The questions are to be answered from the case's own list and not by an automatic OK.
    p.ui.setAutoOk(false);
    for (ui::Button b : GetParam().answers) p.ui.answer(b);
    // The running version is passed in, so the cases can set LAST_VER equal to it or older without
    // depending on the real program version.
    CheckUpdateCompletion(p.ctx.dmSettings, p.ui, "2.6.0.0");
    EXPECT_EQ(p.ui.messages().size(), GetParam().answers.size());
    // The mark and the start date are cleared in all three cases, also when the answer is No, so
    // the next start does not ask again.
    EXPECT_EQ(column(local, "UPDATING").at(0), "F");
    EXPECT_EQ(column(local, "UPDSTARTED").at(0), "");
    // The column gives a date as year, month, day, so 2 March 2011 reads 20110302. When the update
    // is not confirmed, the field stays empty.
    EXPECT_EQ(column(local, "LASTUPDATE").at(0), GetParam().recorded ? "20110302" : "");
    EXPECT_EQ(column(local, "LAST_VER").at(0), "2.6.0.0");
}

// A stored version older than the running one proves that the update took place, so nothing is
// asked. With equal versions that is open, and the user's Yes or No decides whether the start date
// is kept as the date of the last update.
INSTANTIATE_TEST_SUITE_P(Cases, UpdateCompletion,
                         testing::Values(UpdateCase{"NewVersion", "2.5.0.0", {}, true},
                                         UpdateCase{"SameVersionConfirmed", "2.6.0.0", {ui::Button::Yes}, true},
                                         UpdateCase{"SameVersionCancelled", "2.6.0.0", {ui::Button::No}, false}),
                         [](const testing::TestParamInfo<UpdateCase> &i) { return i.param.name; });

}  // namespace
}  // namespace tarlo::shell::test
