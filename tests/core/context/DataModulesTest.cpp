#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/DataPaths.h"
#include "core/dbf/DbfError.h"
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
    void SetUp() override
    {
        makeTree(root);
        writeIni(box.app(), root);
        std::string message;
        ASSERT_TRUE(ReadDataDirectory(ctx, message)) << message;
    }

    // Makes the component's table in its folder (slots of the year 2011) and opens it.
    TableComponent &opened(TableComponent &t)
    {
        if (t.slot() >= 0)
            t.setYear(2011);
        t.createTable();
        t.open();
        return t;
    }

    Sandbox box;
    std::string root = box.at("data");
    AppContext ctx{box.app()};
};

ErrorCode codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DbfError &e) {
        return e.code();
    }
    ADD_FAILURE() << "no DbfError";
    return ErrorCode::InvalidArgument;
}

TEST(DataModules, CreatedFromTheCatalogueWithNothingOpen)
{
    Sandbox box;
    AppContext ctx(box.app());
    for (DataModule *m : ctx.dataModules()) {
        std::size_t declared = 0;
        for (const ComponentDecl &c : allComponents())
            declared += c.table->module == m->id();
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

TEST_F(ModuleTest, EveryTableIsBoundToItsModulesFolder)
{
    ctx.folders.TempFolder = box.at("work");
    ctx.dmTemporary.setDatabasePath(ctx.folders.TempFolder);
    for (DataModule *m : ctx.dataModules()) {
        const std::string folder = m->id() == DataModuleId::Temporary ? ctx.folders.TempFolder
                                                                      : root + "/" + std::string(*dataFolder(m->id()));
        for (const auto &t : m->tables()) {
            if (t->table().perYear()) {
                EXPECT_EQ(t->fileName(), "") << t->name() << " waits for the effective year";
                continue;
            }
            EXPECT_EQ(t->filePath(), folder + "/" + std::string(t->table().fileName)) << t->name();
        }
    }
}

TEST_F(ModuleTest, YearSlotsAreBoundByYear)
{
    TdmPupilData &pd = ctx.dmPupilData;
    EXPECT_EQ(codeOf([&] { pd.taMinus(3).open(); }), ErrorCode::State);

    pd.taMinus(3).setYear(2008);
    ctx.dmAudit.taHistoryMinus(2).setYear(2009);
    ctx.dmAudit.taTarloNeedsHistoryMinus(2).setYear(2009);
    ctx.dmSchoolDataReturns.taMinus(1).setYear(2010);
    EXPECT_EQ(pd.taMinus(3).filePath(), root + "/Data/PPD/2008.dbf");
    EXPECT_EQ(ctx.dmAudit.taHistoryMinus(2).filePath(), root + "/Data/AUD/History_2009.dbf");
    EXPECT_EQ(ctx.dmAudit.taTarloNeedsHistoryMinus(2).filePath(), root + "/Data/AUD/NeedsHistory_2009.dbf");
    EXPECT_EQ(ctx.dmSchoolDataReturns.taMinus(1).filePath(), root + "/Data/SDR/2010.dbf");
    EXPECT_EQ(&pd.taMinus(0), &pd.taMinus0);
    EXPECT_EQ(&pd.taMinus0, &pd.component("taMinus0"));
    EXPECT_NE(&ctx.dmSchoolDataReturns.taMinus(0), &pd.taMinus0);
    EXPECT_EQ(codeOf([&] { pd.component("taMinus17"); }), ErrorCode::InvalidArgument);

    // A second cursor on the current year sees the records of taMinus0.
    opened(pd.taMinus0).append();
    pd.taMinus0.setField("PUPIL_ID", Value::number(42));
    pd.taMinus0.post();
    pd.taMinus0Edit.setYear(2011);
    pd.taMinus0Edit.open();
    EXPECT_EQ(pd.taMinus0Edit.field("PUPIL_ID").asNumber(), 42);
}

TEST_F(ModuleTest, TablesOpenWithThePasswordAndRebuildAMissingIndex)
{
    TableComponent &pupils = ctx.dmPupilData.taPupils;
    pupils.createTable();
    dbf::Cursor plain;
    EXPECT_EQ(codeOf([&] { plain.open(pupils.filePath()); }), ErrorCode::WrongPassword);

    std::filesystem::remove(root + "/Data/PPD/Pupils.nsx");
    pupils.open();
    EXPECT_EQ(pupils.order(), "PUPIL_ID");
    EXPECT_TRUE(std::filesystem::exists(root + "/Data/PPD/Pupils.nsx"));

    ctx.setTablePassword("other");
    for (DataModule *m : ctx.dataModules())
        for (const auto &t : m->tables())
            ASSERT_EQ(t->password(), "other") << t->name();
}

struct CloseCase {
    const char *name;
    std::function<TableComponent &(AppContext &)> table;
    const char *order;  // set before closing
    bool naturalOnReopen;
};

void PrintTo(const CloseCase &c, std::ostream *os) { *os << c.name; }

const CloseCase kCloseCases[] = {
    {"PupilData", [](AppContext &c) -> TableComponent & { return c.dmPupilData.taPupils; }, "PUPIL_ID", true},
    {"SchoolDataReturns", [](AppContext &c) -> TableComponent & { return c.dmSchoolDataReturns.taPupils; },
     "PUPIL_ID", true},
    {"Import", [](AppContext &c) -> TableComponent & { return c.dmImport.taInterim; }, "PUPIL_ID", false},
    {"Settings", [](AppContext &c) -> TableComponent & { return c.dmSettings.taUsers; }, "NAME", false},
};

class CloseTest : public ModuleTest, public ::testing::WithParamInterface<CloseCase> {};

// Natural order Cole, Adams, Baker; in the index order Adams comes first.
TEST_P(CloseTest, ClosedWithAFilterReopensWithEveryRecord)
{
    TableComponent &t = opened(GetParam().table(ctx));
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

TEST_F(ModuleTest, PupilDataOpensInItsDeclaredOrderUntilClosed)
{
    TableComponent &t = opened(ctx.dmPupilData.taMinus0);
    EXPECT_EQ(t.order(), "PUPIL_ID");
    t.close();
    t.open();
    EXPECT_EQ(t.order(), "");
}

// ---- calculated fields

struct NameCase {
    const char *name;
    DataModuleId module;
    const char *component;
    bool vorn;
    std::string surname, forename;
    std::string expected;
};

void PrintTo(const NameCase &c, std::ostream *os) { *os << c.name; }

// 35 bytes each, the width of the fields.
const std::string kLongSurname = "ŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁa";
const std::string kLongForename = "ŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁb";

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
    // 72 bytes cut to the declared 50 between characters, not inside the 25th "Ł".
    {"CutBetweenCharacters", DataModuleId::PupilData, "taPupils", false, kLongSurname, kLongForename,
     kLongSurname + ", ŁŁŁŁŁŁ"},
};

class FullNameTest : public ModuleTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FullNameTest, FollowsTheModulesRule)
{
    const NameCase &c = GetParam();
    ctx.installation.VornModule = c.vorn;
    DataModule *module = ctx.dataModules()[static_cast<std::size_t>(c.module)];
    TableComponent &t = opened(module->component(c.component));
    t.append();
    t.setField("SURNAME", Value::text(c.surname));
    t.setField("FORENAME", Value::text(c.forename));
    t.post();
    t.first();
    EXPECT_EQ(t.calcField("FULLNAME"), c.expected);
    EXPECT_EQ(module->calcField(t, "FULLNAME"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Components, FullNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ModuleTest, NoteDatesShowCreatedAndUpdated)
{
    TableComponent &notes = opened(ctx.dmPupilData.taNotes);
    notes.append();
    notes.setField("CREATED", Value::date(Date::fromYmd(2011, 3, 5)));
    EXPECT_EQ(notes.calcField("DATES"), "Created:\r05 Mar 2011") << "read from the edit buffer";
    notes.setField("UPDATED", Value::date(Date::fromYmd(2012, 12, 1)));
    notes.post();
    EXPECT_EQ(notes.calcField("DATES"), "Created:\r05 Mar 2011\rUpdated:\r01 Dec 2012");
}

TEST_F(ModuleTest, YearConversionsAreEmptyAndUnknownFieldsRefused)
{
    TableComponent &year = opened(ctx.dmPupilData.taMinus0);
    year.append();
    EXPECT_EQ(year.calcField("CHRON_YEAR"), "");
    EXPECT_EQ(codeOf([&] { year.calcField("SURNAME"); }), ErrorCode::InvalidArgument) << "stored, not calculated";
    EXPECT_EQ(codeOf([&] { year.calcField("SEX"); }), ErrorCode::InvalidArgument) << "a lookup field";
    EXPECT_EQ(codeOf([&] { opened(ctx.dmSchoolDataReturns.taNotes).calcField("DATES"); }),
              ErrorCode::InvalidArgument)
        << "the returns' notes declare no DATES";
}

}  // namespace
}  // namespace tarlo::core::test
