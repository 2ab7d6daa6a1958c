// The integrity check of the pupil data: its findings, the tables it examines, its report file
// and its progress.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/ImportRun.h"
#include "core/tables/TableUtilities.h"
#include "tests/core/tables/DataTree.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::core {
namespace {

using tarlo::test::ProgressEvent;
using tarlo::test::ScriptedUserInterface;
using test::DataTree;
using test::num;
using test::txt;

const std::string kHeading =
    "The following issues were identified during TARLO's data integrity checks and the requested action has been "
    "aborted:\r\r";

// Two pupils, both in the current and last year's tables and in the GCSE table; the counter
// has issued 12 identifiers.
struct PupilTree {
    DataTree tree;
    std::string pupils = tree.make("taPupils");
    std::string counter = tree.make("taPupilCounter");
    std::string current = tree.make("taMinus0", 2025);
    std::string last = tree.make("taMinus1", 2024);
    std::string gcse = tree.make("taGcse");
    std::unique_ptr<AppContext> ctx;

    PupilTree() {
        tree.append(pupils, {{{"PUPIL_ID", num(10)}, {"UPN", txt("A123456789012")}},
                             {{"PUPIL_ID", num(11)}, {"UPN", txt("B123456789012")}}});
        tree.append(counter, {{{"NXTPUPILID", num(12)}}});
        for (const std::string &t : {current, last, gcse})
            tree.append(t, {{{"PUPIL_ID", num(10)}}, {{"PUPIL_ID", num(11)}}});
    }

    AppContext &context() {
        ctx = tree.context();
        ctx->installation.SchoolNumber = "1234567";
        ctx->years.YearsSince2000 = 1;  // slots 0 and 1 are examined
        ctx->dmPupilData.taMinus(0).setYear(2025);
        ctx->dmPupilData.taMinus(1).setYear(2024);
        return *ctx;
    }
};

// The finding lines of a report, without its heading and the lines about the report file.
std::vector<std::string> findings(const std::string &report) {
    std::vector<std::string> lines;
    if (report.rfind(kHeading, 0) != 0) return {"(no heading) " + report};
    std::istringstream in(report.substr(kHeading.size()));
    for (std::string line; std::getline(in, line, '\r');) {
        if (line.empty() || line.rfind("A record of these messages", 0) == 0) break;
        lines.push_back(line);
    }
    return lines;
}

struct FindingCase {
    const char *name;
    std::function<void(PupilTree &)> spoil;
    std::vector<std::string> lines;
};

// Marks deleted the records of the table whose PUPIL_ID is `id`.
void deleteRecords(const PupilTree &t, const std::string &path, double id) {
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = t.tree.password();
    c.open(path, o);
    for (bool more = c.first(); more;) {
        if (c.field("PUPIL_ID").asNumber() == id) {
            c.deleteRecord();
            more = !c.eof();
        } else {
            more = c.next();
        }
    }
    c.close();
}

// Each kind of fault the checks know, with the lines it gives.
const std::vector<FindingCase> &faultCases() {
    static const std::vector<FindingCase> cases = {
        {"sound data", [](PupilTree &) {}, {}},
        {"two pupils with one UPN give one duplicate line",
         [](PupilTree &t) {
             t.tree.append(t.pupils, {{{"PUPIL_ID", num(12)}, {"UPN", txt("A123456789012")}}});
         },
         {"Table: Pupils.dbf contains records with duplicate \"UPN\" values."}},
        {"a short UPN",
         [](PupilTree &t) {
             t.tree.append(t.pupils, {{{"PUPIL_ID", num(12)}, {"UPN", txt("C12")}}});
         },
         {"Table: Pupils.dbf contains records with blank or invalid \"UPN\" values."}},
        {"an identifier of 0 in a year table",
         [](PupilTree &t) {
             t.tree.append(t.current, {{{"PUPIL_ID", num(0)}}});
         },
         {"Table: 2025.dbf contains records with blank or invalid \"PUPIL_ID\" values.",
          "Table: 2025.dbf contains orphaned records."}},
        {"a year record twice",
         [](PupilTree &t) {
             t.tree.append(t.last, {{{"PUPIL_ID", num(11)}}});
         },
         {"Table: 2024.dbf contains records with duplicate \"PUPIL_ID\" values."}},
        {"a GCSE record without its pupil",
         [](PupilTree &t) {
             t.tree.append(t.gcse, {{{"PUPIL_ID", num(5)}}});
         },
         {"Table: Gcse.dbf contains orphaned records."}},
        // As text the right-aligned "      13" sorts below "9"; as numbers 13 is above the counter.
        {"identifiers above the counter, compared as numbers",
         [](PupilTree &t) {
             t.tree.append(t.pupils, {{{"PUPIL_ID", num(13)}, {"UPN", txt("D123456789012")}}});
             t.tree.append(t.current, {{{"PUPIL_ID", num(13)}}});
         },
         {"Table: Pupils.dbf contains inconsistent PupilId values.",
          "Table: 2025.dbf contains inconsistent PupilId values."}},
        // The longest identifiers the field holds are looked up as the register's tag keys them.
        {"identifiers of eight digits",
         [](PupilTree &t) {
             t.tree.append(t.pupils, {{{"PUPIL_ID", num(99999999)}, {"UPN", txt("G123456789012")}}});
             t.tree.append(t.current, {{{"PUPIL_ID", num(99999999)}}});
             t.tree.append(t.last, {{{"PUPIL_ID", num(99999998)}}});
         },
         {"Table: Pupils.dbf contains inconsistent PupilId values.",
          "Table: 2025.dbf contains inconsistent PupilId values.",
          "Table: 2024.dbf contains inconsistent PupilId values.", "Table: 2024.dbf contains orphaned records."}},
        {"an empty counter",
         [](PupilTree &t) {
             std::filesystem::remove(t.counter);
             t.counter = t.tree.make("taPupilCounter");
         },
         {"PupilId sequence value in PupilCounter is invalid.",
          "Table: Pupils.dbf contains inconsistent PupilId values.",
          "Table: 2025.dbf contains inconsistent PupilId values.",
          "Table: 2024.dbf contains inconsistent PupilId values.",
          "Table: Gcse.dbf contains inconsistent PupilId values."}},
        {"a negative identifier and a blank UPN in the register",
         [](PupilTree &t) {
             t.tree.append(t.pupils, {{{"PUPIL_ID", num(-3)}}});
         },
         {"Table: Pupils.dbf contains records with blank or invalid \"UPN\" values.",
          "Table: Pupils.dbf contains records with blank or invalid \"PUPIL_ID\" values."}},
        {"a UPN with a blank in front",
         [](PupilTree &t) {
             t.tree.append(t.pupils, {{{"PUPIL_ID", num(12)}, {"UPN", txt(" 123456789012")}}});
         },
         {"Table: Pupils.dbf contains records with blank or invalid \"UPN\" values."}},
        {"two registered pupils with one identifier",
         [](PupilTree &t) {
             t.tree.append(t.pupils, {{{"PUPIL_ID", num(10)}, {"UPN", txt("E123456789012")}}});
         },
         {"Table: Pupils.dbf contains records with duplicate \"PUPIL_ID\" values."}},
        {"a year record without an identifier",
         [](PupilTree &t) {
             t.tree.append(t.last, {{{"SCHOOL_NUM", txt("1234567")}}});
         },
         {"Table: 2024.dbf contains records with blank or invalid \"PUPIL_ID\" values.",
          "Table: 2024.dbf contains orphaned records."}},
        // The checks see what a reader sees: deleted records are gone.
        {"deleted records with faults of their own",
         [](PupilTree &t) {
             t.tree.append(t.pupils, {{{"PUPIL_ID", num(30)}, {"UPN", txt("A123456789012")}}});
             t.tree.append(t.gcse, {{{"PUPIL_ID", num(5)}}, {{"PUPIL_ID", num(0)}}});
             t.tree.append(t.current, {{{"PUPIL_ID", num(10)}}});
             deleteRecords(t, t.pupils, 30);
             deleteRecords(t, t.gcse, 5);
             deleteRecords(t, t.gcse, 0);
             deleteRecords(t, t.current, 10);
         },
         {}},
        {"a deleted pupil's year records",
         [](PupilTree &t) { deleteRecords(t, t.pupils, 11); },
         {"Table: 2025.dbf contains orphaned records.", "Table: 2024.dbf contains orphaned records.",
          "Table: Gcse.dbf contains orphaned records."}},
        {"every fault at once",
         [](PupilTree &t) {
             t.tree.append(t.pupils, {{{"PUPIL_ID", num(0)}, {"UPN", txt("A12")}},
                                      {{"PUPIL_ID", num(0)}, {"UPN", txt("A12")}},
                                      {{"PUPIL_ID", num(90)}, {"UPN", txt("F123456789012")}}});
             for (const std::string &table : {t.current, t.last, t.gcse})
                 t.tree.append(table, {{{"PUPIL_ID", num(-1)}}, {{"PUPIL_ID", num(-1)}}, {{"PUPIL_ID", num(91)}}});
         },
         {"Table: Pupils.dbf contains records with blank or invalid \"UPN\" values.",
          "Table: Pupils.dbf contains records with blank or invalid \"PUPIL_ID\" values.",
          "Table: Pupils.dbf contains records with duplicate \"UPN\" values.",
          "Table: Pupils.dbf contains records with duplicate \"PUPIL_ID\" values.",
          "Table: Pupils.dbf contains inconsistent PupilId values.",
          "Table: 2025.dbf contains records with blank or invalid \"PUPIL_ID\" values.",
          "Table: 2025.dbf contains records with duplicate \"PUPIL_ID\" values.",
          "Table: 2025.dbf contains inconsistent PupilId values.",
          "Table: 2025.dbf contains orphaned records.",
          "Table: 2024.dbf contains records with blank or invalid \"PUPIL_ID\" values.",
          "Table: 2024.dbf contains records with duplicate \"PUPIL_ID\" values.",
          "Table: 2024.dbf contains inconsistent PupilId values.",
          "Table: 2024.dbf contains orphaned records.",
          "Table: Gcse.dbf contains records with blank or invalid \"PUPIL_ID\" values.",
          "Table: Gcse.dbf contains records with duplicate \"PUPIL_ID\" values.",
          "Table: Gcse.dbf contains inconsistent PupilId values.",
          "Table: Gcse.dbf contains orphaned records."}},
    };
    return cases;
}

TEST(CheckDataIntegrity, EachFaultGivesItsLine) {
    const std::vector<FindingCase> &cases = faultCases();
    for (const auto &c : cases) {
        PupilTree t;
        c.spoil(t);
        AppContext &ctx = t.context();
        ScriptedUserInterface ui;
        std::string report;
        const bool ok = CheckDataIntegrity(tableMaintenanceParts(ctx), ui, daPupilData | daAudit, "Pre-export", report);
        EXPECT_EQ(ok, c.lines.empty()) << c.name;
        EXPECT_EQ(findings(report.empty() ? kHeading : report), c.lines) << c.name;
        EXPECT_EQ(std::filesystem::exists(integrityReportPath(ctx.installation, ctx.folders)), !c.lines.empty())
            << c.name;
        EXPECT_FALSE(ui.progress().isShown()) << c.name;
    }
}

// The checks take the records the index check reads; where it reads none of a table (its area is
// not reindexed, or its index is remade whole) they read the table themselves, and find the same.
TEST(CheckDataIntegrity, FindsTheSameWhetherTheIndexCheckReadTheTablesOrNot) {
    struct Route {
        const char *name;
        TDataAreas areas;
        bool spoilIndexes;
    };
    const Route routes[] = {
        {"read by the index check", daPupilData, false},
        {"area not reindexed", daAudit, false},
        {"indexes too damaged to compare", daPupilData, true},
    };
    for (const Route &route : routes) {
        for (const auto &c : faultCases()) {
            SCOPED_TRACE(std::string(route.name) + ": " + c.name);
            PupilTree t;
            c.spoil(t);
            if (route.spoilIndexes)
                for (const std::string &table : {t.pupils, t.current, t.last, t.gcse})
                    std::filesystem::resize_file(std::filesystem::path(table).replace_extension(".nsx"), 700);
            AppContext &ctx = t.context();
            ScriptedUserInterface ui;
            std::string report;
            const bool ok = CheckDataIntegrity(tableMaintenanceParts(ctx), ui, route.areas, "", report);
            EXPECT_EQ(ok, c.lines.empty());
            EXPECT_EQ(findings(report.empty() ? kHeading : report), c.lines);
        }
    }
}

TEST(CheckDataIntegrity, ReportIsSavedUnderTheInstallationsNumber) {
    PupilTree t;
    t.tree.append(t.gcse, {{{"PUPIL_ID", num(5)}}});
    AppContext &ctx = t.context();
    ScriptedUserInterface ui;
    std::string report;
    ASSERT_FALSE(CheckDataIntegrity(tableMaintenanceParts(ctx), ui, daPupilData, "", report));

    // In the data tree's Support folder (made when missing), never in the program folder.
    const std::string path = t.tree.root() + "/Support/TarloDataIntegrityReport_1234567.txt";
    EXPECT_EQ(integrityReportPath(ctx.installation, ctx.folders), path);
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    for (const auto &f : std::filesystem::directory_iterator(t.tree.app()))
        EXPECT_EQ(f.path().filename().string().rfind("TarloDataIntegrityReport", 0), std::string::npos) << f.path();
    EXPECT_EQ(report, kHeading + "Table: Gcse.dbf contains orphaned records.\r" +
                          "\rA record of these messages has been saved to the file \r\"" + path +
                          "\"\r\rPlease forward this report to your support provider for advice.");
    std::ifstream in(path);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, ui::withLineFeeds(report) + "\n");

    ctx.installation.LaModule = true;
    ctx.installation.LaNumber = "881";
    EXPECT_EQ(integrityReportPath(ctx.installation, ctx.folders),
              t.tree.root() + "/Support/TarloDataIntegrityReport_881.txt");
    ctx.installation.VornModule = true;
    ctx.installation.VornNumber = "7";
    EXPECT_EQ(integrityReportPath(ctx.installation, ctx.folders),
              t.tree.root() + "/Support/TarloDataIntegrityReport_7.txt");

    // A report that cannot be saved (a file stands where the folder would be) says so.
    std::filesystem::remove_all(t.tree.root() + "/Support");
    std::ofstream(t.tree.root() + "/Support") << "in the way";
    ctx.installation.VornModule = ctx.installation.LaModule = false;
    ASSERT_FALSE(CheckDataIntegrity(tableMaintenanceParts(ctx), ui, daPupilData, "", report));
    EXPECT_NE(report.find("A record of these messages could not be saved to the file \r\"" + path + "\""),
              std::string::npos)
        << report;
}

TEST(CheckDataIntegrity, OnlyTheYearsSelectedForImportAreExamined) {
    PupilTree t;
    t.tree.append(t.current, {{{"PUPIL_ID", num(0)}}});
    t.tree.append(t.last, {{{"PUPIL_ID", num(-4)}}});
    AppContext &ctx = t.context();
    ImportRun run;
    run.YearsSelectedForImport[1] = true;
    ScriptedUserInterface ui;
    std::string report;
    EXPECT_FALSE(CheckDataIntegrity(tableMaintenanceParts(ctx), ui, daPupilData, "Pre-PIVATS import", report, &run));
    EXPECT_EQ(findings(report),
              (std::vector<std::string>{"Table: 2024.dbf contains records with blank or invalid \"PUPIL_ID\" values.",
                                        "Table: 2024.dbf contains orphaned records."}));
}

// The bar's positions while the tables are verified: it starts again from 0 and moves once per
// check.
std::vector<int> checkPositions(const ScriptedUserInterface &ui) {
    std::vector<int> positions;
    int previous = -1;
    for (const auto &e : ui.progressEvents()) {
        if (e.state.status != "Verifying data integrity...") continue;
        if (previous >= 0 && e.state.position != previous) positions.push_back(e.state.position);
        previous = e.state.position;
    }
    return positions;
}

TEST(CheckDataIntegrity, VornModuleSkipsUpnAndCounterChecks) {
    PupilTree t;
    t.tree.append(t.pupils, {{{"PUPIL_ID", num(40)}, {"UPN", txt("A123456789012")}}});  // Vorn ids come from schools
    t.tree.append(t.current, {{{"PUPIL_ID", num(40)}}});
    AppContext &ctx = t.context();
    ctx.installation.VornModule = true;
    ScriptedUserInterface ui;
    std::string report;
    EXPECT_TRUE(CheckDataIntegrity(tableMaintenanceParts(ctx), ui, daPupilData, "", report)) << report;
    // 2 register checks, 3 for each of the two years and 3 for GCSE: 11 steps to 100.
    const auto positions = checkPositions(ui);
    EXPECT_EQ(positions.size(), 11u);
    EXPECT_EQ(positions.back(), 100);
}

TEST(CheckDataIntegrity, StepsAndProgressOfASchool) {
    PupilTree t;
    AppContext &ctx = t.context();
    ScriptedUserInterface ui;
    std::string report;
    ASSERT_TRUE(CheckDataIntegrity(tableMaintenanceParts(ctx), ui, daPupilData, "Pre-export", report));
    // 6 register checks, 4 for each of the two years and 4 for GCSE: 18 steps to 100.
    const auto positions = checkPositions(ui);
    EXPECT_EQ(positions.size(), 18u);
    EXPECT_EQ(positions.front(), 6);  // 1 of 18, rounded
    EXPECT_EQ(positions.back(), 100);
    const auto &first = ui.progressEvents().front();
    EXPECT_EQ(first.kind, ProgressEvent::Kind::Open);
    EXPECT_EQ(first.state.caption, "Pre-export TARLO data validation");
    EXPECT_EQ(first.state.status, "Please wait for data integrity checks...");
}

TEST(CheckDataIntegrity, ReindexFailureIsTheReport) {
    PupilTree t;
    AppContext &ctx = t.context();
    dbf::Cursor other;
    dbf::CursorOptions o;
    o.password = t.tree.password();
    other.open(t.pupils, o);
    ScriptedUserInterface ui;
    std::string report;
    EXPECT_FALSE(CheckDataIntegrity(tableMaintenanceParts(ctx), ui, daPupilData, "", report));
    EXPECT_EQ(report.rfind("A problem occurred reindexing the tables.\rA record of these messages has been saved", 0),
              0u);
    EXPECT_TRUE(std::filesystem::exists(integrityReportPath(ctx.installation, ctx.folders)));
}

}  // namespace
}  // namespace tarlo::core
