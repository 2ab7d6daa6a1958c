#pragma once
// Summaries of one report group of current-year pupils, counted a pupil at a time as the group
// report walks the year table:
// - OutcomeLevelSummary: how many pupils reach each outcome level of one aspect or subject group,
//   over the levels of PAxis.dbf (the "NC" or the "PS" rows), as counts and shares of the group;
// - CohortAspectSummary: per aspect, the group's average current result, or its average difference
//   from the average attainment values of each pupil's basis need and year group.
// Each returns its rows; the graphs draw them as they stand.

#include <string>
#include <string_view>
#include <vector>

namespace tarlo::core {
class TableComponent;
struct AnalysisSettings;
struct InstallationFlags;
struct LookupLists;
}  // namespace tarlo::core
namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::analysis {

// What the summaries read: the levels and subjects, the authority's number (its level steps),
// PAxis.dbf's levels and the average attainment values (Averages.dbf).
struct SummaryParts {
    const core::LookupLists &lookups;
    const core::InstallationFlags &installation;
    core::TableComponent &pAxis;
    core::TableComponent &averages;
    core::AnalysisSettings &analysis;
};

// The outcome level a score falls in, by the authority's own level steps (half levels below 4,
// whole levels to 22, steps of three to 32, whole levels above); -1 for a score not above 0.
int summaryLevelIndex(std::string_view laNumber, double score);

struct OutcomeLevelRow {
    std::string level;  // PLEVEL as PAxis.dbf holds it
    int count = 0;
    double percent = 0;  // of the group's counted pupils; 0 throughout for an empty group
};

class OutcomeLevelSummary {
public:
    // `subject`: an aspect's result field or a subject-group code. Reads the levels of the
    // subject's scale from PAxis.dbf (opened when closed).
    OutcomeLevelSummary(SummaryParts parts, std::string subject);

    // "'Reading'" for an aspect, the group's name for a subject group.
    const std::string &displayName() const { return name_; }
    const std::string &scale() const { return scale_; }
    const std::vector<std::string> &levels() const { return levels_; }

    // A new group.
    void reset();
    // Counts the pupil of the record; a pupil without a result, or whose level lies outside the
    // list, counts neither at a level nor in the total.
    void countPupil(const dbf::Cursor &pupil);
    const std::vector<int> &counts() const { return counts_; }
    int total() const { return total_; }
    // One row per level, in the levels' order.
    std::vector<OutcomeLevelRow> rows() const;

private:
    double valueOf(const dbf::Cursor &pupil) const;

    SummaryParts parts_;
    std::string subject_;
    bool group_ = false;
    std::string name_;
    std::string scale_;
    std::vector<std::string> levels_;
    std::vector<int> counts_;
    int total_ = 0;
};

struct CohortAspectRow {
    std::string label;  // the aspect's abbreviation
    // The results, or the differences from the average attainment values, summed and counted.
    double sum = 0;
    int count = 0;
    // Comparison only: some pupil has a result in the aspect; the last average row read has a value.
    bool hasScore = false;
    bool hasAverage = false;
    // sum / count; 0 without results.
    double average() const { return count > 0 ? sum / count : 0; }
};

class CohortAspectSummary {
public:
    // `comparison`: differences from the average attainment values (Averages.dbf open in
    // NEED_YEAR order) instead of the results themselves, each pupil's looked up on the basis
    // need the caller chose ("Default", a need code, "Ignore").
    CohortAspectSummary(SummaryParts parts, bool comparison, std::string basisNeed = {});

    bool comparison() const { return comparison_; }
    // A new group: every sum, count and flag cleared.
    void reset();
    void countPupil(const dbf::Cursor &pupil);
    // The 26 aspects in their order.
    const std::vector<CohortAspectRow> &rows() const { return rows_; }
    // Comparison: some pupil of the group found its average row.
    bool averageRowFound() const { return averageRowFound_; }

private:
    SummaryParts parts_;
    bool comparison_ = false;
    std::string basisNeed_;
    std::vector<CohortAspectRow> rows_;
    bool averageRowFound_ = false;
};

}  // namespace tarlo::analysis
