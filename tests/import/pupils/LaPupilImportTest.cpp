// The LA's pupil import from one CSV file for all its schools: the file's header and rows, the
// pupils dropped before matching, the match statuses with the school number and when the match is
// serious, the needs a row takes, and whole runs over the LA demo tree with the demo generator's
// file (a refresh with changed surnames and new pupils, a write failing part-way).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "core/archive/BulkWriteJournal.h"
#include "core/archive/PutBackRestorePoint.h"
#include "core/base/CursorReading.h"
#include "core/base/WriteFailure.h"
#include "core/base/UnicodeCase.h"
#include "core/dbf/index/NsxFile.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableAccess.h"
#include "core/pupildata/AuditMethods.h"
#include "import/common/CsvReader.h"
#include "import/pupils/CsvPupilColumns.h"
#include "import/pupils/CsvPupilFile.h"
#include "import/pupils/LaModulePupilImport.h"
#include "import/pupils/LaModuleRecordUpdate.h"
#include "import/pupils/LaModuleUpnMatching.h"
#include "import/pupils/MatchedPupils.h"
#include "shell/mainform/MainFormLogic.h"
#include "tests/import/pupils/PupilImportFixture.h"
#include "tests/support/FileTimes.h"
#include "tests/support/SmallDisk.h"
#include "tools/tarlo-mkdemo/ImportFiles.h"
#include "validation/UpnMatching.h"

namespace tarlo::imports::pupils::test {
namespace {

using Row = std::map<std::string, std::string>;
const double kToday = core::dayNumber(2011, 3, 1, 10, 0);

TEST(LaCsvPupilFile, HeaderInAnyCaseWithBlanksPassesAndTheFirstDifferingPairIsNamed) {
    const std::vector<std::string> columns = laCsvPupilColumns();
    ASSERT_EQ(columns.size(), 24u);
    EXPECT_EQ(columns.front(), "SCHOOL_NUM");
    EXPECT_EQ(columns.back(), "PROVISION");
    std::string lower, swapped;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::string c = columns[i];
        for (char &ch : c) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        lower += (i ? ", " : "") + c;
        swapped += (i ? "," : "") + columns[i == 1 ? 2 : i == 2 ? 1 : i];
    }
    EXPECT_EQ(CheckCsvColumnStructure(lower, "la.csv"), "");
    EXPECT_EQ(CheckCsvColumnStructure(swapped, "la.csv"),
              "The column structure of the CSV file 'la.csv' is incorrect.\r\r\tFound: FORMERUPN\r\tExpected: UPN\r\r"
              "Please ensure that your CSV file meets the specification for import or refresh of pupil data from CSV "
              "file, available via 'Help | Reference'.");
    EXPECT_NE(CheckCsvColumnStructure("SCHOOL_NUM,UPN", "la.csv").find("\tFound: 2\r\tExpected: 24"),
              std::string::npos);
}

TEST(LaCsvPupilFile, RowsTheLaFileAllows) {
    CsvRowRules rules;
    rules.virtualSchool = true;
    rules.schoolColumn = true;
    rules.provisions = laProvisions();
    rules.provisionsExpected =
        "Special school/Mainstream school/Resourced provision/Special unit/Pupil referral unit expected";
    struct Case {
        const char *column, *value;
        const char *ncYear;  // staged NC year, or null when the row is refused
        const char *fault;   // part of the refusal
    };
    const Case cases[] = {
        {"PROVISION", "special school", "Y05", nullptr},
        {"PROVISION", "Special School Unit", nullptr,
         " has invalid provision value 'Special School Unit' (Special school/Mainstream school/Resourced "
         "provision/Special unit/Pupil referral unit expected)"},
        {"NCYEAR", "7", "Y07", nullptr},
        {"NCYEAR", "Y07", "N/A", nullptr},
        {"NCYEAR", "X", "X", nullptr},
        {"DOL", "2011-01-31", "", nullptr},
        {"GENDER", "m", "Y05", nullptr},
        {"FSM", "y", nullptr, "'Y' (TRUE/True/1 or FALSE/False/0 expected)"},
    };
    for (const Case &c : cases) {
        CsvPupil row = onRoll("A123456789012", "Smith", "Ann");
        row["SCHOOL_NUM"] = "9992001";
        row[c.column] = c.value;
        const auto staged = csvPupilRow([&](std::string_view f) { return row[std::string(f)]; }, rules);
        if (!c.ncYear) {
            ASSERT_TRUE(std::holds_alternative<std::string>(staged)) << c.value;
            EXPECT_NE(std::get<std::string>(staged).find(c.fault), std::string::npos) << std::get<std::string>(staged);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<StagedPupil>(staged)) << c.value << ": " << std::get<std::string>(staged);
        const StagedPupil &p = std::get<StagedPupil>(staged);
        EXPECT_EQ(p.ncYear, c.ncYear) << c.value;
        EXPECT_EQ(p.schoolNumber, "9992001");
        if (std::string(c.column) == "GENDER") EXPECT_EQ(p.sex, "M");  // staged upper-case
        if (std::string(c.column) == "PROVISION") EXPECT_EQ(p.provision, "special school");
    }
}

TEST(LaRowNeeds, CensusNeedsGiveTheRowsNeeds) {
    const std::vector<std::string> ld = {"PMLD", "SLD", "MLD", "None"};
    const std::vector<std::string> other = {"None", "ASD", "HI", "MSI", "PD", "SEMH", "SLCN", "SPLD", "VI"};
    struct Case {
        RowNeeds held;
        bool newRow;
        std::vector<std::string> census;
        RowNeeds given, expected;
    };
    const Case cases[] = {
        {{}, true, {"MLD", "ASD", "VI"}, {}, {"MLD", "ASD", "VI"}},
        {{}, true, {"ASD", "", ""}, {}, {"None", "ASD", "None"}},
        {{}, true, {"asd", "hi", "vi"}, {}, {"None", "asd", "hi"}},  // letter case aside; a third is dropped
        // A hand-set other need survives a refresh whose file says nothing of needs...
        {{"SLD", "PD", "None"}, false, {"", "", ""}, {}, {"SLD", "PD", "None"}},
        // ...and is derived again when it does.
        {{"SLD", "PD", "None"}, false, {"HI", "", ""}, {}, {"SLD", "HI", "None"}},
        // The file's own needs replace what the census gave.
        {{}, true, {"MLD", "ASD", ""}, {"", "", "SPLD"}, {"MLD", "ASD", "SPLD"}},
    };
    for (const Case &c : cases) {
        const RowNeeds n = laRowNeeds(c.held, c.newRow, c.census, c.given, ld, other);
        EXPECT_EQ((std::vector<std::string>{n.learnDiff, n.otherNeed1, n.otherNeed2}),
                  (std::vector<std::string>{c.expected.learnDiff, c.expected.otherNeed1, c.expected.otherNeed2}))
            << c.census[0] << "," << c.census[1] << "," << c.census[2];
    }
}

class LaPupilImportTest : public ::testing::Test {
protected:
    PupilImportTree t{mkdemo::InstallType::La, 300};
    struct Confirming : validation::MatchServices {
        void previewMatchReport(std::string_view) override {}
        bool confirmMatches(validation::MatchUpnConfirmation &dialog) override {
            intros.push_back(dialog.meIntro);
            return true;
        }
        std::vector<std::string> intros;
    } confirm;
    std::vector<std::string> previews;
    std::vector<MatchUpnShown> matchReports;  // what each matching report was handed
    std::string files = t.file("import");

    LaPupilImportTest() {
        mkdemo::writeImportFiles(t.tree.options, files);
        t.ui.answerByText = true;
    }

    PupilImportServices services() {
        PupilImportServices s;
        s.confirmExclusiveUse = [] { return true; };
        s.clock = [] { return kToday; };
        s.validate = [this](validation::ValidationDataSet &d, std::string_view mode, const core::ImportRun *run) {
            return t.validate(d, mode, run);
        };
        s.bulk = core::standardBulkWriteSteps(core::liveFileParts(t.ctx), t.ui, {});
        s.previewReport = [this](std::string_view r, std::string_view p) {
            previews.push_back(std::string(r) + " " + std::string(p));
        };
        s.previewMatchReport = [this](std::string_view r, const MatchUpnShown &shown) {
            previews.push_back(std::string(r) + " " + shown.mode);
            matchReports.push_back(shown);
        };
        s.confirmMatches = &confirm;
        return s;
    }
    bool import(const std::string &csv, const PupilImportServices &s) {
        t.ui.file = csv;
        core::AuditMethodScope method(t.ctx.audit, core::auditMethodId(t.ctx.audit, "AUD_PupilsCSV"));
        return ImportCsvPupilDataLaModule(pupilImportParts(t.ctx), t.ui, "CSVData", s);
    }
    bool import(const std::string &csv) { return import(csv, services()); }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto &m : t.ui.messages()) out.push_back(m.text);
        return out;
    }
    bool shown(const std::string &part) {
        for (const auto &m : texts())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
    // Every message and error list line, for a failure's explanation.
    std::string all() {
        std::string out;
        for (const auto &m : texts()) out += "\n  shown: " + m.substr(0, 200);
        for (const auto &l : t.errorLists)
            for (const auto &line : l) out += "\n  listed: " + line;
        return out;
    }
    static std::string read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The generator's file with each line passed through `edit` (the header is left alone).
    std::string edited(const std::function<void(std::vector<std::string> &cells, int line)> &edit,
                       const std::string &name = "edited.csv") {
        std::istringstream in(read(files + "/pupils_la.csv"));
        std::string line, out;
        int n = 0;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (n++ == 0) {
                out += line + "\r\n";
                continue;
            }
            std::vector<std::string> cells;
            for (std::size_t at = 0;;) {
                const std::size_t comma = line.find(',', at);
                cells.push_back(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
            edit(cells, n - 1);
            if (cells.empty()) continue;
            std::string joined;
            for (const std::string &c : cells) joined += (joined.empty() ? "" : ",") + c;
            out += joined + "\r\n";
        }
        shell::test::writeBytes(t.file(name), out);
        return t.file(name);
    }
};

TEST_F(LaPupilImportTest, ARefreshOfAllSchoolsChangesThreeSurnamesAndNumbersTwoNewPupils) {
    const auto logBefore = t.rows("Data/AUD/ImportLog.dbf").size();
    const auto pupilsBefore = t.rows("Data/PPD/Pupils.dbf").size();
    int highest = 0;
    for (const Row &r : t.rows("Data/PPD/Pupils.dbf")) highest = std::max(highest, std::stoi(r.at("PUPIL_ID")));
    const int counter = (highest / 1000 + 1) * 1000;
    shell::test::setFields(t.data("Data/PPD/PupilCounter.dbf"), {{"NXTPUPILID", dbf::Value::number(counter)}});
    ASSERT_TRUE(import(files + "/pupils_la.csv")) << all();
    EXPECT_EQ(t.ui.lastMessage().text,
              "Import or refresh of pupil data in TARLO from your CSV file has been successfully completed.");
    EXPECT_TRUE(shown("Pupil data in TARLO successfully updated from your CSV file."));
    int pupils = 0, year = 0;
    for (const Row &r : t.rows("Data/PPD/Pupils.dbf")) pupils += r.at("SURNAME").ends_with("-JONES");
    for (const Row &r : t.rows("Data/PPD/2011.dbf")) year += r.at("SURNAME").ends_with("-JONES");
    EXPECT_EQ(pupils, 3);
    EXPECT_EQ(year, 3);
    std::map<std::string, Row> fresh;
    for (const Row &r : t.rows("Data/PPD/Pupils.dbf"))
        if (r.at("SURNAME").starts_with("NEW")) fresh[r.at("PUPIL_ID")] = r;
    ASSERT_EQ(fresh.size(), 2u);
    // NEWCOMBE before NEWLAND; the counter ends one above the last number given.
    const std::string first = std::to_string(counter + 1);
    ASSERT_EQ(fresh.count(first), 1u);
    EXPECT_EQ(fresh.at(first).at("SURNAME"), "NEWCOMBE");
    EXPECT_EQ(fresh.at(first).at("LEA_NUM"), t.ctx.installation.LaNumber);
    EXPECT_EQ(t.rows("Data/PPD/Pupils.dbf").size(), pupilsBefore + 2);
    EXPECT_EQ(t.rows("Data/PPD/PupilCounter.dbf").at(0).at("NXTPUPILID"), std::to_string(counter + 3));
    const auto log = t.rows("Data/AUD/ImportLog.dbf");
    ASSERT_EQ(log.size(), logBefore + 1);
    EXPECT_EQ(log.back().at("DATATYPE"), "PUP");
    // New pupils and changed surnames: a serious match, the report and the dialog naming
    // Sections 1 and 5.
    ASSERT_GE(previews.size(), 2u);
    EXPECT_EQ(previews.front(), "MatchUpnReportLaModule Refresh");
    // The report is handed the two new pupils (Section 1) in name order, with no TARLO details.
    ASSERT_EQ(matchReports.size(), 1u);
    EXPECT_EQ(matchReports[0].sourceText, "your CSV file");
    std::vector<std::string> newcomers;
    for (const MatchedPupil &p : matchReports[0].pupils)
        if (p.status == 0) {
            newcomers.push_back(p.surname);
            EXPECT_TRUE(p.tarloUpn.empty()) << p.surname;
        }
    EXPECT_EQ(newcomers, (std::vector<std::string>{"NEWCOMBE", "NEWLAND"}));
    // And the three whose surnames changed (Section 5), each beside the surname held.
    int changed = 0;
    for (const MatchedPupil &p : matchReports[0].pupils)
        if (p.status == 4) {
            ++changed;
            EXPECT_TRUE(core::equalsIgnoringCase(p.surname, p.tarloSurname + "-Jones")) << p.surname;
        }
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(previews.back(), "BasicRep CSVData");
    ASSERT_EQ(confirm.intros.size(), 1u);
    EXPECT_NE(confirm.intros[0].find("\r\tSection 1\r\tSection 5\r\r"), std::string::npos) << confirm.intros[0];
    EXPECT_FALSE(t.ctx.dmImport.taInterim.isOpen());
    EXPECT_FALSE(t.ctx.dmPupilData.taPupils.exclusive());
}

// The matching marks the pupils and current-year rows it takes (the staged statuses say which);
// a refresh from the same file again changes no pupil table; one without a pupil takes that
// pupil's marks away.
TEST_F(LaPupilImportTest, MarksFollowTheMatchAndTheSameFileAgainChangesNothing) {
    const auto marked = [this](const std::string &table) {
        std::set<std::string> ids;
        for (const Row &r : t.rows(table))
            if (r.at("TO_PRINT") == "T") ids.insert(r.at("PUPIL_ID"));
        return ids;
    };
    // The pupils the last matching took, and those of them it took with their current-year row.
    const auto taken = [this](int lowest) {
        std::set<std::string> ids;
        for (const Row &r : t.rows("Data/IMP/INTERIM.DBF"))
            if (std::stoi(r.at("STATUS")) >= lowest) ids.insert(r.at("PUPIL_ID"));
        return ids;
    };
    ASSERT_TRUE(import(files + "/pupils_la.csv")) << all();
    // Every pupil table's rows but the marks (the two pupils new to the first refresh are matched
    // and marked by the second) and the pupil counter (each refresh takes a block of numbers).
    const auto pupilTables = [this] {
        std::map<std::string, std::vector<Row>> tables;
        for (const auto &e : std::filesystem::directory_iterator(t.data("Data/PPD")))
            if ((e.path().extension() == ".dbf" || e.path().extension() == ".DBF") &&
                e.path().filename() != "PupilCounter.dbf") {
                std::vector<Row> rows = t.rows("Data/PPD/" + e.path().filename().string());
                for (Row &r : rows) r.erase("TO_PRINT");
                tables[e.path().filename().string()] = std::move(rows);
            }
        return tables;
    };
    const auto before = pupilTables();
    ASSERT_TRUE(import(files + "/pupils_la.csv")) << all();
    const auto after = pupilTables();
    for (const auto &[name, rows] : before) EXPECT_TRUE(after.at(name) == rows) << name;
    EXPECT_EQ(marked("Data/PPD/Pupils.dbf"), taken(1));
    EXPECT_EQ(marked("Data/PPD/2011.dbf"), taken(2));

    std::map<std::string, std::string> idOfUpn;
    for (const Row &r : t.rows("Data/PPD/Pupils.dbf")) idOfUpn[r.at("UPN")] = r.at("PUPIL_ID");
    std::string dropped;
    const std::string without = edited([&](std::vector<std::string> &c, int line) {
        if (line == 2) dropped = idOfUpn.at(c[1]), c = {};
    });
    ASSERT_TRUE(marked("Data/PPD/2011.dbf").count(dropped));
    ASSERT_TRUE(import(without)) << all();
    EXPECT_EQ(marked("Data/PPD/Pupils.dbf"), taken(1));
    EXPECT_EQ(marked("Data/PPD/2011.dbf"), taken(2));
    EXPECT_FALSE(marked("Data/PPD/Pupils.dbf").count(dropped));
    EXPECT_FALSE(marked("Data/PPD/2011.dbf").count(dropped));
}

// A refresh edits only the rows whose values the file changes: a pupil the file leaves as it is
// is not edited at all (nothing locked, nothing for the audit to read), and a changed need is
// written and audited as before.
TEST_F(LaPupilImportTest, ARefreshEditsOnlyTheRowsTheFileChangesAndAuditsTheChangedNeed) {
    // The second refresh marks the two pupils new to the first (see above): then all is settled.
    for (int run = 0; run < 2; ++run) ASSERT_TRUE(import(files + "/pupils_la.csv")) << all();
    std::map<std::string, std::string> idOfUpn;
    for (const Row &r : t.rows("Data/PPD/Pupils.dbf")) idOfUpn[r.at("UPN")] = r.at("PUPIL_ID");
    std::string renamed, needChanged, oldNeed, newNeed;
    const std::string changed = edited([&](std::vector<std::string> &c, int line) {
        // Two pupils on roll (no leaving date) known to the tree.
        if (line < 3 || !c[9].empty() || !idOfUpn.count(c[1])) return;
        if (renamed.empty()) {
            renamed = idOfUpn.at(c[1]);
            c[4] += "A";
        } else if (needChanged.empty()) {
            needChanged = idOfUpn.at(c[1]);
            newNeed = c[21] == "ASD" ? "None" : "ASD";
            c[21] = newNeed;
        }
    });
    for (const Row &r : t.rows("Data/PPD/2011.dbf"))
        if (r.at("PUPIL_ID") == needChanged) oldNeed = r.at("OTHERNEED1");
    ASSERT_FALSE(oldNeed.empty());
    ASSERT_NE(oldNeed, newNeed);

    const auto needRows = [this] {
        std::vector<Row> rows;
        for (const auto &e : std::filesystem::directory_iterator(t.data("Data/AUD")))
            if (e.path().filename().string().starts_with("NeedsHistory") && e.path().extension() == ".dbf")
                for (Row &r : t.rows("Data/AUD/" + e.path().filename().string())) rows.push_back(std::move(r));
        return rows;
    };
    const std::size_t needsBefore = needRows().size();
    std::map<std::string, std::set<std::string>> edits;
    core::TdmPupilData &pd = t.ctx.dmPupilData;
    std::vector<dbf::Subscription> listening;
    for (auto [name, table] : {std::pair{"pupils", &pd.taPupils}, std::pair{"year", &pd.taMinus0Edit}})
        listening.push_back(table->events().beforeEdit.subscribe([&edits, name](dbf::Cursor &c) {
            edits[name].insert(std::to_string(static_cast<long>(c.field("PUPIL_ID").asNumber())));
        }));
    ASSERT_TRUE(import(changed)) << all();
    EXPECT_EQ(edits["pupils"], std::set<std::string>{renamed});
    EXPECT_EQ(edits["year"], (std::set<std::string>{renamed, needChanged}));

    for (const Row &r : t.rows("Data/PPD/2011.dbf"))
        if (r.at("PUPIL_ID") == needChanged) EXPECT_EQ(r.at("OTHERNEED1"), newNeed);
    const std::vector<Row> needs = needRows();
    EXPECT_EQ(needs.size(), needsBefore + 1);
    EXPECT_EQ(std::count_if(needs.begin(), needs.end(),
                            [&](const Row &r) {
                                return r.at("PUPIL_ID") == needChanged && r.at("NEED") == "OTHERNEED1" &&
                                       r.at("OLD_VALUE") == oldNeed && r.at("NEW_VALUE") == newNeed;
                            }),
              1);
}

// A refresh writes each change the file makes and nothing else, whatever the kind of change: each
// case is one pupil on roll with a change in the file or in the tree before the refresh, and says
// which of the pupil's rows the refresh edits and what they hold after it. Every other pupil of the
// settled tree is left alone; only the changed need is audited; every index still agrees with its
// table (names and school numbers are in the tags' keys).
TEST_F(LaPupilImportTest, ARefreshWritesEachChangeAndNothingElse) {
    for (int run = 0; run < 2; ++run) ASSERT_TRUE(import(files + "/pupils_la.csv")) << all();
    const std::vector<std::string> earlierYears = {"2010", "2009", "2008", "2007", "2006"};
    std::map<std::string, Row> pupilOfUpn;
    for (const Row &r : t.rows("Data/PPD/Pupils.dbf")) pupilOfUpn[r.at("UPN")] = r;
    // The pupil's rows of a year table, by PUPIL_ID.
    const auto rowsOf = [this](const std::string &year, const std::string &id) {
        std::vector<Row> out;
        for (const Row &r : t.rows("Data/PPD/" + year + ".dbf"))
            if (r.at("PUPIL_ID") == id) out.push_back(r);
        return out;
    };
    // Gives one field of the pupil's row of a table another value, as a hand edit or an older
    // program would have left it.
    const auto setStored = [this](const std::string &table, const std::string &id, const std::string &field,
                                  const std::string &value) {
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = t.ctx.tablePassword();
        c.open(t.data("Data/PPD/" + table + ".dbf"), o);
        ASSERT_TRUE(c.locate("PUPIL_ID", dbf::Value::number(std::stod(id)))) << table << " " << id;
        c.edit();
        c.setField(field, dbf::Value::text(value));
        c.post();
    };

    enum Cols { School = 0, Upn = 1, Surname = 3, Forename = 4, Dol = 9, Class = 16, OtherNeed1 = 21 };
    struct Case {
        const char *what;
        std::function<void(std::vector<std::string> &cells)> file;  // the pupil's line of the file
        std::function<void(const std::string &id)> tree;             // the tree before the refresh
        bool pupils, year, earlier;                                  // the rows the refresh edits
        std::map<std::string, std::string> after;                    // Pupils.dbf's row after it
        std::map<std::string, std::string> yearAfter;                // the current year's row after it
        std::string earlierSurname;                                  // every earlier year's row after it
    };
    std::string otherSchool, otherNeed;
    const std::vector<Case> cases = {
        {"the file as the tree holds it", {}, {}, false, false, false, {}, {}, ""},
        {"blanks after the surname", [](auto &c) { c[Surname] += "   "; }, {}, false, false, false, {}, {}, ""},
        {"the surname in other letters' case in the file (names are kept in capitals)",
         [](auto &c) {
             for (char &ch : c[Surname])
                 if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
         },
         {}, false, false, false, {}, {}, ""},
        {"the surname held in small letters (a hand edit): written in capitals again", {},
         [&](const std::string &id) {
             for (const std::string &table : {std::string("Pupils"), std::string("2011"), earlierYears[0]})
                 setStored(table, id, "SURNAME", "Mixed-Case");
         },
         true, true, true, {}, {}, ""},
        {"a surname in another script", [](auto &c) { c[Surname] = "Иванова-Wiśniewska"; }, {}, true, true, true,
         {{"SURNAME", "ИВАНОВА-WIŚNIEWSKA"}}, {{"SURNAME", "ИВАНОВА-WIŚNIEWSKA"}}, "ИВАНОВА-WIŚNIEWSKA"},
        {"a forename changed", [](auto &c) { c[Forename] = "Anneliese"; }, {}, true, true, true,
         {{"FORENAME", "Anneliese"}}, {{"FORENAME", "Anneliese"}}, ""},
        {"the pupil moved school", [&](auto &c) { c[School] = otherSchool; }, {}, true, true, false,
         {{"SCHOOL_NUM", "*"}}, {{"SCHOOL_NUM", "*"}}, ""},
        {"a class changed", [](auto &c) { c[Class] = "Zeta"; }, {}, false, true, false, {}, {{"CLASS", "Zeta"}}, ""},
        {"a need changed", [&](auto &c) { c[OtherNeed1] = otherNeed; }, {}, false, true, false, {},
         {{"OTHERNEED1", "*"}}, ""},
        {"an earlier year's surname", {},
         [&](const std::string &id) { setStored(earlierYears[0], id, "SURNAME", "EARLIER"); }, false, false, true, {},
         {}, ""},
        {"an earlier year's forename after a blank (a hand edit)", {},
         [&](const std::string &id) {
             setStored(earlierYears[0], id, "FORENAME", " " + rowsOf(earlierYears[0], id).at(0).at("FORENAME"));
         },
         false, false, true, {}, {}, ""},
    };

    // One pupil for each case: on roll, known to the tree, with a row in the year before.
    std::vector<std::string> upns;
    std::set<std::string> schools;
    edited([&](std::vector<std::string> &c, int) {
        schools.insert(c[School]);
        if (upns.size() < cases.size() && c[Dol].empty() && pupilOfUpn.count(c[Upn]) &&
            !rowsOf(earlierYears[0], pupilOfUpn.at(c[Upn]).at("PUPIL_ID")).empty())
            upns.push_back(c[Upn]);
    });
    ASSERT_EQ(upns.size(), cases.size());
    ASSERT_GE(schools.size(), 2u);
    std::vector<std::string> ids;
    for (const std::string &upn : upns) ids.push_back(pupilOfUpn.at(upn).at("PUPIL_ID"));
    std::map<std::string, std::size_t> caseOfUpn;
    for (std::size_t k = 0; k < upns.size(); ++k) caseOfUpn[upns[k]] = k;
    std::string movedFrom;
    const std::string path = edited([&](std::vector<std::string> &c, int) {
        const auto k = caseOfUpn.find(c[Upn]);
        if (k == caseOfUpn.end()) return;
        const Case &kase = cases[k->second];
        if (std::string(kase.what) == "the pupil moved school")
            movedFrom = c[School], otherSchool = *schools.begin() != c[School] ? *schools.begin() : *schools.rbegin();
        if (std::string(kase.what) == "a need changed") otherNeed = c[OtherNeed1] == "ASD" ? "HI" : "ASD";
        if (kase.file) kase.file(c);
    });
    for (std::size_t k = 0; k < cases.size(); ++k)
        if (cases[k].tree) cases[k].tree(ids[k]);
    const auto caseNamed = [&](std::string_view what) {
        for (std::size_t k = 0; k < cases.size(); ++k)
            if (cases[k].what == what) return k;
        return cases.size();
    };
    const std::string needId = ids.at(caseNamed("a need changed"));
    const std::string heldNeed = rowsOf("2011", needId).at(0).at("OTHERNEED1");

    const auto historyRows = [this](const std::string &prefix) {
        std::vector<Row> rows;
        for (const auto &e : std::filesystem::directory_iterator(t.data("Data/AUD")))
            if (e.path().filename().string().starts_with(prefix) && e.path().extension() == ".dbf")
                for (Row &r : t.rows("Data/AUD/" + e.path().filename().string())) rows.push_back(std::move(r));
        return rows;
    };
    const std::size_t historyBefore = historyRows("History_").size();
    const std::size_t needsBefore = historyRows("NeedsHistory_").size();
    std::map<std::string, std::set<std::string>> edits;
    core::TdmPupilData &pd = t.ctx.dmPupilData;
    std::vector<dbf::Subscription> listening;
    const auto listen = [&](const std::string &name, core::TableComponent &table) {
        listening.push_back(table.events().beforeEdit.subscribe([&edits, name](dbf::Cursor &c) {
            edits[name].insert(std::to_string(static_cast<long>(c.field("PUPIL_ID").asNumber())));
        }));
    };
    listen("pupils", pd.taPupils);
    listen("year", pd.taMinus0Edit);
    for (int n = 1; n <= static_cast<int>(earlierYears.size()); ++n) listen("earlier", pd.taMinus(n));
    ASSERT_TRUE(import(path)) << all();

    std::map<std::string, std::set<std::string>> expected;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        if (cases[k].pupils) expected["pupils"].insert(ids[k]);
        if (cases[k].year) expected["year"].insert(ids[k]);
        if (cases[k].earlier) expected["earlier"].insert(ids[k]);
    }
    for (const char *table : {"pupils", "year", "earlier"})
        EXPECT_EQ(edits[table], expected[table]) << "the rows of " << table << " the refresh edited";

    std::map<std::string, Row> pupilAfter;
    for (const Row &r : t.rows("Data/PPD/Pupils.dbf")) pupilAfter[r.at("PUPIL_ID")] = r;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case &c = cases[k];
        SCOPED_TRACE(c.what);
        const Row &before = pupilOfUpn.at(upns[k]);
        const Row &after = pupilAfter.at(ids[k]);
        // Unless the case says otherwise the row holds what it held.
        for (const auto &[field, value] : before) {
            if (field == "TO_PRINT") continue;
            const auto said = c.after.find(field);
            const std::string want = said == c.after.end() ? value
                                     : field == "SCHOOL_NUM"  ? otherSchool
                                                              : said->second;
            EXPECT_EQ(after.at(field), want) << field;
        }
        const std::vector<Row> year = rowsOf("2011", ids[k]);
        ASSERT_EQ(year.size(), 1u);
        for (const auto &[field, value] : c.yearAfter) {
            const std::string want = field == "SCHOOL_NUM" ? otherSchool : field == "OTHERNEED1" ? otherNeed : value;
            EXPECT_EQ(year[0].at(field), want) << field;
        }
        // The names of every row of the pupil are the file's (surnames in capitals).
        for (const std::string &table : {std::string("2011"), earlierYears[0], earlierYears[1]})
            for (const Row &r : rowsOf(table, ids[k])) {
                EXPECT_EQ(r.at("SURNAME"), after.at("SURNAME")) << table;
                EXPECT_EQ(r.at("FORENAME"), after.at("FORENAME")) << table;
                if (!c.earlierSurname.empty() && table != "2011") EXPECT_EQ(r.at("SURNAME"), c.earlierSurname) << table;
            }
        if (std::string(c.what).starts_with("the surname held in small letters"))
            EXPECT_EQ(after.at("SURNAME"), before.at("SURNAME"));
    }
    ASSERT_FALSE(otherSchool.empty());
    ASSERT_NE(otherSchool, movedFrom);

    // Only the changed need is audited, from the value held to the file's.
    EXPECT_EQ(historyRows("History_").size(), historyBefore);
    const std::vector<Row> needs = historyRows("NeedsHistory_");
    ASSERT_EQ(needs.size(), needsBefore + 1);
    EXPECT_EQ(std::count_if(needs.begin(), needs.end(),
                            [&](const Row &r) {
                                return r.at("PUPIL_ID") == needId && r.at("NEED") == "OTHERNEED1" &&
                                       r.at("OLD_VALUE") == heldNeed && r.at("NEW_VALUE") == otherNeed;
                            }),
              1);

    // Every index still agrees with its table.
    for (const std::string &table : {std::string("Pupils"), std::string("2011"), earlierYears[0], earlierYears[1]}) {
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = t.ctx.tablePassword();
        c.open(t.data("Data/PPD/" + table + ".dbf"), o);
        EXPECT_EQ(c.check(), std::vector<std::string>{}) << table;
    }
}

// An earlier year's row of a pupil deleted, with a new row of the pupil after it (as a hand edit
// leaves it): the visible row takes the file's name, the deleted one is left as it was, and a
// pupil with one row takes the name in it.
TEST_F(LaPupilImportTest, AnEarlierYearsDeletedRowOfAPupilIsLeftAlone) {
    for (int run = 0; run < 2; ++run) ASSERT_TRUE(import(files + "/pupils_la.csv")) << all();
    enum Cols { Upn = 1, Surname = 3, Dol = 9 };
    const std::string earlier = t.data("Data/PPD/2010.dbf");
    std::map<std::string, std::string> idOfUpn;
    for (const Row &r : t.rows("Data/PPD/Pupils.dbf")) idOfUpn[r.at("UPN")] = r.at("PUPIL_ID");
    std::set<std::string> inEarlier;
    for (const Row &r : t.rows("Data/PPD/2010.dbf")) inEarlier.insert(r.at("PUPIL_ID"));
    std::vector<std::string> upns;  // the pupil with a deleted row, then one with a single row
    edited([&](std::vector<std::string> &c, int) {
        if (upns.size() < 2 && c[Dol].empty() && idOfUpn.count(c[Upn]) && inEarlier.count(idOfUpn.at(c[Upn])))
            upns.push_back(c[Upn]);
    });
    ASSERT_EQ(upns.size(), 2u);
    const std::string deleted = idOfUpn.at(upns[0]), single = idOfUpn.at(upns[1]);
    dbf::CursorOptions o;
    o.password = t.ctx.tablePassword();
    std::string deletedSurname;
    {
        dbf::Cursor c;
        c.open(earlier, o);
        ASSERT_TRUE(c.locate("PUPIL_ID", dbf::Value::number(std::stod(deleted))));
        deletedSurname = core::trimmedText(c, "SURNAME");
        c.deleteRecord();
        c.append();
        c.setField("PUPIL_ID", dbf::Value::number(std::stod(deleted)));
        c.setField("SURNAME", dbf::Value::text("AFTER THE DELETED"));
        c.post();
    }
    const std::string path = edited([&](std::vector<std::string> &c, int) {
        if (c[Upn] == upns[0]) c[Surname] = "Renamed-First";
        if (c[Upn] == upns[1]) c[Surname] = "Renamed-Second";
    });
    ASSERT_TRUE(import(path)) << all();

    using Rows = std::vector<std::pair<bool, std::string>>;  // in record order: deleted, surname
    Rows rowsOfDeleted, rowsOfSingle;
    dbf::Cursor c;
    o.naturalOrder = true;
    c.open(earlier, o);
    c.setShowDeleted(true);
    for (bool on = c.first(); on; on = c.next()) {
        const double id = c.field("PUPIL_ID").asNumber();
        if (id == std::stod(deleted)) rowsOfDeleted.emplace_back(c.isDeleted(), core::trimmedText(c, "SURNAME"));
        if (id == std::stod(single)) rowsOfSingle.emplace_back(c.isDeleted(), core::trimmedText(c, "SURNAME"));
    }
    ASSERT_NE(deletedSurname, "RENAMED-FIRST");
    EXPECT_EQ(rowsOfDeleted, (Rows{{true, deletedSurname}, {false, "RENAMED-FIRST"}}));
    EXPECT_EQ(rowsOfSingle, (Rows{{false, "RENAMED-SECOND"}}));
    EXPECT_EQ(c.check(), std::vector<std::string>{});
}

// Every order of INTERIM.DBF as a run left it, read by a later open (which builds the tags the
// run never read): each holds every record once, in key order, and the check finds no index out
// of step with the records.
void expectInterimOrdersSound(const std::string &path, const std::string &password) {
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = password;
    o.naturalOrder = true;
    c.open(path, o);
    std::size_t records = 0;
    for (bool on = c.first(); on; on = c.next()) ++records;
    EXPECT_GT(records, 0u);
    for (const char *tag : {"NAME", "UPN", "FUPN_UPN", "STATUS_NAM", "PUPIL_ID"}) {
        SCOPED_TRACE(tag);
        c.setOrder(tag);
        std::set<std::uint32_t> seen;
        std::string last;
        for (bool on = c.first(); on; on = c.next()) {
            const std::string key = c.keyValue(tag);
            EXPECT_LE(last, key) << "record " << c.recno();
            last = key;
            seen.insert(c.recno());
        }
        EXPECT_EQ(seen.size(), records);
    }
    EXPECT_TRUE(c.verifyIndexes().empty());
}

TEST_F(LaPupilImportTest, LeaversAroundTheFifteenthOfAugustAndAChangedSchool) {
    std::set<std::string> schools;
    edited([&](std::vector<std::string> &c, int) { schools.insert(c[0]); });
    ASSERT_GE(schools.size(), 2u);
    std::string leftOn14, leftOn15, moved, movedTo;
    const std::string path = edited([&](std::vector<std::string> &c, int line) {
        if (c[9].empty() && line == 4) c[9] = "2010-08-14", leftOn14 = c[1];
        if (c[9].empty() && line == 5) c[9] = "2010-08-15", leftOn15 = c[1];
        if (line == 6) {
            moved = c[1];
            movedTo = *schools.begin() != c[0] ? *schools.begin() : *schools.rbegin();
            c[0] = movedTo;
        }
    });
    // Statuses are kept in INTERIM.DBF after the run.
    t.ui.byText = {{"Are you certain that the pupil data", ui::Button::No}};
    EXPECT_FALSE(import(path));
    std::map<std::string, Row> staged;
    for (const Row &r : t.rows("Data/IMP/INTERIM.DBF")) staged[r.at("UPN")] = r;
    ASSERT_FALSE(leftOn14.empty());
    EXPECT_EQ(staged.count(leftOn14), 0u);
    ASSERT_EQ(staged.count(leftOn15), 1u);
    ASSERT_EQ(staged.count(moved), 1u);
    EXPECT_EQ(staged.at(moved).at("STATUS"), "4");
    EXPECT_EQ(staged.at(moved).at("SCHOOL_NUM"), movedTo);
    EXPECT_NE(staged.at(moved).at("TARLO_SCHL"), movedTo);
    expectInterimOrdersSound(t.data("Data/IMP/INTERIM.DBF"), t.ctx.tablePassword());
}

TEST_F(LaPupilImportTest, AFileWhoseEveryPupilMatchesGoesStraightToTheYearChecks) {
    const std::string path = edited([](std::vector<std::string> &c, int) {
        if (c[3].ends_with("-Jones")) c[3].resize(c[3].size() - 6);
        if (c[3].starts_with("New")) c = {};
    });
    ASSERT_TRUE(import(path)) << all();
    EXPECT_EQ(previews, std::vector<std::string>{"BasicRep CSVData"});
    EXPECT_TRUE(confirm.intros.empty());
    EXPECT_FALSE(shown("Whilst "));
    // The run read no STATUS_NAM order (no report): a later reader builds it from the statuses.
    expectInterimOrdersSound(t.data("Data/IMP/INTERIM.DBF"), t.ctx.tablePassword());
}

TEST_F(LaPupilImportTest, NothingOnRollStopsBeforeMatchingAndChangesNothing) {
    const auto before = shell::test::snapshot(t.data("Data/PPD"));
    const std::string path = edited([](std::vector<std::string> &c, int) { c[8] = "2011-03-02"; });  // admitted tomorrow
    EXPECT_FALSE(import(path));
    EXPECT_TRUE(shown("Your CSV pupil data file does not include any pupils whose date of admission is today or "
                      "earlier and whose leaving date is after 15th August 2010 and whose NC Year is Y14 or below - "
                      "import of data from CSV file aborted"));
    for (const auto &[f, bytes] : shell::test::snapshot(t.data("Data/PPD")))
        if (f.ends_with(".dbf") || f.ends_with(".DBF")) EXPECT_EQ(bytes, before.at(f)) << f;
}

// The LA's file keeps the limits of its column table, the table the help's CSV pupil data document
// prints: an empty value is refused exactly where the table says required, and a valid value made
// one character longer than the table's width is refused. A run that passes stops at the question
// after the matching.
TEST_F(LaPupilImportTest, EachColumnKeepsTheLimitsOfItsColumnTable) {
    const std::vector<std::string> names = laCsvPupilColumns();
    const auto at = [&names](const std::string &name) {
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    std::vector<std::string> base;
    edited([&](std::vector<std::string> &c, int) {
        if (base.empty() && c.size() == names.size() && c[at("DOL")].empty() && !c[at("NCYEAR")].empty()) base = c;
    });
    ASSERT_EQ(base.size(), names.size());
    t.ui.byText = {{"Do you wish to proceed with using the data just displayed", ui::Button::No}};
    int runs = 0;
    const auto refused = [&](const std::vector<std::string> &row) {
        const std::string path = t.file("columns-" + std::to_string(++runs) + ".csv");
        shell::test::writeBytes(path, csvLine(names) + csvLine(row));
        previews.clear();
        EXPECT_FALSE(import(path));
        return std::find(previews.begin(), previews.end(), "BasicRep CSVData") == previews.end();
    };
    ASSERT_FALSE(refused(base)) << all();
    for (const CsvPupilColumn &column : csvPupilColumnTable(CsvPupilEdition::LaModule)) {
        SCOPED_TRACE(column.name);
        std::vector<std::string> empty = base;
        empty[at(column.name)].clear();
        EXPECT_EQ(refused(empty), column.required != CsvRequired::No) << all();
        if (column.required == CsvRequired::WhileOnRoll) {
            empty[at("DOL")] = "2011-01-31";
            EXPECT_FALSE(refused(empty)) << "a leaver" << all();
        }
        std::vector<std::string> wide = base;
        const std::string &valid = base[at(column.name)];
        wide[at(column.name)] = valid.empty() ? std::string(column.width + 1, 'X')
                                              : valid + std::string(column.width + 1 - valid.size(), '1');
        // A date is read from its first ten characters: what follows a valid date is not read.
        const bool readPastTheDate =
            (column.name == "DOB" || column.name == "DOA" || column.name == "DOL") && !valid.empty();
        EXPECT_EQ(refused(wide), !readPastTheDate) << wide[at(column.name)];
    }
}

TEST_F(LaPupilImportTest, ABadRowStopsTheImportWithItsMessage) {
    const std::string path = edited([](std::vector<std::string> &c, int line) {
        if (line == 3) c[23] = "Special School Unit";
    });
    EXPECT_FALSE(import(path));
    EXPECT_TRUE(shown("Value found in PROVISION column is not a valid provision value"));
    EXPECT_TRUE(shown("(Special school/Mainstream school/Resourced provision/Special unit/Pupil referral unit "
                      "expected)\r\rCSV import aborted."));
}

// Other needs left blank in the file are not given: the census needs give the row's needs. A
// need the file gives must still be known.
TEST_F(LaPupilImportTest, BlankOtherNeedsAreNotGivenButUnknownOnesAreRefused) {
    std::string upn;
    const std::string blank = edited([&](std::vector<std::string> &c, int line) {
        c[21] = c[22] = "";
        if (line == 3) {
            upn = c[1];
            c[17] = "ASD", c[18] = c[19] = "";
        }
    });
    ASSERT_TRUE(import(blank)) << all();
    std::string id;
    for (const Row &p : t.rows("Data/PPD/Pupils.dbf"))
        if (p.at("UPN") == upn) id = p.at("PUPIL_ID");
    ASSERT_FALSE(id.empty()) << upn;
    for (const Row &r : t.rows("Data/PPD/2011.dbf"))
        if (r.at("PUPIL_ID") == id) {
            EXPECT_EQ(r.at("OTHERNEED1"), "ASD");
            EXPECT_EQ(r.at("OTHERNEED2"), "None");
        }

    const auto before = shell::test::snapshot(t.data("Data/PPD"));
    const std::string unknown = edited(
        [](std::vector<std::string> &c, int line) {
            c[21] = c[22] = "";
            if (line == 3) c[21] = "XYZ";
        },
        "unknown.csv");
    EXPECT_FALSE(import(unknown));
    ASSERT_FALSE(t.errorLists.empty());
    const auto &lines = t.errorLists.back();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ERROR - Records with invalid other categories of need found"),
              lines.end())
        << all();
    for (const auto &[f, bytes] : shell::test::snapshot(t.data("Data/PPD")))
        if (f.ends_with(".dbf") || f.ends_with(".DBF")) EXPECT_EQ(bytes, before.at(f)) << f;
}

TEST_F(LaPupilImportTest, AWriteFailingPartWayPutsTheRestorePointBack) {
    PupilImportServices s = services();
    std::map<std::string, std::string> atRestorePoint;
    const auto make = s.bulk.createRestorePoint;
    s.bulk.createRestorePoint = [&, make](std::string_view type, std::string &archive) {
        const bool made = make(type, archive);
        for (const char *area : {"Data/PPD", "Data/AUD"})
            for (const auto &[f, bytes] : shell::test::snapshot(t.data(area))) atRestorePoint[f] = bytes;
        return made;
    };
    s.bulk.beforeRecord = [](int n) {
        if (n == 10) throw std::runtime_error("the disk is full");
    };
    EXPECT_FALSE(import(files + "/pupils_la.csv", s));
    EXPECT_TRUE(shown("the disk is full"));
    ASSERT_FALSE(atRestorePoint.empty());
    for (const char *area : {"Data/PPD", "Data/AUD"})
        for (const auto &[f, bytes] : shell::test::snapshot(t.data(area)))
            if (f.ends_with(".dbf") || f.ends_with(".DBF")) EXPECT_EQ(bytes, atRestorePoint[f]) << f;
    EXPECT_FALSE(shown("successfully"));
}

// The matching only reads the pupil tables: its marks of the pupils it took (TO_PRINT of the register
// and of the year, the year's being what "Select pupils for TARLO assessment" ticks) are written with
// the refresh, after its restore point. A refresh declined after the matching, or whose write fails
// and is put back, leaves every table as it was before it began.
TEST_F(LaPupilImportTest, TheMatchChangesNoPupilTableUntilTheRefreshWrites) {
    struct Case {
        const char *name;
        const char *declined;  // the question answered No
        bool writeFails;
    };
    const Case cases[] = {
        {"declined after the data were shown", "Do you wish to proceed with using the data just displayed", false},
        {"declined at the last question", "Are you certain that the pupil data", false},
        {"the write fails part-way", nullptr, true},
    };
    // No pupil is marked to begin with, so that marks made too early show.
    for (const char *table : {"Data/PPD/Pupils.dbf", "Data/PPD/2011.dbf"}) {
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = t.ctx.tablePassword();
        o.naturalOrder = true;
        c.open(t.data(table), o);
        for (c.first(); !c.eof(); c.next()) {
            c.edit();
            c.setField("TO_PRINT", dbf::Value::logical(false));
            c.post();
        }
    }
    const auto tables = [this] {
        std::map<std::string, std::string> bytes;
        for (const char *area : {"Data/PPD", "Data/AUD"})
            for (const auto &[f, b] : shell::test::snapshot(t.data(area)))
                if (f.ends_with(".dbf") || f.ends_with(".DBF")) bytes[f] = b;
        return bytes;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = tables();
        PupilImportServices s = services();
        t.ui.byText.clear();
        if (c.declined) t.ui.byText = {{c.declined, ui::Button::No}};
        if (c.writeFails)
            s.bulk.beforeRecord = [](int n) {
                if (n == 10) throw std::runtime_error("the disk is full");
            };
        EXPECT_FALSE(import(files + "/pupils_la.csv", s)) << all();
        if (c.declined) EXPECT_TRUE(shown(c.declined));
        if (c.writeFails) EXPECT_TRUE(shown("the disk is full"));
        const auto after = tables();
        for (const auto &[f, b] : before) EXPECT_TRUE(after.at(f) == b) << f;
    }
    // Written, the marks follow the match.
    t.ui.byText.clear();
    ASSERT_TRUE(import(files + "/pupils_la.csv")) << all();
    std::size_t marked = 0;
    for (const Row &r : t.rows("Data/PPD/Pupils.dbf")) marked += r.at("TO_PRINT") == "T";
    EXPECT_GT(marked, 0u);
}

// The refresh's restore point is recorded in the data folder's journal before the first row is
// written, so that a kill from there on is undone at the next start, and the record goes once the
// refresh is complete or put back: no record stays while the program goes on.
TEST_F(LaPupilImportTest, TheRestorePointIsRecordedAsTheUndoWhileTheRowsAreWritten) {
    const std::string root = t.tree.root();
    struct Case {
        const char *what;
        int failAt;  // 0: the refresh completes
    };
    for (const Case c : {Case{"a failure at the tenth row", 10}, Case{"a complete refresh", 0}}) {
        SCOPED_TRACE(c.what);
        PupilImportServices s = services();
        std::string archive;
        const auto make = s.bulk.createRestorePoint;
        s.bulk.createRestorePoint = [&, make](std::string_view type, std::string &made) {
            EXPECT_TRUE(core::interruptedWork(root).empty());
            const bool ok = make(type, made);
            archive = made;
            return ok;
        };
        std::vector<core::JournalEntry> duringWrite;
        s.bulk.beforeRecord = [&](int n) {
            if (n == 1) duringWrite = core::interruptedWork(root);
            if (n == c.failAt) throw std::runtime_error("the disk is full");
        };
        EXPECT_EQ(import(files + "/pupils_la.csv", s), c.failAt == 0) << all();
        ASSERT_EQ(duringWrite.size(), 1u);
        EXPECT_EQ(duringWrite[0].restorePoint, archive);
        // The LA's refresh, named as the next start would name it had it been stopped here.
        EXPECT_EQ(duringWrite[0].description, "the import or refresh of the LA's pupil data from a CSV file");
        EXPECT_EQ(duringWrite[0].areas, core::daPupilData | core::daAudit);
        EXPECT_TRUE(core::interruptedWork(root).empty());
    }
}

// The LA's refresh on a disk that fills up once its restore point is made, leaving `left` bytes: at
// whatever write it stops (a row, an index page, the History, the import log), the restore point is
// put back at once, the user is told in plain words, and the tables are those of the restore point,
// each sound; with the space freed the same file imports.
class LaFullDiskTest : public ::testing::TestWithParam<std::uint64_t> {
protected:
    LaFullDiskTest() {
        t.emplace(mkdemo::InstallType::La, 300, [this](shell::test::StartupTree &tree) {
            disk = std::make_unique<tarlo::test::SmallDisk>(tree.data("Data"), std::uint64_t(12) << 20);
        });
        mkdemo::writeImportFiles(t->tree.options, t->file("import"));
        t->ui.answerByText = true;
    }
    // The small disk goes first: the tree's folder is removed once nothing is mounted in it.
    ~LaFullDiskTest() override { disk.reset(); }

    std::unique_ptr<tarlo::test::SmallDisk> disk;
    std::optional<PupilImportTree> t;

    struct Confirming : validation::MatchServices {
        void previewMatchReport(std::string_view) override {}
        bool confirmMatches(validation::MatchUpnConfirmation &) override { return true; }
    } confirm;

    PupilImportServices services() {
        PupilImportServices s;
        s.confirmExclusiveUse = [] { return true; };
        s.clock = [] { return kToday; };
        s.validate = [this](validation::ValidationDataSet &d, std::string_view mode, const core::ImportRun *run) {
            return t->validate(d, mode, run);
        };
        s.bulk = core::standardBulkWriteSteps(core::liveFileParts(t->ctx), t->ui, {});
        s.previewReport = [](std::string_view, std::string_view) {};
        s.confirmMatches = &confirm;
        return s;
    }
    bool import(const PupilImportServices &s) {
        t->ui.file = t->file("import") + "/pupils_la.csv";
        core::AuditMethodScope method(t->ctx.audit, core::auditMethodId(t->ctx.audit, "AUD_PupilsCSV"));
        return ImportCsvPupilDataLaModule(pupilImportParts(t->ctx), t->ui, "CSVData", s);
    }
    // The pupil data and audit tables and indexes.
    std::map<std::string, std::string> tables() {
        std::map<std::string, std::string> out;
        for (const char *area : {"Data/PPD", "Data/AUD"})
            for (const auto &[f, bytes] : shell::test::snapshot(t->data(area))) out[f] = bytes;
        return out;
    }
    std::string said() {
        std::string out;
        for (const auto &m : t->ui.messages()) out += "\n  shown: " + m.text.substr(0, 300);
        return out;
    }
};

TEST_P(LaFullDiskTest, TheRefreshIsPutBackAtOnceAndSaysTheDiskIsFull) {
    if (!disk->usable()) GTEST_SKIP() << "no small disk for a full-disk run: " << disk->why();
    PupilImportServices s = services();
    std::map<std::string, std::string> atRestorePoint;
    const auto make = s.bulk.createRestorePoint;
    s.bulk.createRestorePoint = [&, make](std::string_view type, std::string &archive) {
        const bool made = make(type, archive);
        atRestorePoint = tables();
        disk->fillLeaving(GetParam());
        return made;
    };
    const auto logRows = t->rows("Data/AUD/ImportLog.dbf").size();
    EXPECT_FALSE(import(s)) << said();
    ASSERT_FALSE(atRestorePoint.empty()) << "the disk filled before the restore point" << said();
    ASSERT_FALSE(t->ui.messages().empty());
    EXPECT_EQ(t->ui.messages().back().text, std::string(core::kDiskFullText)) << said();
    EXPECT_EQ(tables(), atRestorePoint);
    for (const auto &[path, bytes] : tables()) {
        EXPECT_EQ(path.find(core::kPutBackSuffix), std::string::npos) << path;
        if (!path.ends_with(".dbf") && !path.ends_with(".DBF")) continue;
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = t->ctx.tablePassword();
        o.readOnly = true;
        c.open(path, o);
        const auto faults = c.check();
        EXPECT_TRUE(faults.empty()) << path << ": " << faults.front();
    }

    // Space freed, the same file refreshes the data and logs it once.
    disk->removeFiller();
    ASSERT_TRUE(import(services())) << said();
    EXPECT_EQ(t->rows("Data/AUD/ImportLog.dbf").size(), logRows + 1);
}

INSTANTIATE_TEST_SUITE_P(BytesLeft, LaFullDiskTest, ::testing::Values(0, 8 << 10, 64 << 10),
                         [](const auto &info) { return std::to_string(info.param >> 10) + "k"; });

// The demo generator's hostile files through the whole LA import: each refused with a message,
// no pupil table changed.
TEST_F(LaPupilImportTest, HostileFilesAreRefusedBeforeAnyPupilTableChanges) {
    mkdemo::DemoOptions school = t.tree.options;
    school.type = mkdemo::InstallType::School;
    const std::string hostile = t.file("hostile");
    mkdemo::writeImportFiles(school, hostile);
    const auto before = shell::test::snapshot(t.data("Data/PPD"));
    int refused = 0;
    for (const auto &entry : std::filesystem::directory_iterator(hostile)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("hostile_")) continue;
        SCOPED_TRACE(name);
        const std::size_t messages = t.ui.messages().size();
        EXPECT_FALSE(import(entry.path().string()));
        EXPECT_GT(t.ui.messages().size(), messages);
        ++refused;
    }
    EXPECT_GE(refused, 8);
    for (const auto &[f, bytes] : shell::test::snapshot(t.data("Data/PPD")))
        if (f.ends_with(".dbf") || f.ends_with(".DBF")) EXPECT_EQ(bytes, before.at(f)) << f;
}

// The review over staged statuses: the match is serious with status 1, or 0 together with 4.
TEST_F(LaPupilImportTest, WhenTheMatchIsSerious) {
    struct Case {
        std::vector<int> statuses;
        bool serious;
        int lowest;
    };
    // Statuses staged out of order too: the lowest is found wherever it stands.
    const Case cases[] = {{{1, 5}, true, 1},       {{0, 5}, false, 0}, {{4, 5}, false, 4},
                          {{0, 4, 5}, true, 0},    {{5, 5}, false, 5}, {{5, 1}, true, 1},
                          {{5, 4, 0}, true, 0},    {{5, 4}, false, 4}};
    core::TableComponent &interim = t.ctx.dmImport.taInterim;
    interim.setExclusive(true);
    interim.open();
    for (const Case &c : cases) {
        interim.zap();
        int n = 0;
        for (int status : c.statuses) {
            interim.append();
            core::CursorRecord r(interim);
            r.set(fields::Interim::UPN, "A12345678901" + std::to_string(n++));
            r.set(fields::Interim::STATUS, status);
            interim.post();
        }
        // A leaver with no match counts for nothing.
        interim.append();
        core::CursorRecord r(interim);
        r.set(fields::Interim::STATUS, 1);
        r.set(fields::Interim::DOL, dbf::Date::fromYmd(2010, 12, 1));
        interim.post();
        const LaMatchReview review = reviewLaMatch(interim);
        EXPECT_EQ(review.serious(), c.serious) << c.statuses[0];
        EXPECT_EQ(review.lowest, c.lowest);
        EXPECT_EQ(review.eligible, static_cast<int>(c.statuses.size()));
    }
    interim.close();
    interim.setExclusive(false);
}

// Lines a file may hold that the staging takes as they are: a surname holding a comma (quoted), a
// forename in decomposed UTF-8 (staged composed), a line that stops after its NC year (the columns
// after it blank), and three pupils the staging drops: a leaver before 15 August of the year before,
// an early years pupil and a pupil admitted after today. The import is stopped at the question
// after the data report, and every record of INTERIM.DBF (deleted ones too) is compared with what
// its line says.
TEST_F(LaPupilImportTest, AwkwardLinesAreStagedAsTheySayAndThePupilsOffRollDropped) {
    std::istringstream in(read(files + "/pupils_la.csv"));
    std::string header, line;
    std::getline(in, header);
    if (!header.empty() && header.back() == '\r') header.pop_back();
    std::vector<std::vector<std::string>> lines;
    while (lines.size() < 6 && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(imports::splitCsvLine(line));
    }
    ASSERT_EQ(lines.size(), 6u);
    enum Cols { School = 0, Upn = 1, Surname = 3, Forename = 4, Doa = 8, Dol = 9, NcYear = 10, Fsm = 11 };
    for (auto &cells : lines) {
        cells[Doa] = "2005-09-01";
        cells[Dol] = "";
        cells[NcYear] = "5";
    }
    lines[0][Surname] = "O'Neill, Smith";
    lines[1][Forename] = "Zoe\xCC\x81";  // e and a combining acute accent
    lines[2].resize(NcYear + 1);
    lines[3][Dol] = "2010-07-31";
    lines[4][NcYear] = "E2";
    lines[5][Doa] = "2011-03-02";
    std::string text = header + "\r\n";
    for (const auto &cells : lines) text += csvLine(cells);
    ASSERT_NE(text.find("\"O'Neill, Smith\""), std::string::npos);
    shell::test::writeBytes(t.file("awkward.csv"), text);

    t.ui.byText = {{"Do you wish to proceed with using the data just displayed", ui::Button::No}};
    EXPECT_FALSE(import(t.file("awkward.csv"))) << all();

    struct Staged {
        bool deleted;
        std::map<std::string, std::string> fields;
    };
    std::vector<Staged> staged;
    {
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = t.ctx.tablePassword();
        o.naturalOrder = true;
        c.open(t.data("Data/IMP/INTERIM.DBF"), o);
        c.setShowDeleted(true);
        for (bool on = c.first(); on; on = c.next()) {
            Staged s{c.isDeleted(), {}};
            for (const char *f : {"UPN", "SCHOOL_NUM", "SURNAME", "FORENAME", "NC_YEAR", "FSM", "IN_CARE",
                                  "ETHNICITY", "FIRST_LANG", "PROVISION", "DOL"}) {
                std::string v(c.record().stored(c.fieldIndex(f)));
                v.erase(v.find_last_not_of(' ') + 1);
                s.fields[f] = v;
            }
            staged.push_back(std::move(s));
        }
    }
    ASSERT_EQ(staged.size(), lines.size()) << all();
    const auto truth = [](const std::string &cell) {
        const std::string u = dbf::upperAscii(cell);
        return u == "TRUE" || u == "1" ? "T" : "F";
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Staged &s = staged[i];
        SCOPED_TRACE("line " + std::to_string(i + 1));
        EXPECT_EQ(s.deleted, i >= 3);
        EXPECT_EQ(s.fields.at("UPN"), lines[i][Upn]);
        EXPECT_EQ(s.fields.at("SCHOOL_NUM"), lines[i][School]);
        // A leaver's NC year is not staged.
        EXPECT_EQ(s.fields.at("NC_YEAR"), i == 3 ? "" : i == 4 ? "E2" : "Y05");
        EXPECT_EQ(s.fields.at("FSM"), lines[i].size() > Fsm ? truth(lines[i][Fsm]) : "F");
    }
    EXPECT_EQ(staged[0].fields.at("SURNAME"), "O'NEILL, SMITH");
    EXPECT_EQ(staged[1].fields.at("FORENAME"), "Zo\xC3\xA9");
    EXPECT_EQ(staged[3].fields.at("DOL"), "20100731");
    for (const char *f : {"IN_CARE"}) EXPECT_EQ(staged[2].fields.at(f), "F") << f;
    for (const char *f : {"ETHNICITY", "FIRST_LANG", "PROVISION"}) EXPECT_EQ(staged[2].fields.at(f), "") << f;
}


// The check after the refresh does not read again the tables the refresh left alone since the check
// before found them sound (one held open meanwhile, which a check that reads it cannot have, does
// not stop it), and mends an index changed by hand between the checks with its size and time kept.
TEST_F(LaPupilImportTest, TheCheckAfterARefreshSparesOnlyWhatNothingWroteToSinceTheCheckBefore) {
    const std::string held = t.data("Data/AUD/History_2010.dbf");
    const std::string classes = t.data("Data/PPD/Classes.dbf");
    const std::string classesIndex = t.data("Data/PPD/Classes.nsx");
    tarlo::test::waitTillSettled(t.data("Data"));
    PupilImportServices s = services();
    dbf::Cursor other;
    const auto make = s.bulk.createRestorePoint;
    s.bulk.createRestorePoint = [&, make](std::string_view type, std::string &archive) {
        // Between the checks, as the refresh writes.
        dbf::CursorOptions shared;
        shared.password = t.ctx.tablePassword();
        other.open(held, shared);
        const auto size = std::filesystem::file_size(classesIndex);
        const struct timespec written = tarlo::test::lastWriteOf(classesIndex);
        auto nsx = dbf::index::NsxFile::open(classesIndex, {.password = t.ctx.tablePassword(), .exclusive = true});
        nsx->clearTag(nsx->tags().front().name);
        nsx->close();
        EXPECT_EQ(std::filesystem::file_size(classesIndex), size);
        tarlo::test::setLastWrite(classesIndex, written);
        return make(type, archive);
    };
    ASSERT_TRUE(import(files + "/pupils_la.csv", s)) << all();
    other.close();
    EXPECT_EQ(t.ui.lastMessage().text,
              "Import or refresh of pupil data in TARLO from your CSV file has been successfully completed.")
        << all();
    EXPECT_FALSE(shown("found faults")) << all();
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = t.ctx.tablePassword();
    o.naturalOrder = true;
    c.open(classes, o);
    EXPECT_GT(c.recordCount(), 0u);
    EXPECT_TRUE(c.verifyIndexes().empty());
}

// The refresh makes its staging tables anew before it reads them, so that whatever they hold when
// it starts, damaged or not, neither stops it nor changes what it does: the check before it leaves
// them out, and the check after it finds them sound.
struct StagingDamage {
    const char *name;
    const char *file;
    bool truncate;  // cut short, else every byte overwritten
};
void PrintTo(const StagingDamage &d, std::ostream *os) { *os << d.name; }

class LaStagingDamageTest : public LaPupilImportTest, public ::testing::WithParamInterface<StagingDamage> {};

TEST_P(LaStagingDamageTest, NeitherStopsNorChangesTheRefresh) {
    const StagingDamage &d = GetParam();
    const std::string damaged = t.data(d.file);
    ASSERT_TRUE(std::filesystem::exists(damaged));
    if (d.truncate)
        std::filesystem::resize_file(damaged, 100);
    else
        shell::test::writeBytes(damaged, std::string(std::filesystem::file_size(damaged), 'Z'));
    ASSERT_TRUE(import(files + "/pupils_la.csv")) << all();
    EXPECT_EQ(t.ui.lastMessage().text,
              "Import or refresh of pupil data in TARLO from your CSV file has been successfully completed.")
        << all();
    EXPECT_FALSE(shown("found faults")) << all();
    int renamed = 0, fresh = 0;
    for (const Row &r : t.rows("Data/PPD/Pupils.dbf")) {
        renamed += r.at("SURNAME").ends_with("-JONES");
        fresh += r.at("SURNAME").starts_with("NEW");
    }
    EXPECT_EQ(renamed, 3);
    EXPECT_EQ(fresh, 2);
    // The staging tables hold this refresh's rows, their indexes right.
    std::istringstream csv(read(files + "/pupils_la.csv"));
    std::size_t lines = 0;
    for (std::string line; std::getline(csv, line);) lines += !line.empty() && line != "\r";
    EXPECT_EQ(t.rows("Data/IMP/InterimCSVLA.dbf").size(), lines - 1);
    EXPECT_FALSE(t.rows("Data/IMP/INTERIM.DBF").empty());
    for (const char *staging : {"Data/IMP/INTERIM.DBF", "Data/IMP/InterimCSVLA.dbf"}) {
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = t.ctx.tablePassword();
        o.naturalOrder = true;
        c.open(t.data(staging), o);
        EXPECT_TRUE(c.verifyIndexes().empty()) << staging;
    }
}

INSTANTIATE_TEST_SUITE_P(EachStagingFile, LaStagingDamageTest,
                         ::testing::Values(StagingDamage{"InterimTableOverwritten", "Data/IMP/INTERIM.DBF", false},
                                           StagingDamage{"InterimIndexCutShort", "Data/IMP/INTERIM.NSX", true},
                                           StagingDamage{"LaFileTableCutShort", "Data/IMP/InterimCSVLA.dbf", true},
                                           StagingDamage{"LaFileIndexOverwritten", "Data/IMP/InterimCSVLA.nsx", false}),
                         [](const ::testing::TestParamInfo<StagingDamage> &info) { return std::string(info.param.name); });

TEST(NcYearCounts, WarningsNeedAMajority) {
    EXPECT_FALSE((NcYearCounts{.staged = 10, .higher = 5}).agesWarning());
    EXPECT_TRUE((NcYearCounts{.staged = 10, .higher = 6}).agesWarning());
    EXPECT_TRUE((NcYearCounts{.staged = 10, .lower = 6}).agesWarning());
    EXPECT_FALSE((NcYearCounts{.held = 4, .differing = 2}).heldWarning());
    EXPECT_TRUE((NcYearCounts{.held = 4, .differing = 3}).heldWarning());
}

}  // namespace
}  // namespace tarlo::imports::pupils::test
