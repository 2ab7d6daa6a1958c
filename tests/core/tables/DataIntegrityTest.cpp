// The integrity check of the pupil data: its findings, the tables it examines, its report file
// and its progress.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/ImportRun.h"
#include "core/dbf/index/NsxFile.h"
#include "core/dbf/os/File.h"
#include "core/tables/ChecksInOneUse.h"
#include "core/tables/TableUtilities.h"
#include "tests/core/dbf/support/TempDir.h"
#include "tests/core/tables/DataTree.h"
#include "tests/support/FileTimes.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::core {
namespace {

using tarlo::test::ProgressEvent;
using tarlo::test::ScriptedUserInterface;
using test::DataTree;
using test::num;
using test::txt;
using tarlo::test::lastWriteOf;
using tarlo::test::setLastWrite;
using tarlo::test::waitTillSettled;

// Lines within a report end in carriage returns, and the pair at the end leaves a blank line
// before the first finding. A check without findings may leave its report empty, so the tests pass
// this heading alone to findings() in its place and get an empty list back.
const std::string kHeading =
    "The following issues were identified during TARLO's data integrity checks and the requested action has been "
    "aborted:\r\r";

// Two pupils, both in the current and last year's tables and in the GCSE table; the counter
// has issued 12 identifiers.
struct PupilTree {
    // Declared first because the initialisers of the paths below call make() on it; members are
    // initialised in order of declaration.
    DataTree tree;
    std::string pupils = tree.make("taPupils");
    std::string counter = tree.make("taPupilCounter");
    // The year given here becomes the file name, 2025.dbf, which the expected lines quote. It has
    // to agree with the year context() gives slot 0, and likewise 2024 with slot 1.
    std::string current = tree.make("taMinus0", 2025);
    std::string last = tree.make("taMinus1", 2024);
    std::string gcse = tree.make("taGcse");
    // Null until context() is called. It is kept here so that the reference context() returns
    // lives as long as the tree.
    std::unique_ptr<AppContext> ctx;

    // The starting data must give no finding, so that each case shows its own fault alone: the two
    // UPNs differ and have 13 characters, the identifiers 10 and 11 are below the counter's 12,
    // and each year or GCSE record has its pupil in the register.
    PupilTree() {
        tree.append(pupils, {{{"PUPIL_ID", num(10)}, {"UPN", txt("A123456789012")}},
                             {{"PUPIL_ID", num(11)}, {"UPN", txt("B123456789012")}}});
        tree.append(counter, {{{"NXTPUPILID", num(12)}}});
        for (const std::string &t : {current, last, gcse})
            tree.append(t, {{{"PUPIL_ID", num(10)}}, {{"PUPIL_ID", num(11)}}});
    }

    // Makes a new context on each call and drops the one before, so a reference from an earlier
    // call must not be used afterwards. The tests call it once, after the tables have their
    // faults.
    AppContext &context() {
        ctx = tree.context();
        // The school number ends the name of the report file as long as neither the La nor the
        // Vorn module is switched on.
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
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // A report with another beginning comes back as one marked line, which makes the comparison
    // fail and shows its text.
    if (report.rfind(kHeading, 0) != 0) return {"(no heading) " + report};
    std::istringstream in(report.substr(kHeading.size()));
    for (std::string line; std::getline(in, line, '\r');) {
        // The findings end at the blank line before the note on the report file: "X\r\rA
        // record..." gives "X", then an empty line, and stops. The second test ends the list even
        // if that blank line were absent.
        if (line.empty() || line.rfind("A record of these messages", 0) == 0) break;
        lines.push_back(line);
    }
    return lines;
}

// One row of the fault table. The lines are compared as a vector, so their order counts; an empty
// list means that the check must succeed and leave no report file.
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
    // The loop steps in two ways, so the for statement has no step of its own.
    for (bool more = c.first(); more;) {
        if (c.field("PUPIL_ID").asNumber() == id) {
            c.deleteRecord();
            // After a deletion the loop asks only whether the end is reached, taking the cursor to
            // stand on the following record already. A call of next() here would pass over that
            // record, which may have the same identifier.
            more = !c.eof();
        } else {
            more = c.next();
        }
    }
    c.close();
}

// Each kind of fault the checks know, with the lines it gives.
const std::vector<FindingCase> &faultCases() {
    // Built once and shared by two tests, which run the cases on fresh trees, so a case may change
    // its tree freely but must not depend on another.
    static const std::vector<FindingCase> cases = {
        {"sound data", [](PupilTree &) {}, {}},
        {"two pupils with one UPN give one duplicate line",
         [](PupilTree &t) {
             // The UPN is that of pupil 10, and two records sharing it give a single line. The new
             // identifier 12 equals the counter's value and is not reported, so the highest
             // identifier allowed is the counter itself; 13 is the first above it.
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
             // One record gives two lines: 0 is not a valid identifier, and no pupil in the
             // register has it either.
             t.tree.append(t.current, {{{"PUPIL_ID", num(0)}}});
         },
         {"Table: 2025.dbf contains records with blank or invalid \"PUPIL_ID\" values.",
          "Table: 2025.dbf contains orphaned records."}},
        {"a year record twice",
         [](PupilTree &t) {
             // Pupil 11 is in the register and below the counter, so the repeat is the only fault.
             t.tree.append(t.last, {{{"PUPIL_ID", num(11)}}});
         },
         {"Table: 2024.dbf contains records with duplicate \"PUPIL_ID\" values."}},
        {"a GCSE record without its pupil",
         [](PupilTree &t) {
             // 5 is a valid identifier under the counter of 12, which leaves the absent pupil as
             // the only fault.
             t.tree.append(t.gcse, {{{"PUPIL_ID", num(5)}}});
         },
         {"Table: Gcse.dbf contains orphaned records."}},
        // As text the right-aligned "      13" sorts below "9"; as numbers 13 is above the counter.
        {"identifiers above the counter, compared as numbers",
         [](PupilTree &t) {
             // The pupil is added to the register as well as to the year, so the year record is
             // not an orphan and only the counter lines appear.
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
             // One less than the identifier registered above, so this record alone is also an
             // orphan. A lookup that lost the last digit would take the two for the same pupil.
             t.tree.append(t.last, {{{"PUPIL_ID", num(99999998)}}});
         },
         {"Table: Pupils.dbf contains inconsistent PupilId values.",
          "Table: 2025.dbf contains inconsistent PupilId values.",
          "Table: 2024.dbf contains inconsistent PupilId values.", "Table: 2024.dbf contains orphaned records."}},
        {"an empty counter",
         [](PupilTree &t) {
             // Removing the table and making it again leaves a counter without a record. With no
             // valid value to compare against, even the ordinary identifiers 10 and 11 are
             // reported as inconsistent in each table.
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
             // No UPN is set, so one record gives both lines. The UPN line comes before the
             // PUPIL_ID line, the order the checks report in.
             t.tree.append(t.pupils, {{{"PUPIL_ID", num(-3)}}});
         },
         {"Table: Pupils.dbf contains records with blank or invalid \"UPN\" values.",
          "Table: Pupils.dbf contains records with blank or invalid \"PUPIL_ID\" values."}},
        {"a UPN with a blank in front",
         [](PupilTree &t) {
             // The blank and twelve digits make 13 characters, the full length, so a check of the
             // length alone would let this value pass.
             t.tree.append(t.pupils, {{{"PUPIL_ID", num(12)}, {"UPN", txt(" 123456789012")}}});
         },
         {"Table: Pupils.dbf contains records with blank or invalid \"UPN\" values."}},
        {"two registered pupils with one identifier",
         [](PupilTree &t) {
             // The UPN is a new one, to keep the duplicate UPN line out of the result.
             t.tree.append(t.pupils, {{{"PUPIL_ID", num(10)}, {"UPN", txt("E123456789012")}}});
         },
         {"Table: Pupils.dbf contains records with duplicate \"PUPIL_ID\" values."}},
        {"a year record without an identifier",
         [](PupilTree &t) {
             // A record whose PUPIL_ID was never set gives the same two lines as one holding 0.
             t.tree.append(t.last, {{{"SCHOOL_NUM", txt("1234567")}}});
         },
         {"Table: 2024.dbf contains records with blank or invalid \"PUPIL_ID\" values.",
          "Table: 2024.dbf contains orphaned records."}},
        // The checks see what a reader sees: deleted records are gone.
        {"deleted records with faults of their own",
         [](PupilTree &t) {
             // While present, this record would give two findings: 30 is above the counter of 12,
             // and the UPN is that of pupil 10.
             t.tree.append(t.pupils, {{{"PUPIL_ID", num(30)}, {"UPN", txt("A123456789012")}}});
             t.tree.append(t.gcse, {{{"PUPIL_ID", num(5)}}, {{"PUPIL_ID", num(0)}}});
             t.tree.append(t.current, {{{"PUPIL_ID", num(10)}}});
             deleteRecords(t, t.pupils, 30);
             deleteRecords(t, t.gcse, 5);
             deleteRecords(t, t.gcse, 0);
             // This removes both records of pupil 10 from the year, the one just added and the
             // original. The case still expects no finding, so a registered pupil without a year
             // record is not a fault.
             deleteRecords(t, t.current, 10);
         },
         {}},
        {"a deleted pupil's year records",
         [](PupilTree &t) { deleteRecords(t, t.pupils, 11); },
         {"Table: 2025.dbf contains orphaned records.", "Table: 2024.dbf contains orphaned records.",
          "Table: Gcse.dbf contains orphaned records."}},
        {"every fault at once",
         [](PupilTree &t) {
             // The two equal records give the invalid and duplicate lines for both UPN and
             // PUPIL_ID, and 90 is above the counter of 12: five lines for the register.
             t.tree.append(t.pupils, {{{"PUPIL_ID", num(0)}, {"UPN", txt("A12")}},
                                      {{"PUPIL_ID", num(0)}, {"UPN", txt("A12")}},
                                      {{"PUPIL_ID", num(90)}, {"UPN", txt("F123456789012")}}});
             // In each table the two records with -1 are invalid, duplicate and orphaned, and 91
             // is above the counter and orphaned too. That is four lines a table, as a fault is
             // told once however many records have it; with the register's five, 17 lines in all.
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
        // A new tree for each case, so that no fault, mended index or report file carries over to
        // the next.
        PupilTree t;
        c.spoil(t);
        AppContext &ctx = t.context();
        ScriptedUserInterface ui;
        std::string report;
        const bool ok = CheckDataIntegrity(tableMaintenanceParts(ctx), ui, daPupilData | daAudit, "Pre-export", report);
        // The return value, the findings and the report file must agree: true goes with no lines
        // and no file, false with lines and a file.
        EXPECT_EQ(ok, c.lines.empty()) << c.name;
        EXPECT_EQ(findings(report.empty() ? kHeading : report), c.lines) << c.name;
        EXPECT_EQ(std::filesystem::exists(integrityReportPath(ctx.installation, ctx.folders)), !c.lines.empty())
            << c.name;
        // The progress display must be closed again whether the check succeeded or not.
        EXPECT_FALSE(ui.progress().isShown()) << c.name;
    }
}

// The checks take the records the index check reads; where it reads none of a table (its area is
// not reindexed, or its index is remade whole) they read the table themselves, and find the same.
TEST(CheckDataIntegrity, FindsTheSameWhetherTheIndexCheckReadTheTablesOrNot) {
    // A way of bringing the pupil tables before the checks. The expected lines belong to the case
    // and not to the route, so any difference between routes shows as a failure.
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
            // The indexes are cut short only after spoil() has run, since its appends and
            // deletions open the same tables. The counter's index is left whole.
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
    // Asserted, not merely expected, because the rest of the test needs a report that has been
    // written.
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
    // The extra brackets round the first iterator keep this from being read as the declaration of
    // a function. The iterators take in the whole file, line breaks included.
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file holds the same text as the report shown, passed through withLineFeeds and closed
    // with one newline.
    EXPECT_EQ(saved, ui::withLineFeeds(report) + "\n");

    // With the La module on, its number replaces the school's in the file name.
    ctx.installation.LaModule = true;
    ctx.installation.LaNumber = "881";
    EXPECT_EQ(integrityReportPath(ctx.installation, ctx.folders),
              t.tree.root() + "/Support/TarloDataIntegrityReport_881.txt");
    // Both modules are on at this point, so the result shows that the Vorn number goes before the
    // La number.
    ctx.installation.VornModule = true;
    ctx.installation.VornNumber = "7";
    EXPECT_EQ(integrityReportPath(ctx.installation, ctx.folders),
              t.tree.root() + "/Support/TarloDataIntegrityReport_7.txt");

    // A report that cannot be saved (a file stands where the folder would be) says so.
    std::filesystem::remove_all(t.tree.root() + "/Support");
    std::ofstream(t.tree.root() + "/Support") << "in the way";
    // With both modules off the name ends in the school number again, which is the path compared
    // below.
    ctx.installation.VornModule = ctx.installation.LaModule = false;
    ASSERT_FALSE(CheckDataIntegrity(tableMaintenanceParts(ctx), ui, daPupilData, "", report));
    EXPECT_NE(report.find("A record of these messages could not be saved to the file \r\"" + path + "\""),
              std::string::npos)
        << report;
}

TEST(CheckDataIntegrity, OnlyTheYearsSelectedForImportAreExamined) {
    PupilTree t;
    // A fault in the year that is not selected; it would give two lines if 2025.dbf were examined.
    t.tree.append(t.current, {{{"PUPIL_ID", num(0)}}});
    t.tree.append(t.last, {{{"PUPIL_ID", num(-4)}}});
    AppContext &ctx = t.context();
    ImportRun run;
    // The index is the slot of the year: 1 stands for 2024, as set in context().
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
    // -1 marks that no position has been seen yet. The first event with this status only sets the
    // starting point and is not counted as a step.
    int previous = -1;
    for (const auto &e : ui.progressEvents()) {
        if (e.state.status != "Verifying data integrity...") continue;
        // Several events may report the same position, and only a change counts: 0, 0, 6, 6, 11
        // gives 6 and 11.
        if (previous >= 0 && e.state.position != previous) positions.push_back(e.state.position);
        previous = e.state.position;
    }
    return positions;
}

TEST(CheckDataIntegrity, VornModuleSkipsUpnAndCounterChecks) {
    PupilTree t;
    // In a school this record would give two findings, the UPN of pupil 10 used twice and 40 above
    // the counter of 12.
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
    // 100 / 18 is 5.56, so cutting off the fraction would give 5 here.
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
    // Stays open during the check, so the reindexing cannot have the register to itself and the
    // check ends there.
    other.open(t.pupils, o);
    ScriptedUserInterface ui;
    std::string report;
    EXPECT_FALSE(CheckDataIntegrity(tableMaintenanceParts(ctx), ui, daPupilData, "", report));
    // This report does not begin with the usual heading, so findings() is of no use here. Only the
    // beginning is compared, as the rest holds a path that changes with the tree.
    EXPECT_EQ(report.rfind("A problem occurred reindexing the tables.\rA record of these messages has been saved", 0),
              0u);
    EXPECT_TRUE(std::filesystem::exists(integrityReportPath(ctx.installation, ctx.folders)));
}

// ---- the checks of one exclusive use --------------------------------------------------------

std::string indexOf(const std::string &table) {
    // The table must have its index file already, as the result is dereferenced at once.
    return *dbf::os::resolveExisting(std::filesystem::path(table).replace_extension(".nsx").string());
}

// Overwrites the file's bytes in place (the same file, as an editor that saves in place does).
void writeInPlace(const std::string &path, const std::vector<unsigned char> &bytes) {
    // Opening for both reading and writing keeps the file and its contents; opening for writing
    // alone would empty it first. The file must exist, and bytes beyond those written stay as they
    // were.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives the year records of pupil `from` the identifier `to` through the engine, then puts the
// index's bytes back and both files' times of last write, as a hand edit that takes care to
// leave no trace would: the same files, sizes and times, an index that no longer fits.
void changeByHandBehindTheIndex(const PupilTree &t, const std::string &path, double from, double to) {
    // The index bytes, the sizes and the times must be taken before the edit, which changes the
    // index and the times of last write.
    const std::string nsx = indexOf(path);
    const std::vector<unsigned char> index = dbf::test::readBytes(nsx);
    const auto tableSize = std::filesystem::file_size(path);
    const struct timespec tableWritten = lastWriteOf(path), indexWritten = lastWriteOf(nsx);
    {
        // The cursor has its own block and is closed before the index bytes are put back, so the
        // engine can no longer write over them.
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = t.tree.password();
        c.open(path, o);
        for (bool more = c.first(); more; more = c.next()) {
            if (c.field("PUPIL_ID").asNumber() != from) continue;
            c.edit();
            c.setField("PUPIL_ID", num(to));
            c.post();
        }
        c.close();
    }
    // The change is hidden only if no size has altered. A failed assertion leaves this function
    // alone, not the test that called it, though the test is still marked as failed.
    ASSERT_EQ(std::filesystem::file_size(path), tableSize);
    ASSERT_EQ(std::filesystem::file_size(nsx), index.size());
    writeInPlace(nsx, index);
    // The times are set last because writing the index bytes gives that file a new time.
    setLastWrite(path, tableWritten);
    setLastWrite(nsx, indexWritten);
}

// Whether the table's structural index holds exactly what its records give.
bool indexSound(const PupilTree &t, const std::string &path) {
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = t.tree.password();
    o.naturalOrder = true;
    c.open(path, o);
    // verifyIndexes() returns what does not fit, so an empty result means a sound index. The
    // cursor ends with the function, which lets a later check have the table again.
    return c.verifyIndexes().empty();
}

// Reduces paths to bare file names in a set, so that comparisons depend neither on the folder of
// the tree nor on the order of the list. Upper and lower case stay distinct.
std::set<std::string> fileNames(const std::vector<std::string> &paths) {
    std::set<std::string> names;
    for (const std::string &p : paths) names.insert(std::filesystem::path(p).filename().string());
    return names;
}

// The check after a piece of work under one exclusive use spares the tables nothing wrote to
// since the check before found them sound: it does not open them (one held open elsewhere does
// not stop it, as it stops a check that reads it) and finds what the check before found. Every
// table changed in any way, or that the check before did not find sound, is checked as always,
// its index mended and its records' faults told.
TEST(CheckDataIntegrity, UnderOneExclusiveUseTheCheckAfterSparesOnlyTheTablesNothingWroteTo) {
    struct Case {
        const char *name;
        std::function<void(PupilTree &)> beforeFirst;  // what the first check meets
        std::function<void(PupilTree &)> between;      // the work between the checks
        std::vector<std::string> lines;                // the second check's findings
        std::set<std::string> checkedAgain;            // of the pupil tables
    };
    // The areas checked may hold further tables, so the lists of spared tables are narrowed to
    // these four before they are compared.
    const std::set<std::string> pupilTables = {"Pupils.dbf", "2025.dbf", "2024.dbf", "Gcse.dbf"};
    const auto none = [](PupilTree &) {};
    const std::vector<Case> cases = {
        {"nothing written", none, none, {}, {}},
        {"a GCSE record without its pupil appended, as an import writes",
         none,
         [](PupilTree &t) { t.tree.append(t.gcse, {{{"PUPIL_ID", num(5)}}}); },
         {"Table: Gcse.dbf contains orphaned records."},
         {"Gcse.dbf"}},
        {"a pupil and her year record added",
         none,
         [](PupilTree &t) {
             // 12 equals the counter's value and is allowed. Pupil and year record fit each other,
             // so nothing is found, yet both tables were written to and must be read again.
             t.tree.append(t.pupils, {{{"PUPIL_ID", num(12)}, {"UPN", txt("C123456789012")}}});
             t.tree.append(t.current, {{{"PUPIL_ID", num(12)}}});
         },
         {},
         {"Pupils.dbf", "2025.dbf"}},
        {"last year's records changed by hand behind the index, size and time kept",
         none,
         [](PupilTree &t) { changeByHandBehindTheIndex(t, t.last, 11, 10); },
         {"Table: 2024.dbf contains records with duplicate \"PUPIL_ID\" values."},
         {"2024.dbf"}},
        {"a year record twice, and the year's index too damaged to read",
         none,
         [](PupilTree &t) {
             // The record is appended before the index is cut, since the append opens the table
             // together with its index.
             t.tree.append(t.last, {{{"PUPIL_ID", num(11)}}});
             std::filesystem::resize_file(indexOf(t.last), 700);
         },
         {"Table: 2024.dbf contains records with duplicate \"PUPIL_ID\" values."},
         {"2024.dbf"}},
        {"the register's index put back from a copy of it (another file, the same size and time)",
         none,
         [](PupilTree &t) {
             const std::string nsx = indexOf(t.pupils);
             const struct timespec written = lastWriteOf(nsx);
             std::filesystem::copy_file(nsx, nsx + ".copy");
             // The rename puts the copy in the place of the original, so the path now leads to
             // another file although its bytes are the same.
             std::filesystem::rename(nsx + ".copy", nsx);
             setLastWrite(nsx, written);
         },
         {},
         {"Pupils.dbf"}},
        {"the current year's index wrong before the first check, mended by it",
         [](PupilTree &t) {
             auto nsx = dbf::index::NsxFile::open(indexOf(t.current), {.password = t.tree.password(), .exclusive = true});
             // An emptied tag no longer matches the records. The first check mends this without
             // reporting it, but a table it had to mend was not found sound, so the second check
             // reads it again.
             nsx->clearTag(nsx->tags().front().name);
             nsx->close();
         },
         none,
         {},
         {"2025.dbf"}},
        {"the GCSE table's time ahead of the clock (a change after it could keep its time)",
         [](PupilTree &t) {
             struct timespec ahead {};
             ::clock_gettime(CLOCK_REALTIME, &ahead);
             // One hour ahead, far enough that the clock does not catch up while the test runs.
             ahead.tv_sec += 3600;
             setLastWrite(t.gcse, ahead);
         },
         none,
         {},
         {"Gcse.dbf"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PupilTree t;
        c.beforeFirst(t);
        AppContext &ctx = t.context();
        // Comes after the last write of the set-up and before the first check. How a table's time
        // stands to the clock matters for sparing it, as the case with the time ahead shows.
        waitTillSettled(t.tree.root());
        ScriptedUserInterface ui;
        std::string report;
        // Its lifetime is the exclusive use. It is not passed to CheckDataIntegrity, yet both
        // checks below fall under it because it exists while they run.
        const ChecksInOneUse checks;
        // The first check must succeed in each case, also where an index was spoilt beforehand.
        // Otherwise the second check would say nothing about sparing.
        ASSERT_TRUE(CheckDataIntegrity(tableMaintenanceParts(ctx), ui, daPupilData | daAudit, "Pre-import", report))
            << report;
        EXPECT_TRUE(checks.spared().empty());
        c.between(t);

        // A table the second check opens cannot be had while another open holds it.
        const std::string held = c.checkedAgain.contains("2024.dbf") ? t.current : t.last;
        dbf::Cursor other;
        dbf::CursorOptions shared;
        shared.password = t.tree.password();
        other.open(held, shared);
        // Cleared so that text found afterwards can come only from the second check.
        report.clear();
        const bool ok =
            CheckDataIntegrity(tableMaintenanceParts(ctx), ui, daPupilData | daAudit, "Post-import", report);
        other.close();
        EXPECT_EQ(ok, c.lines.empty());
        EXPECT_EQ(findings(report.empty() ? kHeading : report), c.lines);

        // What is expected to be spared is the four pupil tables less those the case names as
        // checked again.
        std::set<std::string> expectedSpared;
        for (const std::string &name : pupilTables)
            if (!c.checkedAgain.contains(name)) expectedSpared.insert(name);
        std::set<std::string> spared;
        for (const std::string &name : fileNames(checks.spared()))
            if (pupilTables.contains(name)) spared.insert(name);
        EXPECT_EQ(spared, expectedSpared);
        // Holds for the spared tables as well as for those checked again, so a table passed over
        // must not have been left with a wrong index.
        for (const std::string &table : {t.pupils, t.current, t.last, t.gcse})
            EXPECT_TRUE(indexSound(t, table)) << table;
    }
}

// A new exclusive use (the next import) checks every table again, and so does a check outside one.
TEST(CheckDataIntegrity, AnotherExclusiveUseChecksEveryTableAgain) {
    PupilTree t;
    AppContext &ctx = t.context();
    waitTillSettled(t.tree.root());
    ScriptedUserInterface ui;
    std::string report;
    {
        const ChecksInOneUse first;
        ASSERT_TRUE(CheckDataIntegrity(tableMaintenanceParts(ctx), ui, daPupilData, "Pre-import", report)) << report;
        ASSERT_TRUE(CheckDataIntegrity(tableMaintenanceParts(ctx), ui, daPupilData, "Post-import", report)) << report;
        // Shows that 2024.dbf really was spared within the first use. Without this, the failures
        // below would not prove that a new use starts afresh.
        EXPECT_TRUE(fileNames(first.spared()).contains("2024.dbf"));
    }
    dbf::Cursor other;
    dbf::CursorOptions shared;
    shared.password = t.tree.password();
    // Held from here to the end of the test. A check that still spared 2024.dbf would succeed, so
    // the reindexing failure is the sign that it was opened again.
    other.open(t.last, shared);
    const auto problemReindexing = [](const std::string &r) {
        return r.rfind("A problem occurred reindexing the tables.", 0) == 0;
    };
    {
        const ChecksInOneUse second;
        EXPECT_FALSE(CheckDataIntegrity(tableMaintenanceParts(ctx), ui, daPupilData, "Pre-import", report));
        EXPECT_TRUE(problemReindexing(report)) << report;
        EXPECT_TRUE(second.spared().empty());
    }
    // The next check is expected to fail with the same text, so what the last one left must not be
    // mistaken for it.
    report.clear();
    // No ChecksInOneUse exists at this point, so this is the check outside any exclusive use.
    EXPECT_FALSE(CheckDataIntegrity(tableMaintenanceParts(ctx), ui, daPupilData, "Pre-import", report));
    EXPECT_TRUE(problemReindexing(report)) << report;
}

// A staging table the work makes anew before reading it is left out of the first check of its
// exclusive use alone: not opened (one held open elsewhere does not stop that check), its damaged
// index left as it is; the next check of the use, and a check outside one, mend it.
TEST(CheckDataIntegrity, TheFirstCheckOfAnExclusiveUseLeavesOutTheStagingTablesTheWorkMakesAnew) {
    PupilTree t;
    const std::string interim = t.tree.make("taInterim");
    t.tree.append(interim, {{{"UPN", txt("A123456789012")}}, {{"UPN", txt("B123456789012")}}});
    // Empties the index's first tag and leaves the records as they are. It is a lambda because the
    // damage is needed twice: the second check of the use mends the first.
    const auto spoilIndex = [&] {
        auto nsx = dbf::index::NsxFile::open(indexOf(interim), {.password = t.tree.password(), .exclusive = true});
        nsx->clearTag(nsx->tags().front().name);
        nsx->close();
    };
    spoilIndex();
    AppContext &ctx = t.context();
    const TDataAreas areas = daPupilData | daImport;
    ScriptedUserInterface ui;
    std::string report;
    {
        ChecksInOneUse checks;
        // Has to be told before the first check runs, as it has effect on that check alone.
        checks.leaveOutOfTheFirstCheck({interim});
        dbf::Cursor other;
        dbf::CursorOptions shared;
        shared.password = t.tree.password();
        other.open(interim, shared);
        EXPECT_TRUE(CheckDataIntegrity(tableMaintenanceParts(ctx), ui, areas, "Pre-import", report)) << report;
        // Closed before the second check, which does open the table and would fail while it is
        // held.
        other.close();
        // The name is compared as it stands on disk, in capitals, unlike the names of the pupil
        // tables.
        EXPECT_EQ(fileNames(checks.leftOut()), std::set<std::string>{"INTERIM.DBF"});
        // The index is still wrong after a successful check, which shows that the table was passed
        // over and not quietly mended.
        EXPECT_FALSE(indexSound(t, interim));

        EXPECT_TRUE(CheckDataIntegrity(tableMaintenanceParts(ctx), ui, areas, "Post-import", report)) << report;
        // Still the one entry of the first check; the second left nothing out.
        EXPECT_EQ(checks.leftOut().size(), 1u);
        EXPECT_TRUE(indexSound(t, interim));
    }
    // The index is damaged once more after the exclusive use has ended, so only a check outside a
    // use can have mended it.
    spoilIndex();
    EXPECT_TRUE(CheckDataIntegrity(tableMaintenanceParts(ctx), ui, areas, "Pre-import", report)) << report;
    EXPECT_TRUE(indexSound(t, interim));
}

}  // namespace
}  // namespace tarlo::core
