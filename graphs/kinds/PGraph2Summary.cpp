#include "graphs/kinds/PGraph2Summary.h"

#include "core/AppContext.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/conversions/LevelTable.h"

namespace tarlo::graphs {

PGraph2Summary::PGraph2Summary(core::AppContext &ctx, bool scaled, bool comparison)
    : ctx_(ctx), scaled_(scaled), mode_(comparison ? "CohortComparison" : "CohortResults") {
    const auto &rows = ctx_.lookups.Subjects.aspects;
    for (std::size_t i = 0; i < 26 && i < rows.size(); ++i) {
        AspectResult a;
        a.label = rows[i].abbreviation;
        a.colour = colours::Yellow;
        aspects_.push_back(a);
    }
}

std::string PGraph2Summary::marksNote() const {
    return comparison() ? "Note: The marks shown against each bar identify the number of comparisons with average "
                          "scores for each aspect on which the cohort average is based."
                        : "Note: The marks shown against each bar identify the number of pupil results for each "
                          "aspect on which the cohort average is based.";
}

std::string PGraph2Summary::basisNeedText() const {
    if (!comparison()) return {};
    const std::string &choice = ctx_.pupilSelection.BasisNeedChoice;
    return choice != "Ignore" ? "Basis need for comparison against expectations: " + choice
                              : std::string("Comparison against expectations ignores category of need");
}

std::string PGraph2Summary::differenceNote() const {
    if (!comparison()) return {};
    return core::AnalysisNoteText(ctx_.analysis, core::AnalysisNote::AverageAttainment,
                                  ctx_.pupilSelection.BasisNeedChoice != "Ignore");
}

void PGraph2Summary::resetCohort() {
    for (AspectResult &a : aspects_) {
        a.cohortSum = 0;
        a.cohortCount = 0;
        a.hasScore = false;
        a.hasAverage = false;
    }
    averageRowFound_ = false;
}

void PGraph2Summary::countPupil(const dbf::Cursor &pupil) {
    const core::LevelTable &levels = ctx_.lookups.Levels;
    const auto &rows = ctx_.lookups.Subjects.aspects;
    std::vector<int> codes(aspects_.size());
    for (std::size_t i = 0; i < aspects_.size(); ++i) codes[i] = core::integerField(pupil, rows[i].resultField);
    if (!comparison()) {
        for (std::size_t i = 0; i < aspects_.size(); ++i)
            if (codes[i] > 0) {
                aspects_[i].cohortSum += core::ScoreOfCode(levels, codes[i]);
                ++aspects_[i].cohortCount;
            }
        return;
    }
    for (std::size_t i = 0; i < aspects_.size(); ++i)
        if (codes[i] > 0) aspects_[i].hasScore = true;
    core::TableComponent &averages = ctx_.dmComparative.taAverages;
    if (!averages.isOpen()) return;
    const std::string key = core::SetBasisNeed(ctx_.analysis, ctx_.pupilSelection.BasisNeedChoice, pupil) +
                            core::padLeft(std::to_string(core::integerField(pupil, "YEAR_GRP")), 3);
    // A pupil without an average row adds only that it has results.
    if (!averages.seek(key)) return;
    averageRowFound_ = true;
    for (std::size_t i = 0; i < aspects_.size(); ++i) {
        const double average = averages.field(rows[i].resultField).asNumber();
        aspects_[i].hasAverage = average > 0;
        if (codes[i] > 0 && average > 0) {
            aspects_[i].cohortSum += core::ScoreOfCode(levels, codes[i]) - average;
            ++aspects_[i].cohortCount;
        }
    }
}

ChartSpec PGraph2Summary::chart() const {
    ResultsChartInput in;
    in.mode = mode_;
    in.aspects = aspects_;
    in.scaled = scaled_;
    in.printed = true;
    return buildResultsChart(in, ctx_.lookups.Levels);
}

namespace {

std::string sexText(const core::AppContext &ctx, const dbf::Cursor &record, bool heading) {
    if (!ctx.reportParams.ReportGroupBySex) return {};
    const std::string sex = core::trimmedText(record, "SEX");
    if (heading) return sex == "M" ? "Boys only" : sex == "F" ? "Girls only" : "Pupils of unknown gender";
    return sex == "M" ? "for boys only " : sex == "F" ? "for girls only " : "for pupils of unknown gender ";
}

}  // namespace

std::string PGraph2Summary::title(const dbf::Cursor &record) const {
    const std::string &f = ctx_.reportParams.ReportFilterText;
    const std::string &g = ctx_.reportParams.ReportGroupField;
    const std::string lead = "Average TARLO assessment results by aspect ";
    if (f == "for all pupils") return g.empty() ? lead + f : lead + "for " + core::GroupHeadingText(ctx_, record, g, false);
    return g.empty() ? lead + f : lead + sexText(ctx_, record, false) + f;
}

std::string PGraph2Summary::groupHeader(const dbf::Cursor &record) const {
    const std::string &f = ctx_.reportParams.ReportFilterText;
    const std::string &g = ctx_.reportParams.ReportGroupField;
    if (f != "for all pupils" && !g.empty()) return core::GroupHeadingText(ctx_, record, g, false);
    return sexText(ctx_, record, true);
}

}  // namespace tarlo::graphs
