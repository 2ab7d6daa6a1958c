/*
 * Builds a small synthetic installation on disk for the analysis tests, starts the program on it
 * and reads result tables back as rows of text. Constructing a SynTree first writes a demo tree,
 * then the levels, cross reference, fitted percentiles, quartiles and pupils given by the test,
 * and only then runs the startup. The data hangs together through level codes, whose names come
 * from one function, and through pupil numbers taken from a pupil's place in the vector. A test
 * then calls openForAnalysis, runs its analysis, and reads the output either from the open tables
 * or through the read functions, which close the result tables first.
 */
#include "tests/analysis/SynTree.h"
#include "TarloTestPaths.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/NumberText.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/TableWriter.h"
#include "core/pupildata/YearTables.h"
#include "core/tables/TableUtilities.h"
#include "tests/support/Command.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

namespace tarlo::analysis::test {

namespace fs = std::filesystem;

namespace {

// Codes run from 1 to this number and double as scores, so a test can work out an expected score
// or difference directly from the codes it gave.
constexpr int kLevelCount = 36;
constexpr int kYear = 2011;
// Counts the years before kYear, so the loops over slots include both ends: slots 0 to 5 are the
// six year tables 2011 down to 2006.
constexpr int kHistoryYears = 5;

// The result of dataFolder is dereferenced unchecked, so the table's module must be one that has a
// data folder.
std::string folderOf(const std::string &root, const core::TableDecl &t) {
    return root + "/" + std::string(*core::dataFolder(t.module));
}

// T is the Table type of a fields namespace. The year tables cannot use this path, because their
// file is named after the year and not after the declaration.
template <class T>
std::string pathOf(const std::string &root) {
    const core::TableDecl &t = core::declarationOf<T>();
    return folderOf(root, t) + "/" + std::string(t.fileName);
}

// Writes codes 1 to 36 as full levels whose score equals the code, then the test's own levels. The
// flags overlap on purpose-made ranges: codes 1 to 11 have PG_P, 1 to 16 have PSD and 12 upwards
// have NC_ONLY, so code 14 has both PSD and NC_ONLY while code 5 has PSD and PG_P.
void writeLevels(const std::string &root, const SynExtras &extras) {
    namespace F = fields::PData;
    core::TableWriter w(core::declarationOf<F::Table>(), pathOf<F::Table>(root), "");
    for (int n = 1; n <= kLevelCount; ++n) {
        const std::string name = synLevelName(n);
        w.set(F::PKEY, n);
        w.set(F::PLEVEL, name);
        w.set(F::PSCORE, n);
        w.set(F::AM6GRADE, name);
        w.set(F::FULL, true);
        w.set(F::NC_ONLY, n >= 12);
        w.set(F::PSD, n <= 16);
        w.set(F::FULL_LEVEL, true);
        w.set(F::PG_P, n <= 11);
        for (auto f : {F::PG_P_RES, F::PG_KS1_RES, F::PG_KS2_RES, F::PG_KS3_RES}) w.set(f, name);
        w.append();
    }
    // An extra level has a code and score of its own, so the ranges are tested on the score here.
    // One that is not full gets neither NC_ONLY nor PSD, whatever its score.
    for (const SynExtras::Level &l : extras.levels) {
        w.set(F::PKEY, l.code);
        w.set(F::PLEVEL, l.name);
        w.set(F::PSCORE, l.score);
        w.set(F::AM6GRADE, l.name);
        w.set(F::FULL, l.full);
        w.set(F::NC_ONLY, l.full && l.score >= 12);
        w.set(F::PSD, l.full && l.score <= 16);
        w.set(F::FULL_LEVEL, l.full);
        w.set(F::PG_P, false);
        for (auto f : {F::PG_P_RES, F::PG_KS1_RES, F::PG_KS2_RES, F::PG_KS3_RES}) w.set(f, l.name);
        w.append();
    }
    w.finish();
}

void writeCrossReference(const std::string &root, const SynExtras &extras) {
    namespace F = fields::PgXRef;
    core::TableWriter w(core::declarationOf<F::Table>(), pathOf<F::Table>(root), "");
    // The two TM columns are passed separately because they are not taken from the XRef: the
    // generated rows supply them, and a test's own rows get 0 for both.
    auto row = [&](const SynExtras::XRef &x, int tmP, int tmNc) {
        w.set(F::RESULT, x.result);
        w.set(F::LEVEL_ID, x.levelId);
        w.set(F::IDX1_KS1, x.idx1Ks1);
        w.set(F::IDX1_KS2, x.idx1Ks2);
        w.set(F::IDX1_KS3, x.idx1Ks3);
        w.set(F::IDX2_P, x.idx2P);
        w.set(F::IDX2_NC, x.idx2Nc);
        w.set(F::RESULTGCSE, x.result);
        w.set(F::TM_COL_P, tmP);
        w.set(F::TM_COL_NC, tmNc);
        w.set(F::TARLOSCORE, x.score);
        w.append();
    };
    for (int n = 1; n <= kLevelCount; ++n) {
        // A code listed in withoutXRef keeps its level row but gets no cross reference, which lets
        // a test meet a level that the lookup cannot find.
        if (std::find(extras.withoutXRef.begin(), extras.withoutXRef.end(), n) != extras.withoutXRef.end()) continue;
        SynExtras::XRef x;
        x.result = synLevelName(n);
        x.levelId = n;
        // An index of 0 marks a code outside that column's range. Code 17 has index 17 for KS1 but
        // 0 for KS2, and code 19 is the last with one for KS3.
        x.idx1Ks1 = n <= 17 ? n : 0;
        x.idx1Ks2 = n <= 16 ? n : 0;
        x.idx1Ks3 = n <= 19 ? n : 0;
        x.idx2P = n <= 25 ? n : 0;
        // This index counts from 1 at code 12, so code 12 gives 1, code 13 gives 2 and code 32
        // gives 21; codes outside 12 to 32 give 0.
        x.idx2Nc = n >= 12 && n <= 32 ? n - 11 : 0;
        x.score = n;
        row(x, n <= 25 ? n : 0, n >= 12 && n <= 32 ? n - 11 : 0);
    }
    for (const SynExtras::XRef &x : extras.xrefs) row(x, 0, 0);
    w.finish();
}

void writeFitted(const std::string &root, const SynExtras &extras) {
    namespace F = fields::PercentilesFitted;
    core::TableWriter w(core::declarationOf<F::Table>(), pathOf<F::Table>(root), "");
    std::vector<SynExtras::Fitted> rows = {
        {"NUMBER", 2, 2, 4, 6, 8, 10, 6, 2},       {"NUMBER", 6, 6, 10, 14, 18, 22, 14, 4},
        {"READING", 5, 6, 8, 10, 12, 14, 10, 2},   {"READING", 6, 8, 11, 14, 17, 20, 14, 3},
        {"READING", 7, 10, 14, 18, 22, 26, 18, 4},
    };
    // Extra rows follow the built-in ones and replace nothing, so a test that repeats a built-in
    // subject and year group has both rows in the table.
    rows.insert(rows.end(), extras.fitted.begin(), extras.fitted.end());
    for (const SynExtras::Fitted &f : rows) {
        w.set(F::MAIN_NEED, f.need);
        w.set(F::SUBJECT, f.subject);
        w.set(F::YEAR, f.yearGroup);
        w.set(F::PCT_5, f.pct5);
        w.set(F::PCT_25, f.pct25);
        w.set(F::PCT_50, f.pct50);
        w.set(F::PCT_75, f.pct75);
        w.set(F::PCT_95, f.pct95);
        w.set(F::MEAN, f.mean);
        w.set(F::STD_DEV, f.stdDev);
        w.append();
    }
    w.finish();
}

void writeQuartiles(const std::string &root, const SynExtras &extras) {
    namespace F = fields::PgQuartiles;
    core::TableWriter w(core::declarationOf<F::Table>(), pathOf<F::Table>(root), "");
    // Results are written as literals and must match the names from synLevelName, with P and two
    // digits up to code 11 and bare digits from 12. A test's extra rows are added without a check
    // for repeats: another NUMBER row starting at P03 stands beside this one.
    std::vector<SynExtras::Quartile> rows = {{"KS1", "KS2", "NUMBER", "P03", "P05", "P07", "P09"},
                                             {"KS1", "KS2", "NUMBER", "P04", "P08", "P10", "13"},
                                             {"KS1", "KS2", "NUMBER", "13", "14", "15", "17"}};
    rows.insert(rows.end(), extras.quartiles.begin(), extras.quartiles.end());
    for (const SynExtras::Quartile &q : rows) {
        w.set(F::START_KS, q.startKs);
        w.set(F::END_KS, q.endKs);
        w.set(F::SUBJECT, q.subject);
        w.set(F::START_RES, q.start);
        w.set(F::PG_LQ_RES, q.lower);
        w.set(F::PG_MED_RES, q.median);
        w.set(F::PG_UQ_RES, q.upper);
        w.append();
    }
    w.finish();
}

// Writes each pupil to the pupil table, to the GCSE table if there is anything to say there, and
// to all six year tables. PUPIL_ID is the place in the vector plus one in every table, which is
// what joins them, so the vector must stay the same throughout.
void writePupils(const std::string &root, const std::vector<SynPupil> &pupils) {
    {
        namespace F = fields::Pupils;
        core::TableWriter w(core::declarationOf<F::Table>(), pathOf<F::Table>(root), "");
        for (std::size_t i = 0; i < pupils.size(); ++i) {
            const SynPupil &p = pupils[i];
            w.set(F::PUPIL_ID, static_cast<double>(i + 1));
            w.set(F::LEA_NUM, p.school.substr(0, 3));
            w.set(F::SCHOOL_NUM, p.school);
            w.set(F::SURNAME, p.surname);
            w.set(F::FORENAME, p.forename);
            w.set(F::SEX, p.sex);
            w.set(F::ETHNICITY, p.ethnicity);
            w.set(F::FIRST_LANG, p.firstLanguage);
            // A blank date is left unset, so the field stays as the writer starts it.
            if (!p.dob.isBlank()) w.set(F::DOB, p.dob);
            if (!p.doa.isBlank()) w.set(F::DOA, p.doa);
            w.append();
        }
        w.finish();
    }
    {
        namespace F = fields::Gcse;
        core::TableWriter w(core::declarationOf<F::Table>(), pathOf<F::Table>(root), "");
        for (std::size_t i = 0; i < pupils.size(); ++i) {
            const SynPupil &p = pupils[i];
            // A pupil without any English or maths entry gets no GCSE row at all. The others keep
            // their number, so skipping the first pupil still leaves the second with PUPIL_ID 2.
            if (p.engRes.empty() && p.engPred.empty() && p.mathsRes.empty() && p.mathsPred.empty()) continue;
            w.set(F::PUPIL_ID, static_cast<double>(i + 1));
            w.set(F::ENG_RES, p.engRes);
            w.set(F::ENG_PRED, p.engPred);
            w.set(F::MATHS_RES, p.mathsRes);
            w.set(F::MATHS_PRED, p.mathsPred);
            w.append();
        }
        w.finish();
    }
    namespace F = fields::Year;
    const core::TableDecl &year = core::declarationOf<F::Table>();
    // Slot 0 is the current year and each further slot one year back, so slot 4 goes to 2007.dbf.
    // Every pupil is on roll in every year with the same school, class and needs; only the year
    // group and the result codes change.
    for (int slot = 0; slot <= kHistoryYears; ++slot) {
        core::TableWriter w(year, folderOf(root, year) + "/" + std::to_string(kYear - slot) + ".dbf", "");
        for (std::size_t i = 0; i < pupils.size(); ++i) {
            const SynPupil &p = pupils[i];
            w.set(F::PUPIL_ID, static_cast<double>(i + 1));
            w.set(F::ON_ROLL, true);
            w.set(F::SELECTED, p.selected);
            // Year group 6 in 2011 becomes 2 in slot 4 and 1 in slot 5. A pupil given a low year
            // group reaches zero or below in the older tables.
            w.set(F::YEAR_GRP, p.yearGroup - slot);
            w.set(F::LEA_NUM, p.school.substr(0, 3));
            w.set(F::SCHOOL_NUM, p.school);
            w.set(F::CLASS, p.cls);
            w.set(F::SEN_STATUS, p.senStatus);
            w.set(F::FSM, p.fsm);
            w.set(F::IN_CARE, p.inCare);
            w.set(F::LEARN_DIFF, p.learnDiff);
            w.set(F::OTHERNEED1, p.otherNeed1);
            w.set(F::OTHERNEED2, p.otherNeed2);
            w.set(F::PUPPREM1, p.premium[0]);
            w.set(F::PUPPREM2, p.premium[1]);
            w.set(F::PUPPREM3, p.premium[2]);
            w.set(F::PUPPREM4, p.premium[3]);
            w.set(F::PLASCNEED1, p.census1);
            w.set(F::PLASCNEED2, p.census2);
            w.set(F::PLASCNEED3, p.census3);
            w.set(F::SURNAME, p.surname);
            w.set(F::FORENAME, p.forename);
            // Codes are keyed by slot and then by field name, so they are set by name at run time.
            // A slot without codes leaves the results unset, and codes under a slot outside 0 to 5
            // are never written.
            if (auto it = p.codes.find(slot); it != p.codes.end())
                for (const auto &[field, code] : it->second) w.setByName(field, dbf::Value::number(code));
            w.append();
        }
        w.finish();
    }
}

}  // namespace

// Code 3 gives P03, 11 gives P11 and 12 gives 12. The padding keeps the P names in numeric order
// when sorted as text.
std::string synLevelName(int code) {
    if (code <= 11) return (code < 10 ? "P0" : "P") + std::to_string(code);
    return std::to_string(code);
}

namespace {

// Writes the tree, the SYN reference data and pupils, and the program folder's TARLO.INI.
bool writeSynTree(const shell::test::Sandbox &box, const std::vector<SynPupil> &pupils, const SynExtras &extras,
                  mkdemo::InstallType type) {
    // The demo tree comes first because the writers after it put their tables into its folders.
    // The result is always true; it exists so that the call can initialise a member.
    mkdemo::DemoOptions o;
    o.outDir = box.at("tree");
    o.type = type;
    o.pupils = 2;
    o.year = kYear;
    o.historyYears = kHistoryYears;
    o.password = "";
    if (type == mkdemo::InstallType::Vorn) o.las = 4;  // one LA beyond the reference data's Vorn group
    mkdemo::writeDemoTree(o);
    writeLevels(o.outDir, extras);
    writeCrossReference(o.outDir, extras);
    writeFitted(o.outDir, extras);
    writeQuartiles(o.outDir, extras);
    writePupils(o.outDir, pupils);
    fs::create_directories(box.at("app"));
    shell::test::writeBytes(box.at("app/TARLO.INI"),
                            "[TARLO]\r\nData Directory=" + o.outDir + "\r\nTable Password=\r\n");
    fs::create_directories(box.at("run"));
    // Replacing the permissions, not adding to them, leaves the folder open to its owner alone. It
    // is handed to the startup as one of the private folders.
    fs::permissions(box.at("run"), fs::perms::owner_all, fs::perm_options::replace);
    return true;
}

}  // namespace

// The tree is written from the initialiser list so that it exists before ctx is built. Members are
// initialised in the order the class declares them, so box, written_ and ctx must stay declared in
// that order.
SynTree::SynTree(std::vector<SynPupil> pupils, const SynExtras &extras, mkdemo::InstallType type)
    : written_(writeSynTree(box, pupils, extras, type)), ctx(box.at("app")) {
    shell::StartupOptions o;
    o.runningVersion = "2.6.0.0";
    o.privateFolders = {box.at("run"), box.at("cache")};
    // A fixed identity keeps the startup independent of the machine that runs the tests.
    o.computer = [] { return shell::ComputerIdentity{shell::test::kMachineId, shell::test::kHostName}; };
    o.lockWait.recheckIntervalMs = 1;
    startup = std::make_unique<shell::MainFormStartup>(ctx, startupUi, o);
    // A failed start is recorded without stopping the constructor, as a fatal assertion cannot be
    // used in one. The test body still runs, so its later failures may only follow from this one.
    if (!startup->FormCreate()) ADD_FAILURE() << "the SYN tree did not start: " << startup->startupError();
    ctx.user.CurrentUserRole = "Administrator";
}

// The body runs before any member is destroyed, so the tables are closed while ctx and the sandbox
// still exist.
SynTree::~SynTree() { core::CloseAllDataModules(core::dataModuleSet(ctx)); }

std::string SynTree::compDataPath() const { return tempFolder() + "/CompData.dbf"; }

// Both result tables are closed first, since openForAnalysis holds them exclusively and the file
// is read here through a separate cursor. They stay closed afterwards, so call openForAnalysis
// again before another analysis.
std::vector<Row> SynTree::readCompData(const std::string &order) {
    ctx.dmTemporary.taCompData.close();
    ctx.dmTemporary.taCompResults.close();
    return readRows(compDataPath(), order);
}

std::vector<Row> SynTree::readCompResults() {
    ctx.dmTemporary.taCompData.close();
    ctx.dmTemporary.taCompResults.close();
    return readRows(tempFolder() + "/CompResults.dbf");
}

// Six pupils in year group 6 with a NUMBER code four years back, when they were in year group 2,
// and one now. Ann goes from code 3 to 14; Cy starts at 0, a code for which no level is generated.
std::vector<SynPupil> SynTree::f5() {
    const std::pair<int, int> numbers[] = {{3, 14}, {13, 15}, {0, 15}, {5, 6}, {4, 12}, {6, 7}};
    const std::pair<const char *, const char *> names[] = {{"Able", "Ann"}, {"Bell", "Bo"},  {"Case", "Cy"},
                                                           {"Dale", "Di"},  {"Eyre", "Ed"}, {"Ford", "Fay"}};
    std::vector<SynPupil> out;
    for (std::size_t i = 0; i < 6; ++i) {
        SynPupil p;
        p.surname = names[i].first;
        p.forename = names[i].second;
        p.yearGroup = 6;
        p.codes[4]["NUMBER"] = numbers[i].first;
        p.codes[0]["NUMBER"] = numbers[i].second;
        out.push_back(p);
    }
    return out;
}

// Call this before an analysis. The order is set on the current year's table before moving to its
// first row, so the analysis starts at the first row of that order.
void SynTree::openForAnalysis(const std::string &order) {
    core::OpenYearTablesUpTo(core::yearTableSet(ctx), kHistoryYears);
    core::UnlinkYearTables(core::yearTableSet(ctx));
    for (core::TableComponent *t : {&ctx.dmPupilData.taMinus0, &ctx.dmPupilData.taPupils,
                                    &ctx.dmComparative.taPercentilesFitted, &ctx.dmLookup.taPgQuartiles})
        if (!t->isOpen()) t->open();
    ctx.dmPupilData.taMinus0.setOrder(order);
    ctx.dmPupilData.taMinus0.first();
    // The result tables may already be open in shared mode, so each is closed, switched to
    // exclusive and opened again.
    for (core::TableComponent *t : {&ctx.dmTemporary.taCompData, &ctx.dmTemporary.taCompResults}) {
        t->close();
        t->setExclusive(true);
        t->open();
    }
}

// An offset of -4 reads slot 4, the table of four years ago. Zero and positive offsets both use
// slot 0, since there is no table for a later year; the offset itself is kept in the point.
ComparisonPoints SynTree::points(int startOffset, int endOffset) {
    auto point = [](int offset) {
        ComparisonPoint p;
        p.offset = offset;
        p.slot = offset <= 0 ? -offset : 0;
        return p;
    };
    return {point(startOffset), point(endOffset)};
}

// Reads the stored text of each field and not a converted value, so a test compares numbers
// exactly as the file holds them. An empty table gives an empty vector.
std::vector<Row> readRows(const std::string &path, const std::string &order) {
    dbf::Cursor c;
    c.open(path);
    c.setOrder(order);
    std::vector<Row> rows;
    for (bool on = c.first(); on && !c.eof(); on = c.next()) {
        Row row;
        for (int i = 0; i < static_cast<int>(c.fields().size()); ++i) {
            // Texts keep their leading blanks (right-aligned keys); numbers are stored right-aligned.
            const dbf::FieldDef &f = c.fields()[static_cast<std::size_t>(i)];
            const std::string_view stored = c.record().stored(i);
            row[f.name] = f.type == dbf::FieldType::Character ? core::trimmedRight(stored) : core::trimmed(stored);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Reads the file with Python's dbf module, as a check that does not depend on this program's own
// reader. Field names are raised to upper case to match, but values lose their leading blanks too,
// unlike in readRows.
std::vector<Row> readRowsWithPythonDbf(const std::string &path) {
    // One line per record: name=value pairs separated by tabs.
    const std::string script =
        "import dbf,sys\n"
        "t=dbf.Table(sys.argv[1]); t.open(dbf.READ_ONLY)\n"
        "for r in t:\n"
        "  print('\\t'.join('%s=%s' % (f, str(r[f]).strip()) for f in t.field_names))\n";
    // The script stands in double quotes for the shell, so it may use only single quotes itself,
    // and the path must not contain a single quote.
    const std::string command = std::string(TARLO_SYSTEM_PYTHON) + " -c \"" + script + "\" '" + path + "'";
    std::vector<Row> rows;
    std::istringstream lines(tarlo::test::runCommand(command));
    std::string line;
    while (std::getline(lines, line)) {
        Row row;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) {
            // Splitting at the first equals sign keeps any later one in the value: NAME=a=b gives
            // a=b. A piece without one is dropped.
            const auto eq = cell.find('=');
            if (eq != std::string::npos) row[core::upperAscii(cell.substr(0, eq))] = cell.substr(eq + 1);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace tarlo::analysis::test
