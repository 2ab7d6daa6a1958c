#pragma once
// The progress-against-expectations engine: for every pupil of the current-year table, in its
// order and filter, and for one subject, every subject or every aspect, one row of CompData.dbf
// comparing the start and end points of the comparison: levels and scores, the score the national
// percentiles expect, both percentiles, the progression-guidance results and quartiles, four
// status codes and a group key. The group summaries, the movement report, the progression
// guidance window, the transition matrix and the graphs all read these rows.
//
// The caller sets the comparison points, filters and orders taMinus0 to the pupils wanted, opens
// the year tables of both points, Pupils.dbf, Gcse.dbf, PercentilesFITTED.DBF, PGQUARTILES.DBF
// and CompData.dbf (exclusively). The build changes no pupil data; it leaves taMinus0 on its
// first record and every table it reads in the order the caller left it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/ComparisonPoints.h"
#include "core/pupildata/YearTables.h"

namespace tarlo::core {
class TableComponent;
class TdmLookup;
class TdmPupilData;
class TdmTemporary;
struct AnalysisSettings;
struct AspectVocabulary;
struct AuditGlobals;
struct CurrentUser;
struct DataFolders;
struct InstallationFlags;
struct LookupLists;
struct PupilSelection;
struct SettingsGlobals;
struct TargetFlags;
struct YearGlobals;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::analysis {

// What a comparison of progress reads and writes, taken from the program once (AnalysisContext.h):
// the engine below, the group summaries, the thresholds, the value-added analysis and the windows
// and reports over them all read these.
struct CompDataParts {
    // The year tables, Pupils.dbf and Gcse.dbf; the current-year table is the pupils compared.
    core::TdmPupilData &pupilData;
    // CompData.dbf, CompResults.dbf and the value-added and spread working tables.
    core::TdmTemporary &temporary;
    core::TableComponent &fittedPercentiles;
    // PGQUARTILES.DBF, and the authorities and schools that groups are named from.
    core::TdmLookup &lookupTables;
    // Where an Administrator's thresholds are stored.
    core::TableComponent &localSettings;
    const core::YearGlobals &years;
    const core::AuditGlobals &audit;
    const core::TargetFlags &targets;
    const core::AspectVocabulary &aspects;
    const core::LookupLists &lookups;
    core::AnalysisSettings &analysis;
    core::PupilSelection &selection;
    core::SettingsGlobals &settings;
    const core::InstallationFlags &installation;
    const core::DataFolders &folders;
    const core::CurrentUser &user;

    core::YearTableSet yearTables() const { return {pupilData, years, audit}; }
};

struct CompDataRequest {
    // A subject-group code ("LL") or an aspect's result field ("NUMBER"); read with byGroup only.
    std::string subject;
    // Exactly one of the three: one subject for groups of pupils, every subject, every aspect.
    bool byGroup = true;
    bool bySubject = false;
    bool byAspect = false;
    bool ks2ToKs4 = false;      // a level difference above 3 counts as "A"
    bool useGcse = false;       // English and mathematics end at Key Stage 4 on GCSE grades
    bool ofstedFilter = false;  // the "Y" codes, and quartiles only for P-level starts
    // What groups the pupils with byGroup: a field of the current-year table ("CLASS"), "SEX",
    // "ETHNICITY", "FIRST_LANG", "KEY_STAGE", "NC_YEAR", "PRIOR_ATTAINMENT_FINE",
    // "PRIOR_ATTAINMENT_WHOLE", the pupil-premium caption; empty: no grouping.
    std::string groupField;
    // The basis need the pupils are compared on ("Default", a need code, "Ignore"), chosen in the
    // window or report that asked for the analysis.
    std::string basisNeed = "Ignore";
    // Runs before each row is added to CompData.dbf, given its number from 1; what it throws
    // stops the build as a failed write would (a test's way to make the write fail).
    std::function<void(std::uint32_t row)> beforeRow;
};

// Reference data a build could not use. The build goes on without it and tells the user once.
struct CompDataIssues {
    // NEEDSUBJYR keys of PercentilesFITTED.DBF rows with a deviation of 0 or less or two equal
    // percentile lines: pupils compared against them count as having no row.
    std::vector<std::string> unusableFittedRows;
    // "PgXRef.dbf LEVEL_ID of X9" and the like: a progression-guidance result without its entry
    // in a cross-reference list gets -1 there.
    std::vector<std::string> missingCrossReferences;

    bool empty() const { return unusableFittedRows.empty() && missingCrossReferences.empty(); }
};

// Zaps and refills CompData.dbf. An error of the data engine stops the build with the rows
// written so far kept; the progress form closes and the tables are put back on every way out.
CompDataIssues BuildCompData(const CompDataParts &parts, ui::UserInterface &ui, const ComparisonPoints &points,
                             const CompDataRequest &request);

// The message a build with issues shows.
std::string compDataIssuesText(const CompDataIssues &issues);

}  // namespace tarlo::analysis
