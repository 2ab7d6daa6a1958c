// NC years, key stages, dates of birth, subject names, backup types and display dates, on the
// shipped NC_YEARS, PAspects and PSubjects tables.

#include <string>

#include <gtest/gtest.h>

#include "core/conversions/Conversion.h"
#include "core/conversions/LookupLoad.h"
#include "core/dbf/cursor/Cursor.h"
#include "tests/core/conversions/ReferenceData.h"
#include "tests/core/dbf/support/TempDir.h"

namespace tarlo::core {
namespace {

// Rows come straight from the CSV, with no table on disk and no loadNcYears, so
// NcYearsLoadThroughTheEngine has an independent list to compare the engine's result with. The
// order of the CSV is kept, because that test compares row by row.
NcYearTable ncYears() {
    NcYearTable rows;
    // std::stoi throws when YEAR does not start with a number, so a bad row fails the test that
    // asked for the table instead of giving it a wrong year group.
    for (auto &r : test::readReferenceCsv("NC_YEARS.csv"))
        rows.push_back({r["NC_YEAR"], std::stoi(r["YEAR"]), r["KEY_STAGE"]});
    return rows;
}

// The expected names fit n = 2011 - birth year - 1, less one more from September on: n of 2 and 3
// are N1 and N2, 4 is R, and from 5 the year is n - 4. Born 31 August 2004, n is 6 and the year
// Y02; born a day later, n is 5 and the year Y01.
TEST(DobToNcYear, EffectiveYear2011) {
    const struct {
        int y, m, d;
        const char *ncYear;
    } cases[] = {
        {2004, 8, 31, "Y02"},  // n = 6
        {2004, 9, 1, "Y01"},   // born from September on: one year less
        {2006, 8, 31, "R"},   {2007, 8, 31, "N2"},  {2008, 8, 31, "N1"}, {2009, 8, 31, "N/A"},  // n = 1
        {2012, 1, 1, "N/A"},                                                                    // born after the year
        {1998, 8, 31, "Y08"}, {1996, 8, 31, "Y10"},                                             // n = 14
        {1995, 9, 1, "Y10"},  {1994, 8, 31, "Y12"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
        EXPECT_EQ(DobToNcYear(dbf::Date::fromYmd(c.y, c.m, c.d), 2011), c.ncYear);
    }
    // A default-made date gives the same "N/A" as an age outside the table.
    EXPECT_EQ(DobToNcYear(dbf::Date{}, 2011), "N/A");
}

// The two directions use different text: year groups go in unpadded and come out right-aligned in
// three characters.
TEST(NcYears, YearGroupsNcYearsAndKeyStages) {
    const NcYearTable years = ncYears();
    // "7" comes back as "  7", so a result cannot be fed in again as it stands; the " 7" case
    // below finds nothing.
    EXPECT_EQ(NcYearToYearGroup(years, YearGroupToNcYear(years, "7")), "  7");
    const struct {
        const char *yearGroup, *ncYear, *keyStage;
    } groups[] = {{"-2", "N1", "KS0"}, {"0", "R", "KS0"}, {"1", "Y01", "KS1"}, {"14", "Y14", "KS5"},
                  {"15", "", ""},      {"", "", ""},      {" 7", "", ""}};
    // An unknown year group gives empty strings from both lookups, while an unknown NC year
    // further down gives three spaces.
    for (const auto &g : groups) {
        SCOPED_TRACE(std::string("'") + g.yearGroup + "'");
        EXPECT_EQ(YearGroupToNcYear(years, g.yearGroup), g.ncYear);
        EXPECT_EQ(YearGroupToKeyStage(years, g.yearGroup), g.keyStage);
    }
    EXPECT_EQ(NcYearToYearGroup(years, "N1"), " -2");
    EXPECT_EQ(NcYearToYearGroup(years, "y14"), " 14");  // ignores case
    EXPECT_EQ(NcYearToYearGroup(years, "Y15"), "   ");
    EXPECT_EQ(NcYearToYearGroup(years, ""), "   ");

    // The first year group of a key stage is unpadded ("3"), but the last is padded to three
    // characters ("  6"). Callers that compare the two as text must allow for it.
    EXPECT_EQ(KeyStageFirstYearGroup(years, "KS2"), "3");
    EXPECT_EQ(KeyStageFirstYearGroup(years, "ks0"), "-2");
    EXPECT_EQ(KeyStageLastYearGroup(years, "KS2"), "  6");
    EXPECT_EQ(KeyStageLastYearGroup(years, "KS5"), " 14");
    EXPECT_EQ(KeyStageLastYearGroup(years, "ks2"), "");  // the one exact search
    EXPECT_EQ(KeyStageFirstYearGroup(years, "KS9"), "");
}

class ShippedSubjects : public testing::Test {
protected:
    // Runs once, before the first test of the suite. The tests share the result, so they must only
    // read it.
    static void SetUpTestSuite() {
        dir_ = new dbf::test::TempDir;
        test::writeTable(dir_->file("PAspects.dbf"), "PAspects.dbf", test::readReferenceCsv("PAspects.csv"));
        test::writeTable(dir_->file("PSubjects.dbf"), "PSubjects.dbf", test::readReferenceCsv("PSubjects.csv"));
        test::writeTable(dir_->file("NC_YEARS.dbf"), "NC_YEARS.dbf", test::readReferenceCsv("NC_YEARS.csv"));
        // These cursors end with this function, while the subject table lives on until the suite
        // is torn down.
        dbf::Cursor aspects, subjects;
        aspects.open(dir_->file("PAspects.dbf"));
        subjects.open(dir_->file("PSubjects.dbf"));
        subjects_ = new SubjectTable(loadSubjects(aspects, subjects));
    }
    static void TearDownTestSuite() {
        delete subjects_;
        delete dir_;
    }
    // Valid only between the suite's set-up and tear-down, as it follows a pointer that is null
    // before then.
    static const SubjectTable &subjects() { return *subjects_; }
    static inline dbf::test::TempDir *dir_ = nullptr;
    static inline SubjectTable *subjects_ = nullptr;
};

TEST_F(ShippedSubjects, LoadsAspectsAndGroupsInTableOrder) {
    // Fatal on a mismatch, because the lines below index up to 25, the last of 26 aspects.
    ASSERT_EQ(subjects().aspects.size(), 26u);
    EXPECT_EQ(subjects().aspects[0].resultField, "READING");
    EXPECT_EQ(subjects().aspects[6].name, "Shape, space and measure");
    EXPECT_EQ(subjects().aspects[7].type, LevelType::NcOnly);
    EXPECT_EQ(subjects().aspects[25].type, LevelType::Psd);
    EXPECT_EQ(subjects().aspects[10].targetPrefix, "MATLS");
    // Only the rows marked as subject groups: the 9 single foundation aspects, PSHE and RE are not.
    ASSERT_EQ(subjects().groups.size(), 10u);
    EXPECT_EQ(subjects().groups[0].code, "LL");
    EXPECT_EQ(subjects().groupByCode("PS")->type, LevelType::Psd);
    EXPECT_EQ(subjects().groupByCode("ALL")->highIndex, 25);
    // ART is the code of an aspect, as the name test shows, but not of a group, so the group
    // search gives null.
    EXPECT_EQ(subjects().groupByCode("ART"), nullptr);
}

// Names are looked up in more than one place, and the code and the abbreviation need not both be
// found: "All subjects and overall" gives ALL but no abbreviation. A miss is the word "Unknown",
// not an empty string.
TEST_F(ShippedSubjects, NamesCodesAndAbbreviations) {
    const struct {
        const char *name, *code, *abbreviation;
    } cases[] = {
        {"Reading", "READING", "Reading"},
        {"reading", "READING", "Reading"},  // the searches ignore case
        {"Shape, space and measure", "SHAPE", "Shape & space"},
        {"Language and Literacy", "LL", "Lang & Lit"},
        {"Overall average", "ALL", "Overall"},
        {"All subjects and overall", "ALL", "Unknown"},
        {"Art and design", "ART", "Art & design"},  // the aspect, found before any subject row
        {"Astronomy", "Unknown", "Unknown"},
        {"", "Unknown", "Unknown"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SubjectNameToCode(subjects(), c.name), c.code);
        EXPECT_EQ(SubjectNameToAbbreviation(subjects(), c.name), c.abbreviation);
    }
    EXPECT_EQ(SubjectCodeToName(subjects(), "MATERIALS"), "Materials and their properties");
    EXPECT_EQ(SubjectCodeToName(subjects(), "ma"), "Mathematics");
    // Two names lead to ALL but the code leads back to only one of them, so name to code to name
    // is not always a round trip.
    EXPECT_EQ(SubjectCodeToName(subjects(), "ALL"), "Overall average");
    EXPECT_EQ(SubjectCodeToName(subjects(), "FOUND1"), "Art, Citizen, Design, Geog and Hist");
    EXPECT_EQ(SubjectCodeToName(subjects(), "XYZ"), "Unknown");
}

TEST_F(ShippedSubjects, NcYearsLoadThroughTheEngine) {
    dbf::Cursor table;
    table.open(dir_->file("NC_YEARS.dbf"));
    const NcYearTable loaded = loadNcYears(table);
    const NcYearTable expected = ncYears();
    // Must hold before the loop, which uses the loaded table's size to index both lists.
    ASSERT_EQ(loaded.size(), expected.size());
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(loaded[i].ncYear, expected[i].ncYear);
        EXPECT_EQ(loaded[i].yearGroup, expected[i].yearGroup);
        EXPECT_EQ(loaded[i].keyStage, expected[i].keyStage);
    }
}

// Positions count from 0 and the search ignores case. A missing tag is nullopt, which keeps it
// apart from position 0.
TEST(BackupTypeIndex, PositionInTheKeptList) {
    const std::vector<std::string> tags = {"BCK_MANUAL", "BCK_EVIDENCE", "BCK_PUPDEL"};
    EXPECT_EQ(BackupTypeIndex(tags, "BCK_MANUAL"), 0);
    EXPECT_EQ(BackupTypeIndex(tags, "bck_pupdel"), 2);
    EXPECT_EQ(BackupTypeIndex(tags, "BCK_LA_RETURN"), std::nullopt);
    EXPECT_EQ(InvalidBackupTypeMessage("BCK_LA_RETURN"),
              "Invalid backup type 'BCK_LA_RETURN' - please make a note of this message and contact your technical "
              "support provider for TARLO");
}

TEST(IsoToDisplayDate, DayMonthYear) {
    EXPECT_EQ(IsoToDisplayDate("2011-03-09"), "09/03/2011");
    EXPECT_EQ(IsoToDisplayDate("1999-12-31"), "31/12/1999");
    // An empty date stays empty, with no stray slashes.
    EXPECT_EQ(IsoToDisplayDate(""), "");
}

}  // namespace
}  // namespace tarlo::core
