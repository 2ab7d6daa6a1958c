/*
 * Exercises the data modules against real table files in a private sandbox: how components get
 * their folder, file name, password and index, what closing a table resets, and what the
 * calculated and lookup fields return. ModuleTest supplies a context already bound to a data tree,
 * and its opened() creates and opens one table at a time, so a test touches only the files it asks
 * for. The name and close rules run from case tables; the derived year fields are compared with
 * values worked out by hand. Paths must be bound, and a year set for per-year tables, before
 * anything can open.
 */
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/modules/PupilKey.h"
#include "core/DataPaths.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "tests/core/context/ContextTestSupport.h"

namespace tarlo::core::test {
namespace {

using dbf::Date;
using dbf::DbfError;
using dbf::ErrorCode;
using dbf::Value;

// A context whose data paths point at a fresh tree.
class ModuleTest : public ::testing::Test {
protected:
    // The tree has to exist before ReadDataDirectory, which follows the INI file to it and binds
    // the modules' paths. A fatal assertion in SetUp makes GoogleTest skip the test body, so no
    // test runs on an unbound context.
    void SetUp() override {
        makeTree(root);
        writeIni(box.app(), root);
        std::string message;
        ASSERT_TRUE(ReadDataDirectory(ctx, message)) << message;
    }

    // Makes the component's table in its folder (slots of the year 2011) and opens it.
    TableComponent &opened(TableComponent &t) {
        // A per-year table has no file name until its year is set, so this must come before
        // createTable(). Components outside the year slots report a negative slot and keep their
        // fixed name.
        if (t.slot() >= 0) t.setYear(2011);
        t.createTable();
        t.open();
        return t;
    }

    // Declaration order matters: root and ctx are initialised from box, and destruction runs
    // backwards, so the context is gone before the sandbox deletes its folder.
    Sandbox box;
    std::string root = box.at("data");
    AppContext ctx{box.app()};
};

// Runs f and returns the code of the DbfError it throws. Other exception types pass through and
// fail the test on their own.
ErrorCode codeOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const DbfError &e) {
        return e.code();
    }
    // The return value below is also a code some tests expect, so the recorded failure is what
    // keeps a call that throws nothing from passing as InvalidArgument.
    ADD_FAILURE() << "no DbfError";
    return ErrorCode::InvalidArgument;
}

// Uses its own context without reading any TARLO.INI, which is why it does not use ModuleTest:
// database paths must still be empty and each open must be refused with State.
TEST(DataModules, CreatedFromTheCatalogueWithNothingOpen) {
    Sandbox box;
    AppContext ctx(box.app());
    for (DataModule *m : ctx.dataModules()) {
        std::size_t declared = 0;
        // The comparison adds 1 or 0, so declared ends as the number of catalogue components that
        // belong to this module.
        for (const ComponentDecl &c : allComponents()) declared += c.table->module == m->id();
        EXPECT_EQ(m->tables().size(), declared) << m->className();
        EXPECT_EQ(m->databasePath(), "") << "paths come from TARLO.INI";
        for (const auto &t : m->tables()) {
            EXPECT_FALSE(t->isOpen()) << t->name();
            EXPECT_EQ(t->password(), kDefaultTablePassword) << t->name();
            EXPECT_TRUE(t->events().beforeClose) << t->name();
            EXPECT_EQ(t->indexName(), t->decl().activeTag) << t->name();
            EXPECT_EQ(t->exclusive(), t->table().flags.openedExclusively) << t->name();
            EXPECT_EQ(codeOf([&] { t->open(); }), ErrorCode::State) << t->name() << " has no folder yet";
        }
    }
}

TEST_F(ModuleTest, EveryTableIsBoundToItsModulesFolder) {
    // The temporary module has no folder in the data tree, so the test gives it one by hand before
    // the paths are compared.
    ctx.folders.TempFolder = box.at("work");
    ctx.dmTemporary.setDatabasePath(ctx.folders.TempFolder);
    for (DataModule *m : ctx.dataModules()) {
        const std::string folder = m->id() == DataModuleId::Temporary ? ctx.folders.TempFolder
                                                                      : root + "/" + std::string(*dataFolder(m->id()));
        for (const auto &t : m->tables()) {
            // The empty name is the expected state here: the data directory has been read but no
            // year has been set. YearSlotsAreBoundByYear covers the names that follow.
            if (t->table().perYear()) {
                EXPECT_EQ(t->fileName(), "") << t->name() << " waits for the effective year";
                continue;
            }
            EXPECT_EQ(t->filePath(), folder + "/" + std::string(t->table().fileName)) << t->name();
        }
    }
}

TEST_F(ModuleTest, YearSlotsAreBoundByYear) {
    TdmPupilData &pd = ctx.dmPupilData;
    // The folder is known by now, so the State error comes from the missing year alone.
    EXPECT_EQ(codeOf([&] { pd.taMinus(3).open(); }), ErrorCode::State);

    // The years follow the slots of an effective year 2011, for example 2011 - 3 = 2008, but each
    // slot is told its year explicitly. The file name pattern differs by component: 2008.dbf,
    // History_2009.dbf, NeedsHistory_2009.dbf.
    pd.taMinus(3).setYear(2008);
    ctx.dmAudit.taHistoryMinus(2).setYear(2009);
    ctx.dmAudit.taTarloNeedsHistoryMinus(2).setYear(2009);
    ctx.dmSchoolDataReturns.taMinus(1).setYear(2010);
    EXPECT_EQ(pd.taMinus(3).filePath(), root + "/Data/PPD/2008.dbf");
    EXPECT_EQ(ctx.dmAudit.taHistoryMinus(2).filePath(), root + "/Data/AUD/History_2009.dbf");
    EXPECT_EQ(ctx.dmAudit.taTarloNeedsHistoryMinus(2).filePath(), root + "/Data/AUD/NeedsHistory_2009.dbf");
    EXPECT_EQ(ctx.dmSchoolDataReturns.taMinus(1).filePath(), root + "/Data/SDR/2010.dbf");
    // Addresses are compared, since access by slot number, by member and by name must reach one
    // and the same component; a copy would have its own cursor. The returns module has a separate
    // taMinus0 of its own.
    EXPECT_EQ(&pd.taMinus(0), &pd.taMinus0);
    EXPECT_EQ(&pd.taMinus0, &pd.component("taMinus0"));
    EXPECT_NE(&ctx.dmSchoolDataReturns.taMinus(0), &pd.taMinus0);
    EXPECT_EQ(codeOf([&] { pd.component("taMinus17"); }), ErrorCode::InvalidArgument);

    // A second cursor on the current year sees the records of taMinus0.
    opened(pd.taMinus0).append();
    pd.taMinus0.setField("PUPIL_ID", Value::number(42));
    pd.taMinus0.post();
    // Both components now name Data/PPD/2011.dbf. The record was posted first, because an edit
    // still in the buffer belongs to the other cursor.
    pd.taMinus0Edit.setYear(2011);
    pd.taMinus0Edit.open();
    EXPECT_EQ(pd.taMinus0Edit.field("PUPIL_ID").asNumber(), 42);
}

TEST_F(ModuleTest, TablesOpenWithThePasswordAndRebuildAMissingIndex) {
    TableComponent &pupils = ctx.dmPupilData.taPupils;
    pupils.createTable();
    dbf::Cursor plain;
    // A bare cursor given no password is refused, which shows that createTable() protected the
    // file with the component's password.
    EXPECT_EQ(codeOf([&] { plain.open(pupils.filePath()); }), ErrorCode::WrongPassword);

    // The index is removed while the table is closed, so open() has to build it again before it
    // can select the PUPIL_ID order.
    std::filesystem::remove(root + "/Data/PPD/Pupils.nsx");
    pupils.open();
    EXPECT_EQ(pupils.order(), "PUPIL_ID");
    EXPECT_TRUE(std::filesystem::exists(root + "/Data/PPD/Pupils.nsx"));

    // The new password must reach the components of all modules, including pupils, which is still
    // open at this point.
    ctx.setTablePassword("other");
    for (DataModule *m : ctx.dataModules())
        for (const auto &t : m->tables()) ASSERT_EQ(t->password(), "other") << t->name();
}

// One module's closing rule: which table to use, the order it is closed in, and whether that order
// is gone after reopening.
struct CloseCase {
    const char *name;
    std::function<TableComponent &(AppContext &)> table;
    const char *order;  // set before closing
    // True expects an empty order, meaning record order, after reopening; false expects the order
    // set before closing to be kept.
    bool naturalOnReopen;
};

void PrintTo(const CloseCase &c, std::ostream *os) { *os << c.name; }

// The lambdas spell out the reference return type because deduction would drop the reference and
// yield a copy instead of the context's own component.
const CloseCase kCloseCases[] = {
    {"PupilData", [](AppContext &c) -> TableComponent & { return c.dmPupilData.taPupils; }, "PUPIL_ID", true},
    {"SchoolDataReturns", [](AppContext &c) -> TableComponent & { return c.dmSchoolDataReturns.taPupils; }, "PUPIL_ID",
     true},
    {"Import", [](AppContext &c) -> TableComponent & { return c.dmImport.taInterim; }, "PUPIL_ID", false},
    {"Settings", [](AppContext &c) -> TableComponent & { return c.dmSettings.taUsers; }, "NAME", false},
};

class CloseTest : public ModuleTest, public ::testing::WithParamInterface<CloseCase> {};

// Natural order Cole, Adams, Baker; in the index order Adams comes first.
TEST_P(CloseTest, ClosedWithAFilterReopensWithEveryRecord) {
    TableComponent &t = opened(GetParam().table(ctx));
    // Users are keyed by a text USER_ID, the other tables by a numeric PUPIL_ID, so the rows are
    // filled in differently.
    const bool users = t.name() == "taUsers";
    const std::pair<const char *, int> rows[] = {{"Cole", 3}, {"Adams", 1}, {"Baker", 2}};
    for (const auto &[surname, id] : rows) {
        t.append();
        t.setField("SURNAME", Value::text(surname));
        if (users)
            t.setField("USER_ID", Value::text(std::to_string(id)));
        else
            t.setField("PUPIL_ID", Value::number(id));
        t.post();
    }
    t.setOrder(GetParam().order);
    // Only Baker matches, so the count falls from 3 to 1. A count of 3 after reopening therefore
    // proves the filter was dropped.
    t.setFilter("SURNAME = \"Baker\"");
    ASSERT_EQ(t.count(), 1u);
    // Closing drops an edit under way rather than posting it.
    t.edit();
    t.setField("SURNAME", Value::text("Zed"));
    t.close();

    t.open();
    EXPECT_EQ(t.filter(), "");
    EXPECT_EQ(t.count(), 3u);
    EXPECT_EQ(t.locate("SURNAME", Value::text("Zed")), false) << "the edit was posted at close";
    t.first();
    // The first record tells the two rules apart: Cole was appended first, while Adams leads both
    // indexes, with the lowest PUPIL_ID (1) and the first surname. Only the leading letters are
    // compared, so trailing blanks in the field do not matter.
    if (GetParam().naturalOnReopen) {
        EXPECT_EQ(t.order(), "");
        EXPECT_EQ(t.field("SURNAME").asText().substr(0, 4), "Cole");
    } else {
        EXPECT_EQ(t.order(), GetParam().order) << "the order a table was closed in stays";
        EXPECT_EQ(t.field("SURNAME").asText().substr(0, 5), "Adams");
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, CloseTest, ::testing::ValuesIn(kCloseCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The declared order applies to the first open only. Closing clears it, so code that reopens the
// table and needs to seek by pupil must set the order again.
TEST_F(ModuleTest, PupilDataOpensInItsDeclaredOrderUntilClosed) {
    TableComponent &t = opened(ctx.dmPupilData.taMinus0);
    EXPECT_EQ(t.order(), "PUPIL_ID");
    t.close();
    t.open();
    EXPECT_EQ(t.order(), "");
}

// ---- calculated fields

struct NameCase {
    // One full-name case: the component, the VornModule setting, the names stored and the FULLNAME
    // expected.
    const char *name;
    DataModuleId module;
    const char *component;
    bool vorn;
    std::string surname, forename;
    std::string expected;
};

void PrintTo(const NameCase &c, std::ostream *os) { *os << c.name; }

// 35 bytes each, the width of the fields.
const std::string kLongSurname = "ŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁa";
// The two names end in different plain letters, so a result cut short at the end of either name
// cannot match.
const std::string kLongForename = "ŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁb";

// Pupil tables give "surname, forename", or the surname alone when VornModule is set. Users give
// "forename surname" whatever that setting is, and an empty forename leaves the leading space in "
// Smith".
const NameCase kNameCases[] = {
    {"Pupils", DataModuleId::PupilData, "taPupils", false, "Smith", "Anna", "Smith, Anna"},
    {"PupilsVorn", DataModuleId::PupilData, "taPupils", true, "Smith", "Anna", "Smith"},
    {"CurrentYear", DataModuleId::PupilData, "taMinus0", false, "Nguyễn", "Văn An", "Nguyễn, Văn An"},
    {"CurrentYearVorn", DataModuleId::PupilData, "taMinus0", true, "Nguyễn", "Văn An", "Nguyễn"},
    {"CurrentYearEdit", DataModuleId::PupilData, "taMinus0Edit", false, "Smith", "Anna", "Smith, Anna"},
    {"Leavers", DataModuleId::PupilData, "taMinus1Leavers", false, "Smith", "Anna", "Smith, Anna"},
    {"LeaversVorn", DataModuleId::PupilData, "taMinus1Leavers", true, "Smith", "Anna", "Smith"},
    {"Interim", DataModuleId::Import, "taInterim", false, "Smith", "Anna", "Smith, Anna"},
    {"InterimVorn", DataModuleId::Import, "taInterim", true, "Smith", "Anna", "Smith"},
    {"InterimCsvVorn", DataModuleId::Import, "taInterimCSV", true, "Smith", "Anna", "Smith"},
    {"InterimCsvLa", DataModuleId::Import, "taInterimCSVLaModule", false, "Smith", "Anna", "Smith, Anna"},
    {"InterimCsvLaVorn", DataModuleId::Import, "taInterimCSVLaModule", true, "Smith", "Anna", "Smith"},
    {"ReturnPupils", DataModuleId::SchoolDataReturns, "taPupils", false, "Smith", "Anna", "Smith, Anna"},
    {"ReturnYearVorn", DataModuleId::SchoolDataReturns, "taMinus0", true, "Smith", "Anna", "Smith"},
    {"User", DataModuleId::Settings, "taUsers", false, "Smith", "Anna", "Anna Smith"},
    {"UserWithoutForename", DataModuleId::Settings, "taUsers", false, "Smith", "", " Smith"},
    {"UserOnVornModule", DataModuleId::Settings, "taUsers", true, "Smith", "Anna", "Anna Smith"},
    // Both names at their fields' full width: 72 characters (142 bytes), kept whole.
    {"WholeAtTheFieldsFullWidth", DataModuleId::PupilData, "taPupils", false, kLongSurname, kLongForename,
     kLongSurname + ", " + kLongForename},
    {"WholeAtTheFieldsFullWidthInTheYear", DataModuleId::PupilData, "taMinus0", false, kLongSurname,
     kLongForename, kLongSurname + ", " + kLongForename},
};

class FullNameTest : public ModuleTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FullNameTest, FollowsTheModulesRule) {
    const NameCase &c = GetParam();
    ctx.installation.VornModule = c.vorn;
    // The enum value serves as an index, which relies on dataModules() listing the modules in
    // DataModuleId order.
    DataModule *module = ctx.dataModules()[static_cast<std::size_t>(c.module)];
    TableComponent &t = opened(module->component(c.component));
    t.append();
    t.setField("SURNAME", Value::text(c.surname));
    t.setField("FORENAME", Value::text(c.forename));
    t.post();
    t.first();
    // The component and its module must give the same text, since callers can ask either one.
    EXPECT_EQ(t.calcField("FULLNAME"), c.expected);
    EXPECT_EQ(module->calcField(t, "FULLNAME"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Components, FullNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The parts are joined by carriage returns, and a blank UPDATED leaves its part out altogether.
// The first check runs before post(), the second after it.
TEST_F(ModuleTest, NoteDatesShowCreatedAndUpdated) {
    TableComponent &notes = opened(ctx.dmPupilData.taNotes);
    notes.append();
    notes.setField("CREATED", Value::date(Date::fromYmd(2011, 3, 5)));
    EXPECT_EQ(notes.calcField("DATES"), "Created:\r05 Mar 2011") << "read from the edit buffer";
    notes.setField("UPDATED", Value::date(Date::fromYmd(2012, 12, 1)));
    notes.post();
    EXPECT_EQ(notes.calcField("DATES"), "Created:\r05 Mar 2011\rUpdated:\r01 Dec 2012");
}

// The pupils of a 2010/11 year (effective year 2011) with their year and register rows, and
// what the current-year table shows for each, worked out by hand: CHRON_YEAR is the NC year
// the date of birth gives (September birthdays start a year later), NC_YEAR and KEY_STAGE come
// from the year group, the rest from the register row of the same PUPIL_ID.
struct PupilCase {
    // One pupil: the year row and register row to store, then the texts expected back.
    const char *name;
    double pupilId;
    std::optional<int> yearGroup;  // none: a blank YEAR_GRP
    // When false only the year row is written, so the fields looked up in the register must come
    // back blank.
    bool inRegister;
    Date dob;
    const char *sex, *upn, *adno;
    const char *chronYear, *ncYear, *keyStage;
};

// Each chronYear with a date matches the age on 31 August 2010 less 4. Born 1 September 2000 is 9,
// giving 5 (Y05); born a day earlier is 10, giving Y06. Born 31 August 2006 is 4, giving 0 (R),
// and 1 January 2009 gives -3, below the lowest group, hence N/A.
const PupilCase kPupilCases[] = {
    {"SeptemberBirthdayIsAYearBehind", 1, 5, true, Date::fromYmd(2000, 9, 1), "F", "A123456789012", "1001", "Y05",
     "Y05", "KS2"},
    {"AugustBirthdayIsTheOldestInTheYear", 2, 6, true, Date::fromYmd(2000, 8, 31), "M", "B123456789012", "1002", "Y06",
     "Y06", "KS2"},
    {"ReceptionOnTheLastDay", 3, 0, true, Date::fromYmd(2006, 8, 31), "F", "C123456789012", "", "R", "R", "KS0"},
    {"NurseryTwoFromTheFirstDay", 4, -1, true, Date::fromYmd(2006, 9, 1), "M", "D123456789012", "", "N2", "N2", "KS0"},
    {"NurseryOne", 5, -2, true, Date::fromYmd(2008, 3, 1), "F", "E123456789012", "", "N1", "N1", "KS0"},
    {"TooYoungForAnyYear", 6, -2, true, Date::fromYmd(2009, 1, 1), "M", "F123456789012", "", "N/A", "N1", "KS0"},
    {"YearThirteen", 7, 13, true, Date::fromYmd(1993, 5, 5), "F", "G123456789012", "1007", "Y13", "Y13", "KS5"},
    {"TaughtOutOfYear", 8, 7, true, Date::fromYmd(2000, 1, 10), "M", "H123456789012", "1008", "Y06", "Y07", "KS3"},
    {"NoDateOfBirth", 9, 10, true, Date{}, "F", "J123456789012", "", "N/A", "Y10", "KS4"},
    {"NoYearGroup", 10, std::nullopt, true, Date::fromYmd(2001, 2, 2), "M", "K123456789012", "", "Y05", "", ""},
    {"YearGroupOutsideTheTable", 11, 20, true, Date::fromYmd(2001, 2, 2), "M", "L123456789012", "", "Y05", "", ""},
    {"NotInTheRegister", 12, 3, false, Date{}, "", "", "", "N/A", "Y03", "KS2"},
};

// Fills the year group list, the pupil register and the 2011 year table from kPupilCases, leaving
// the year table open and the register closed.
class DerivedFieldTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        ctx.years.EffectiveYear = 2011;
        const std::pair<const char *, const char *> stages[] = {{"N1", "KS0"}, {"N2", "KS0"}, {"R", "KS0"}};
        int group = -2;
        // Numbers the three stages -2, -1 and 0 and leaves group at 1, where the next loop carries
        // on to 14. Year group 20 thus has no entry, which its case relies on.
        for (const auto &[nc, ks] : stages) ctx.lookups.NcYears.push_back({nc, group++, ks});
        for (; group <= 14; ++group) {
            const char *ks = group <= 2 ? "KS1" : group <= 6 ? "KS2" : group <= 9 ? "KS3" : group <= 11 ? "KS4" : "KS5";
            // Pads to two digits, so 5 becomes Y05 and 13 becomes Y13.
            ctx.lookups.NcYears.push_back({(group < 10 ? "Y0" : "Y") + std::to_string(group), group, ks});
        }

        TdmPupilData &pd = ctx.dmPupilData;
        TableComponent &pupils = opened(pd.taPupils);
        TableComponent &year = opened(pd.taMinus0);
        for (const PupilCase &c : kPupilCases) {
            if (c.inRegister) {
                pupils.append();
                pupils.setField("PUPIL_ID", Value::number(c.pupilId));
                pupils.setField("DOB", Value::date(c.dob));
                pupils.setField("SEX", Value::text(c.sex));
                pupils.setField("UPN", Value::text(c.upn));
                pupils.setField("ADNO", Value::text(c.adno));
                pupils.setField("ETHNICITY", Value::text("WBRI"));
                pupils.setField("FIRST_LANG", Value::text("ENG"));
                pupils.setField("DOA", Value::date(Date::fromYmd(2009, 9, 3)));
                pupils.post();
            }
            year.append();
            year.setField("PUPIL_ID", Value::number(c.pupilId));
            // Left unset for a missing group, because 0 is a real value here: reception.
            if (c.yearGroup) year.setField("YEAR_GRP", Value::number(*c.yearGroup));
            year.post();
        }
        // Closed so that the tests can show lookups working without this component, and so that
        // any later use of the file comes from the lookup itself.
        pupils.close();
    }
};

TEST_F(DerivedFieldTest, CurrentYearShowsTheHandCheckedValues) {
    TdmPupilData &pd = ctx.dmPupilData;
    // The seeks below pass a pupil key, so both cursors need the PUPIL_ID order.
    pd.taMinus0.setOrder("PUPIL_ID");
    pd.taMinus0Edit.setYear(2011);
    pd.taMinus0Edit.open();
    pd.taMinus0Edit.setOrder("PUPIL_ID");
    auto text = [](const Value &v) {
        std::string s = v.asText();
        // Strips trailing blanks. For an empty or all-blank text find_last_not_of returns npos,
        // and npos + 1 wraps to 0, so everything is erased.
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    };
    for (const PupilCase &c : kPupilCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pd.taMinus0.seek(core::pupilKey(c.pupilId)));
        TableComponent &t = pd.taMinus0;
        EXPECT_EQ(t.calcField("CHRON_YEAR"), c.chronYear);
        EXPECT_EQ(text(t.lookupField("NC_YEAR")), c.ncYear);
        EXPECT_EQ(text(t.lookupField("KEY_STAGE")), c.keyStage);
        EXPECT_EQ(text(t.lookupField("SEX")), c.sex);
        EXPECT_EQ(text(t.lookupField("UPN")), c.upn);
        EXPECT_EQ(text(t.lookupField("ADNO")), c.adno);
        EXPECT_EQ(t.lookupField("DOB").asDate(), c.dob);
        EXPECT_EQ(text(t.lookupField("ETHNICITY")), c.inRegister ? "WBRI" : "");
        EXPECT_EQ(text(t.lookupField("FIRST_LANG")), c.inRegister ? "ENG" : "");
        EXPECT_EQ(t.lookupField("DOA").asDate(), c.inRegister ? Date::fromYmd(2009, 9, 3) : Date{});
        // No case stores DOL or FORMER_UPN, so both must read as blank even for pupils in the
        // register.
        EXPECT_TRUE(t.lookupField("DOL").asDate().isBlank());
        EXPECT_EQ(text(t.lookupField("FORMER_UPN")), "");

        ASSERT_TRUE(pd.taMinus0Edit.seek(core::pupilKey(c.pupilId)));
        // NC_YEAR is a lookup field on taMinus0 but a calculated one on taMinus0Edit, hence the
        // different call for the same expected text.
        EXPECT_EQ(pd.taMinus0Edit.calcField("NC_YEAR"), c.ncYear) << "the basic-data cursor's calculated NC year";
    }
    EXPECT_FALSE(pd.taPupils.isOpen()) << "looking up never opens the register component";
}

TEST_F(DerivedFieldTest, TheRegisterIsFreeOnceTheYearTableCloses) {
    TdmPupilData &pd = ctx.dmPupilData;
    pd.taMinus0.first();
    // The first record is pupil 1, born 1 September 2000. Working out the year needs the date of
    // birth, which makes the year table read the register file.
    EXPECT_EQ(pd.taMinus0.calcField("CHRON_YEAR"), "Y05");
    const std::string pupils = pd.taPupils.filePath();
    EXPECT_TRUE(dbf::Cursor::isInUse(pupils)) << "the lookup reads the register";
    // Closing the year table must also release the register it was reading; otherwise the file
    // would stay in use with taPupils itself closed.
    pd.taMinus0.close();
    EXPECT_FALSE(dbf::Cursor::isInUse(pupils)) << "an exclusive-use test of Pupils.dbf may pass";

    // A new record looks up nothing until it has a pupil.
    pd.taMinus0.open();
    pd.taMinus0.append();
    EXPECT_EQ(pd.taMinus0.calcField("CHRON_YEAR"), "N/A");
    EXPECT_EQ(pd.taMinus0.lookupField("SEX").asText(), "");
    // Pupil 2 is stored with sex M, so the lookup has to follow the new key before the record is
    // posted.
    pd.taMinus0.setField("PUPIL_ID", Value::number(2));
    EXPECT_EQ(pd.taMinus0.lookupField("SEX").asText(), "M") << "read from the edit buffer";
    pd.taMinus0.cancel();
}

TEST_F(ModuleTest, DerivedFieldsOfOtherKindsAreRefused) {
    TableComponent &year = opened(ctx.dmPupilData.taMinus0);
    // A current record exists, so the refusals below are about the kind of field and not about an
    // empty table.
    year.append();
    EXPECT_EQ(codeOf([&] { year.calcField("SURNAME"); }), ErrorCode::InvalidArgument) << "stored, not calculated";
    EXPECT_EQ(codeOf([&] { year.calcField("SEX"); }), ErrorCode::InvalidArgument) << "a lookup field";
    EXPECT_EQ(codeOf([&] { year.lookupField("CHRON_YEAR"); }), ErrorCode::InvalidArgument) << "a calculated field";
    EXPECT_EQ(codeOf([&] { opened(ctx.dmSchoolDataReturns.taNotes).calcField("DATES"); }), ErrorCode::InvalidArgument)
        << "the returns' notes declare no DATES";
}

// The pupil data register is never created in this test, so the date of birth can only come from
// the returns module's own taPupils. Born 31 August 2000, the pupil is 10 at the start of the
// 2010/11 year, which gives Y06.
TEST_F(ModuleTest, AReturnsYearShowsTheChronologicalYearOfItsOwnRegister) {
    ctx.years.EffectiveYear = 2011;
    TdmSchoolDataReturns &r = ctx.dmSchoolDataReturns;
    TableComponent &pupils = opened(r.taPupils);
    pupils.append();
    pupils.setField("PUPIL_ID", Value::number(5));
    pupils.setField("DOB", Value::date(Date::fromYmd(2000, 8, 31)));
    pupils.post();
    TableComponent &year = opened(r.taMinus0);
    year.append();
    year.setField("PUPIL_ID", Value::number(5));
    year.post();
    EXPECT_EQ(year.calcField("CHRON_YEAR"), "Y06");
}

}  // namespace
}  // namespace tarlo::core::test
