// The school CSV pupil file: its header, every row check with its message, and the load step's
// filters, over a started school tree (2010/2011) and files written from the file's column list.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "core/dbf/Text.h"
#include "import/common/ImportRunner.h"
#include "import/pupils/CsvPupilColumns.h"
#include "import/pupils/CsvPupilFile.h"
#include "import/pupils/PupilImport.h"
#include "tests/import/pupils/PupilImportFixture.h"

namespace tarlo::imports::pupils::test {
namespace {

const dbf::Date kToday = dbf::Date::fromYmd(2011, 3, 1);

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST(CsvPupilHeader, NamesTheFirstFaultOrPasses) {
    const std::vector<std::string> mainstream = csvPupilColumns(false);
    ASSERT_EQ(mainstream.size(), 19u);
    const auto line = [](std::vector<std::string> names) {
        std::string s;
        for (const auto &n : names) s += (s.empty() ? "" : ",") + n;
        return s;
    };
    std::vector<std::string> lower;
    for (const auto &n : mainstream) lower.push_back(dbf::lowerAscii(n));
    std::vector<std::string> twenty = mainstream;
    twenty.push_back("EXTRA");
    std::vector<std::string> swapped = mainstream;
    std::swap(swapped[2], swapped[3]);
    struct Case {
        std::string header;
        bool virtualSchool;
        std::vector<std::string> expected;  // parts of the message; none: passes
    } cases[] = {
        {line(mainstream), false, {}},
        {line(lower), false, {}},
        {"\"UPN\" FORMERUPN," + line({mainstream.begin() + 2, mainstream.end()}), false, {}},
        {line(csvPupilColumns(true)), true, {}},
        {line(twenty), false, {"does not contain the correct number of fields", "\tFound: 20", "\tExpected: 19"}},
        // A mainstream school's file with the virtual school's columns.
        {line(csvPupilColumns(true)), false, {"\tFound: 23", "\tExpected: 19"}},
        {line(mainstream), true, {"\tFound: 19", "\tExpected: 23"}},
        {line(swapped), false,
         {"The column structure of the CSV file '/f.csv' is incorrect.", "\tFound: FORENAME\r\tExpected: SURNAME"}},
    };
    for (const Case &c : cases) {
        const std::string fault = CheckCsvHeaderRow(c.header, "/f.csv", c.virtualSchool);
        if (c.expected.empty()) {
            EXPECT_EQ(fault, "") << c.header;
            continue;
        }
        for (const auto &part : c.expected) EXPECT_TRUE(contains(fault, part)) << fault;
        EXPECT_TRUE(contains(fault, "'Help | Reference'.")) << fault;
    }
}

TEST(CsvPupilHeader, NcYearsAsStaged) {
    const std::pair<const char *, const char *> cases[] = {
        {"1", "Y01"}, {"9", "Y09"}, {"10", "Y10"}, {"14", "Y14"}, {"07", "N/A"}, {"15", "N/A"}, {"0", "N/A"},
        {"", "N/A"},  {"R", "R"},   {"X", "X"},    {"E1", "E1"},  {"N2", "N2"},  {"r", "N/A"},  {"Y5", "N/A"}};
    for (const auto &[in, out] : cases) EXPECT_EQ(stagedNcYear(in), out) << in;
}

class CsvPupilLoadTest : public ::testing::Test {
protected:
    PupilImportTree t;
    PupilImportParts parts = pupilImportParts(t.ctx);
    PupilImportRun run{&csvPupilSource(), PupilImportMode::Extract, kToday};

    ValidatePupils validate() {
        return [this](validation::ValidationDataSet &d, std::string_view mode, const core::ImportRun *importRun) {
            validated.push_back(std::string(mode) + ":" + (importRun ? importRun->source.PupilImportSourceText : "-"));
            return t.validate(d, mode, importRun);
        };
    }
    // Reads the file and runs the load step as the import does, stopping before the matching.
    ImportOutcome load(const std::string &csv) {
        EXPECT_TRUE(prepareInterim(t.ctx.dmImport, t.ui));
        auto reader = makePupilReader(parts, t.ui, run, validate());
        ImportSteps steps;
        steps.chooseFile = [csv](const ImportFormat &) { return std::optional<std::string>(csv); };
        steps.checkEarlierImports = [this](ImportRunState &) {
            if (afterCheck) afterCheck();
            return true;
        };
        steps.validate = [this](ImportRunState &state) {
            return finishInterimLoad(parts, t.ui, run, state.years, validate());
        };
        steps.match = [this](ImportRunState &) {
            loaded = true;
            return false;
        };
        ImportRunner runner(t.ui, steps, t.ctx.folders.TempFolder, 64);
        const ImportOutcome outcome = runner.run(*reader);
        t.ctx.dmImport.taInterim.close();
        return outcome;
    }
    std::vector<std::map<std::string, std::string>> staged() { return t.rows("Data/IMP/INTERIM.DBF"); }
    bool loaded = false;
    std::vector<std::string> validated;  // "mode:source text the run names"
    std::function<void()> afterCheck;    // while the import asks about the checked file
};

TEST_F(CsvPupilLoadTest, StagesEveryColumnAsTheRestOfTheProgramReadsIt) {
    CsvPupil a = onRoll("A123456789012", "o'Brien", "Zoë");
    a["GENDER"] = "m";
    a["DOA"] = "";
    a["FSM"] = "true";
    a["INCARE"] = "1";
    a["FORMERUPN"] = "B123456789012";
    a["ADNO"] = "001234";
    a["FIRSTLANG"] = "ARAA";  // an extended code, held as it stands until the pupil update
    CsvPupil b = onRoll("C123456789012", "Smith", "Ann");
    b["NCYEAR"] = "07";
    b["FSM"] = "FALSE";
    EXPECT_EQ(load(t.writeCsv({a, b})), ImportOutcome::Stopped);
    EXPECT_TRUE(t.ui.messages().empty());
    // "07" is no year: the validation of the staged pupils refuses it.
    EXPECT_FALSE(loaded);
    ASSERT_EQ(t.errorLists.size(), 1u);
    EXPECT_EQ(t.errorLists[0], std::vector<std::string>{"ERROR - Records with invalid NC Year found"});
    // The staged pupils' validation learns the source from the run, and its list names it.
    EXPECT_EQ(validated, (std::vector<std::string>{"PreInterimData:-", "InterimData:your CSV file"}));
    EXPECT_EQ(t.errorList.ErrorListMode, "InterimData");
    EXPECT_EQ(t.errorList.ErrorListSourceKind, "CSVData");
    const auto rows = staged();
    ASSERT_EQ(rows.size(), 2u);
    const auto &r = rows[0];
    EXPECT_EQ(r.at("SURNAME"), "O'BRIEN");
    EXPECT_EQ(r.at("FORENAME"), "Zoë");
    EXPECT_EQ(r.at("SEX"), "M");
    EXPECT_EQ(r.at("DOA"), "19900101");
    EXPECT_EQ(r.at("DOB"), "20001004");
    EXPECT_EQ(r.at("FSM"), "T");
    EXPECT_EQ(r.at("IN_CARE"), "T");
    EXPECT_EQ(r.at("NC_YEAR"), "Y05");
    EXPECT_EQ(r.at("YEAR_GRP"), "5");
    EXPECT_EQ(r.at("FORMER_UPN"), "B123456789012");
    EXPECT_EQ(r.at("FIRST_LANG"), "ARAA");
    EXPECT_EQ(r.at("SCHOOL_NUM"), t.ctx.installation.SchoolNumber);
    EXPECT_EQ(r.at("STATUS"), "0");
    EXPECT_EQ(rows[1].at("NC_YEAR"), "N/A");
    EXPECT_EQ(rows[1].at("FSM"), "F");
}

// Surnames are staged in upper case as Unicode writes it, in every script a school meets.
TEST_F(CsvPupilLoadTest, SurnamesAreUpperCasedInTheirOwnLetters) {
    const std::pair<const char *, const char *> names[] = {
        {"Yılmaz", "YILMAZ"},
        {"Straße", "STRASSE"},
        {"Żółkiewska-Nowak", "ŻÓŁKIEWSKA-NOWAK"},
        {"Παπαδοπούλου",
         "ΠΑΠΑΔΟΠΟΎΛΟΥ"},
        {"Trần", "TRẦN"},
        {"রহমান", "রহমান"},
    };
    std::vector<CsvPupil> rows;
    int n = 0;
    for (const auto &[surname, staged] : names) {
        (void)staged;
        rows.push_back(onRoll("A12345678901" + std::to_string(n++), surname, "Ann"));
    }
    load(t.writeCsv(rows));
    ASSERT_TRUE(loaded) << (t.ui.messages().empty() ? "" : t.ui.lastMessage().text);
    std::vector<std::string> got, expected;
    for (const auto &r : staged()) got.push_back(r.at("SURNAME"));
    for (const auto &[surname, staged] : names) expected.push_back(staged);
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
}

// Dates are read by position: a time of day a spreadsheet wrote after the date, or another
// separator, still gives the date.
TEST_F(CsvPupilLoadTest, ADateIsReadFromItsFirstTenCharacters) {
    CsvPupil p = onRoll("A123456789012", "Smith", "Ann");
    p["DOB"] = "2000-10-04 00:00:00";
    p["DOA"] = "2005/09/01";
    load(t.writeCsv({p}));
    ASSERT_TRUE(loaded) << (t.ui.messages().empty() ? "" : t.ui.lastMessage().text);
    const auto rows = staged();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("DOB"), "20001004");
    EXPECT_EQ(rows[0].at("DOA"), "20050901");
}

TEST(CsvPupilRow, EveryCheckNamesTheRecordAndItsValue) {
    CsvRowRules rules;
    rules.virtualSchool = true;
    rules.provisions = acceptedProvisions("Mainstream school");
    struct Case {
        std::string column, value, message;
    } cases[] = {
        {"GENDER", "x",
         "Value found in GENDER column is not a valid gender value; please ensure that your CSV file meets the "
         "specification for import or refresh of pupil data from CSV file, available via 'Help | Reference'.\r\r"
         "Record: Late,Bob (UPN = D123456789012) has invalid gender 'x' ('M' or 'F' expected)\r\rCSV import aborted."},
        {"DOB", "2005-13-01",
         "Value found in DOB column is not a valid date; please ensure that your CSV file meets the specification "
         "for import or refresh of pupil data from CSV file, available via 'Help | Reference'.\r\r"
         "Record: Late,Bob (UPN = D123456789012) has invalid date of birth '2005-13-01' (YYYY-MM-DD expected)\r\r"
         "CSV import aborted."},
        {"DOA", "2005-1-01", "Value found in DOA column is not a valid date; please ensure that your CSV"},
        {"DOL", "2011-02-30", "has invalid date of leaving '2011-02-30' (YYYY-MM-DD expected)\r\rCSV import aborted."},
        {"FSM", "Yes",
         "Value found in FSM column is not a valid boolean value; please ensure that your CSV file meets the "
         "specification for import or refresh of pupil data from CSV file, available via 'Help | Reference'.\r\r"
         "Record: Late,Bob (UPN = D123456789012) has invalid value for eligibilty for Free School Meals 'YES' "
         "(TRUE/True/1 or FALSE/False/0 expected)\r\rCSV import aborted."},
        {"INCARE", "2", "has invalid value for Child in LA Care '2' (TRUE/True/1 or FALSE/False/0 expected)"},
        {"PROVISION", "Special school",
         "has invalid provision value 'Special school' (Mainstream school/Resourced provision/Special unit "
         "expected.)\r\rCSV import aborted."},
        // Never cut to the staging table's 13 characters.
        {"FORMERUPN", "E1234567890123", "has a UPN longer than 13 characters 'E1234567890123'"},
        // A value of a hostile size is quoted shortly, with its length.
        {"GENDER", std::string(1u << 20, 'x'),
         "has invalid gender 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' (1048576 characters) ('M' or 'F' expected)"},
    };
    for (const Case &c : cases) {
        CsvPupil row = onRoll("D123456789012", "Late", "Bob");
        row[c.column] = c.value;
        const auto result = csvPupilRow([&](std::string_view f) { return row[std::string(f)]; }, rules);
        const std::string *fault = std::get_if<std::string>(&result);
        ASSERT_NE(fault, nullptr) << c.column;
        EXPECT_TRUE(contains(*fault, c.message)) << *fault;
        EXPECT_TRUE(contains(*fault, "CSV import aborted.")) << *fault;
    }
    CsvPupil fine = onRoll("D123456789012", "Late", "Bob");
    fine["PROVISION"] = "special UNIT";
    EXPECT_TRUE(std::holds_alternative<StagedPupil>(
        csvPupilRow([&](std::string_view f) { return fine[std::string(f)]; }, rules)));
}

// The school's file keeps the limits of its column table, the table the help's CSV pupil data
// document prints: an empty value is refused exactly where the table says required, and a
// valid value made one character longer than the table's width is refused.
TEST_F(CsvPupilLoadTest, EachColumnKeepsTheLimitsOfItsColumnTable) {
    t.ctx.settings.IsVirtualSchool = true;  // every column of the table is read
    const CsvPupil base = onRoll("A123456789012", "Smith", "Ann");
    const auto refused = [&](const CsvPupil &p) {
        loaded = false;
        load(t.writeCsv({p}, csvPupilColumns(true)));
        return !loaded;
    };
    ASSERT_FALSE(refused(base)) << (t.ui.messages().empty() ? "" : t.ui.lastMessage().text);
    for (const CsvPupilColumn &column : csvPupilColumnTable(CsvPupilEdition::School)) {
        SCOPED_TRACE(column.name);
        CsvPupil empty = base;
        empty[column.name] = "";
        EXPECT_EQ(refused(empty), column.required != CsvRequired::No);
        if (column.required == CsvRequired::WhileOnRoll) {
            empty["DOL"] = "2011-01-31";
            EXPECT_FALSE(refused(empty)) << "a leaver";
        }
        CsvPupil wide = base;
        const std::string valid = base.count(column.name) ? base.at(column.name) : std::string();
        wide[column.name] = valid.empty() ? std::string(column.width + 1, 'X')
                                          : valid + std::string(column.width + 1 - valid.size(), '1');
        // A date is read from its first ten characters: what follows a valid date is not read.
        const bool readPastTheDate =
            (column.name == "DOB" || column.name == "DOA" || column.name == "DOL") && !valid.empty();
        EXPECT_EQ(refused(wide), !readPastTheDate) << wide[column.name];
    }
}

// The value lists the column table prints are the ones the validation of the staged pupils takes.
TEST_F(CsvPupilLoadTest, TheColumnTablesValueListsAreTheValidations) {
    EXPECT_EQ(csvLearningDifficulties(), t.ctx.lookups.LearningDifficultyCodes);
    EXPECT_EQ(csvOtherNeeds(), t.ctx.aspects.OtherNeedCodes);
    std::vector<std::string> senCodes;
    for (const std::string &named : t.ctx.lookups.SenStatusNames) senCodes.push_back(named.substr(0, named.find('=')));
    EXPECT_EQ(csvSenStatuses(), senCodes);
}

TEST_F(CsvPupilLoadTest, ABadRowStopsTheImportBeforeAnyPupilTableChanges) {
    const auto before = shell::test::snapshot(t.data("Data/PPD"));
    for (const auto &[column, value] : std::vector<std::pair<std::string, std::string>>{
             {"GENDER", "x"}, {"DOB", "2005-13-01"}, {"FSM", "Yes"}}) {
        CsvPupil bad = onRoll("D123456789012", "Late", "Bob");
        bad[column] = value;
        const std::size_t shown = t.ui.messages().size() + t.errorLists.size();
        EXPECT_EQ(load(t.writeCsv({onRoll("A123456789012", "Smith", "Ann"), bad})), ImportOutcome::Stopped);
        EXPECT_FALSE(loaded);
        // Either the validation's list or the row's own message says why.
        EXPECT_EQ(t.ui.messages().size() + t.errorLists.size(), shown + 1) << column;
        if (t.ui.messages().size() > 0 && t.ui.lastMessage().text.find("CSV import aborted.") != std::string::npos) {
            EXPECT_EQ(t.ui.lastMessage().helpContext, 4103);
        }
        EXPECT_EQ(shell::test::snapshot(t.data("Data/PPD")), before) << column;
    }
}

TEST_F(CsvPupilLoadTest, FileFaultsAreToldAndStopTheImport) {
    EXPECT_EQ(load(t.file("missing.csv")), ImportOutcome::Failed);
    EXPECT_EQ(t.ui.lastMessage().text, "Cannot find file '" + t.file("missing.csv") + "' - process aborted");
    // A header alone: nothing to import.
    const std::string empty = t.writeCsv({});
    EXPECT_EQ(load(empty), ImportOutcome::Failed);
    EXPECT_EQ(t.ui.lastMessage().text, "No pupil data was found in the file '" + empty + "' - process aborted");
    // A wrong header is shown without a help topic.
    std::vector<std::string> header = csvPupilColumns(false);
    header.pop_back();
    EXPECT_EQ(load(t.writeCsv({onRoll("A123456789012", "Smith", "Ann")}, header)), ImportOutcome::Stopped);
    EXPECT_TRUE(contains(t.ui.lastMessage().text, "\tFound: 18\r\tExpected: 19"));
    EXPECT_EQ(t.ui.lastMessage().helpContext, 0);
}

// The rows staged are those of the file as it was checked: a file saved over (by another program)
// while the import asks about it changes nothing, nor does one removed.
TEST_F(CsvPupilLoadTest, TheFileIsStagedAsItWasChecked) {
    const std::vector<std::string> laterTexts = {
        "", "GARBAGE\r\n",
        "UPN\r\n\"" + std::string(5000, 'x'),
    };
    for (std::size_t i = 0; i <= laterTexts.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string csv =
            t.writeCsv({onRoll("A123456789012", "Smith", "Ann"), onRoll("C123456789012", "Jones", "Bob")});
        afterCheck = [&] {
            if (i == laterTexts.size())
                std::filesystem::remove(csv);
            else
                std::ofstream(csv, std::ios::binary | std::ios::trunc) << laterTexts[i];
        };
        loaded = false;
        EXPECT_EQ(load(csv), ImportOutcome::Stopped);
        EXPECT_TRUE(loaded) << (t.ui.messages().empty() ? "" : t.ui.lastMessage().text);
        const auto rows = staged();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].at("UPN"), "A123456789012");
        EXPECT_EQ(rows[1].at("SURNAME"), "JONES");
    }
}

TEST_F(CsvPupilLoadTest, FiltersDropThePupilsTheImportMustNotTouch) {
    struct Case {
        std::string name;
        std::map<std::string, std::string> change;
        bool kept;
    } cases[] = {
        {"Stays", {}, true},
        {"Leftearly", {{"DOL", "2010-08-14"}}, false},
        {"Leftlate", {{"DOL", "2010-08-15"}}, true},
        {"Tomorrow", {{"DOA", "2011-03-02"}}, false},
        {"Today", {{"DOA", "2011-03-01"}}, true},
        {"Early", {{"NCYEAR", "E1"}}, false},
        {"Earlier", {{"NCYEAR", "E2"}}, false},
        // No year given: the date of birth decides.
        {"Old", {{"NCYEAR", ""}, {"DOB", "1990-10-01"}}, false},  // Y15
        {"Young", {{"NCYEAR", ""}, {"DOB", "2000-10-01"}}, true},
    };
    std::vector<CsvPupil> pupils;
    int n = 0;
    for (const Case &c : cases) {
        CsvPupil p = onRoll("A12345678901" + std::to_string(n++), c.name, "Kid");
        for (const auto &[k, v] : c.change) p[k] = v;
        pupils.push_back(p);
    }
    // The blank years left are the validation's to refuse; the filters come first.
    EXPECT_EQ(load(t.writeCsv(pupils)), ImportOutcome::Stopped);
    std::set<std::string> kept;
    for (const auto &r : staged()) kept.insert(r.at("SURNAME"));
    for (const Case &c : cases) EXPECT_EQ(kept.count(dbf::upperAscii(c.name)), c.kept ? 1u : 0u) << c.name;
}

TEST_F(CsvPupilLoadTest, YearXTakesTheChronologicalYearAndANotice) {
    CsvPupil x = onRoll("A123456789012", "Exe", "Amy");
    x["NCYEAR"] = "X";
    x["DOB"] = "2001-09-15";  // born in September: the younger cohort, Y04 in 2010/2011
    EXPECT_EQ(load(t.writeCsv({x})), ImportOutcome::Stopped);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(run.ncYearXUsed);
    EXPECT_TRUE(contains(t.ui.messages().front().text, "with a 'Year taught in' value of 'X'"));
    const auto rows = staged();
    EXPECT_EQ(rows.at(0).at("NC_YEAR"), "Y04");
    EXPECT_EQ(rows.at(0).at("YEAR_GRP"), "4");
}

TEST_F(CsvPupilLoadTest, NothingLeftAfterTheFiltersEndsWithTheSourceNamed) {
    CsvPupil gone = onRoll("A123456789012", "Gone", "Amy");
    gone["DOL"] = "2009-07-20";
    EXPECT_EQ(load(t.writeCsv({gone})), ImportOutcome::Stopped);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(t.ui.lastMessage().text,
              "Your CSV pupil data file does not include any pupils whose leaving date is after 15th August 2010 or "
              "whose NC Year is Y14 or below - import of data from CSV file aborted");
}

}  // namespace
}  // namespace tarlo::imports::pupils::test
