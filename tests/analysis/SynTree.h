#pragma once
// SYN: a started data tree whose reference data are small enough to work every figure by hand.
//
// Levels: codes n = 1..36 with score n, named P01..P11 then "12".."36", all on the full scale;
// codes 1..11 are progression-guidance P levels, and the progression-guidance result of every code
// is its name. PgXRef.dbf: LEVEL_ID n; start index n up to 17 (KS1), 16 (KS2), 19 (KS3); P end
// index n up to 25; NC end index n - 11 for 12..32; TM_COL_P n up to 25; TM_COL_NC 12..32;
// TARLOSCORE n. Year groups 1-2 are KS1, 3-6 KS2, 7-9 KS3, 10-11 KS4 (the shipped NC years).
// Fitted "ANY" rows (5th, 25th, 50th, 75th, 95th, mean, deviation): NUMBER yg 2: 2 4 6 8 10 6 2;
// yg 6: 6 10 14 18 22 14 4; READING yg 5: 6 8 10 12 14 10 2; yg 6: 8 11 14 17 20 14 3; yg 7:
// 10 14 18 22 26 18 4. Quartiles KS1 to KS2 NUMBER: P03 -> P05 P07 P09; P04 -> P08 P10 13;
// 13 -> 14 15 17. Thresholds -5 and 5; basis need ignored.
//
// The pupils are the test's own: every year table, Pupils.dbf and Gcse.dbf hold only them, in
// the order given (record n is pupil n). The tables are plain DBF files, so that other readers
// open what the analyses write.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/AnalysisContext.h"
#include "analysis/ComparisonPoints.h"
#include "core/AppContext.h"
#include "shell/startup/MainFormStartup.h"
#include "tests/shell/StartupTestSupport.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tools/tarlo-mkdemo/DemoOptions.h"

namespace tarlo::analysis::test {

// The name of SYN level code n.
std::string synLevelName(int code);

struct SynPupil {
    std::string surname, forename;
    int yearGroup = 6;  // current-year YEAR_GRP
    std::string school = "9991234";
    std::string cls;
    std::string sex;  // Pupils.dbf
    std::string ethnicity, firstLanguage;
    std::string learnDiff, otherNeed1, otherNeed2;
    std::string census1, census2, census3;  // the school census's needs (PLASCNEED1..3)
    std::string senStatus;
    std::array<bool, 4> premium{};  // PUPPREM1..PUPPREM4
    bool selected = true;           // selected for assessment
    dbf::Date dob, doa;  // Pupils.dbf; blank unless given
    bool fsm = false, inCare = false;
    // Level codes by slot (0 = the current year) and year-table field ("NUMBER", "NUMBER_T1").
    std::map<int, std::map<std::string, int>> codes;
    // Gcse.dbf; a pupil with all four blank has no row there.
    std::string engRes, engPred, mathsRes, mathsPred;
};

// Rows added to the SYN reference data.
struct SynExtras {
    struct XRef {
        std::string result;
        int levelId = 0, idx1Ks1 = 0, idx1Ks2 = 0, idx1Ks3 = 0, idx2P = 0, idx2Nc = 0;
        double score = 0;
    };
    struct Fitted {
        std::string subject;
        int yearGroup = 0;
        double pct5, pct25, pct50, pct75, pct95, mean, stdDev;
        std::string need = "ANY";
    };
    struct Quartile {
        std::string startKs, endKs, subject, start, lower, median, upper;
    };
    // Level codes after SYN's 36 (a second name for a score, a code off the full scale).
    struct Level {
        int code = 0;
        std::string name;
        double score = 0;
        bool full = true;
    };
    std::vector<Level> levels;
    std::vector<XRef> xrefs;
    std::vector<Fitted> fitted;
    std::vector<Quartile> quartiles;
    // Codes left out of PgXRef.dbf altogether.
    std::vector<int> withoutXRef;
};

class SynTree {
public:
    explicit SynTree(std::vector<SynPupil> pupils, const SynExtras &extras = {},
                     mkdemo::InstallType type = mkdemo::InstallType::School);
    ~SynTree();

    // F5: pupils 1-6 (P1 "Able, Ann", P3 "Case, Cy"), year group 6, no needs, NUMBER from
    // taMinus4 to taMinus0: (3, 14), (13, 15), (0, 15), (5, 6), (4, 12), (6, 7).
    static std::vector<SynPupil> f5();

    // Opens what the analysis windows open: the year tables (read on their own, not following
    // the current pupil), Pupils.dbf, Gcse.dbf, the fitted percentiles, the quartiles, and
    // CompData.dbf and CompResults.dbf exclusively; taMinus0 in `order`.
    void openForAnalysis(const std::string &order = "SCHNAMEPUP");
    // The working tables' rows, read after closing them (they are held exclusively while open).
    std::vector<std::map<std::string, std::string>> readCompData(const std::string &order = {});
    std::vector<std::map<std::string, std::string>> readCompResults();

    // A comparison between two year-list offsets (0 or less: a result that many years back).
    static ComparisonPoints points(int startOffset, int endOffset);

    std::string root() const { return box.at("tree"); }
    std::string tempFolder() const { return box.at("run/tarlo"); }
    std::string compDataPath() const;

    shell::test::Sandbox box;

private:
    bool written_;

public:
    core::AppContext ctx;
    ::tarlo::test::ScriptedUserInterface startupUi;
    ::tarlo::test::ScriptedUserInterface ui;
    std::unique_ptr<shell::MainFormStartup> startup;

    // What the comparisons are handed, taken from ctx.
    CompDataParts parts() { return compDataParts(ctx); }
};

// One row of a table read back: field name -> text as stored, without trailing blanks (and
// without leading ones for numbers).
using Row = std::map<std::string, std::string>;
std::vector<Row> readRows(const std::string &path, const std::string &order = {});

// The rows as python3-dbf reads them (field name -> value as Python prints it), to show that
// another DBF reader agrees with ours.
std::vector<Row> readRowsWithPythonDbf(const std::string &path);

}  // namespace tarlo::analysis::test
