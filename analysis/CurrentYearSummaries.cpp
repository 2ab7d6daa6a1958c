/*
 * Turns current-year pupil records into per-group figures: a spread over outcome levels, and
 * averages per aspect. Both summaries work the same way: construct once, call reset for a new
 * group, countPupil per record, then read the rows. For the level spread, a pupil's result code
 * becomes a score, summaryLevelIndex turns the score into a position, and that position picks a
 * counter parallel to the level list read from PAxis. The aspect summary adds up scores, or score
 * minus average when comparing. The tables are held by reference, so opening, filtering and
 * seeking here move the caller's own cursors.
 */
#include "analysis/CurrentYearSummaries.h"

#include <cmath>
#include <utility>

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/StartupGlobals.h"
#include "core/modules/TableComponent.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/conversions/Calculate.h"
#include "core/conversions/LevelTable.h"
#include "core/conversions/NumberText.h"
#include "core/conversions/Subjects.h"

namespace tarlo::analysis {

namespace {

// One rule of the level index: from `from` upwards (to the next rule) i = f(v).
struct IndexRule {
    double from;        // the rule holds for v >= from (and below the next rule's from)
    bool fromIncluded;  // false: v > from
    int (*index)(double);
};

// The three half-step functions differ only in rounding, and so in which level a score between two
// steps joins. For 2.3, doubled to 4.6, halfSteps cuts to 4 and gives index 2, while halfStepsUp
// and halfStepsRounded reach 5 and give 3. A score of 1 gives index 0.
int halfSteps(double v) { return static_cast<int>(std::trunc(2 * v)) - 2; }
int halfStepsUp(double v) { return static_cast<int>(std::ceil(2 * v)) - 2; }
int halfStepsRounded(double v) { return static_cast<int>(core::RoundHalfAway(2 * v)) - 2; }
// Adding 4 makes whole steps carry on from the half steps: 3.5 is index 5 by halfSteps and 4 is
// index 6 here.
int wholeSteps(double v) { return static_cast<int>(std::trunc(v + 4)) - 2; }
int wholeStepsUp(double v) { return static_cast<int>(std::ceil(v + 4)) - 2; }
int wholeStepsRounded(double v) { return static_cast<int>(core::RoundHalfAway(v + 4)) - 2; }
// Three points share an index: 25 to below 28 gives 24, and 31 gives 26, so that wholeAbove
// continues with 27 at 32.
int threeSteps(double v) { return static_cast<int>(std::trunc((v - 19) / 3)) + 22; }
int wholeAbove(double v) { return static_cast<int>(std::trunc(v)) - 5; }

// The rules of each authority whose outcome levels step differently; every other authority
// takes the default ones.
struct AuthorityRules {
    const char *laNumber;
    std::vector<IndexRule> rules;
};

const std::vector<AuthorityRules> &authorityRules() {
    // Rules must stand in ascending order of their start, because the last one that matches wins.
    // The default set must stay the last row, since the lookup falls back to the back of the
    // table; a new authority goes before it.
    static const std::vector<AuthorityRules> table = {
        {"867", {{0, false, halfStepsUp}, {3.5, false, wholeStepsUp}, {9, true, wholeSteps}, {22, true, threeSteps},
                 {32, true, wholeAbove}}},
        {"938", {{0, false, halfStepsRounded}, {3.75, true, wholeStepsRounded}, {9, true, wholeSteps},
                 {22, true, threeSteps}, {32, true, wholeAbove}}},
        {"", {{0, false, halfSteps}, {4, true, wholeSteps}, {22, true, threeSteps}, {32, true, wholeAbove}}},
    };
    return table;
}

}  // namespace

int summaryLevelIndex(std::string_view laNumber, double v) {
    // Written as a negation so that a NaN score is turned away as well as zero and negative ones.
    if (!(v > 0)) return -1;
    const auto &table = authorityRules();
    const AuthorityRules *rules = &table.back();
    for (const AuthorityRules &a : table)
        if (laNumber == a.laNumber) rules = &a;
    // Starting from the first rule means there is a rule to call even before the loop has matched
    // one.
    const IndexRule *chosen = &rules->rules.front();
    for (const IndexRule &r : rules->rules)
        if (r.fromIncluded ? v >= r.from : v > r.from) chosen = &r;
    return chosen->index(v);
}

// ---------------------------------------------------------------- outcome levels

OutcomeLevelSummary::OutcomeLevelSummary(SummaryParts parts, std::string subject)
    : parts_(parts), subject_(std::move(subject)) {
    const core::SubjectTable &subjects = parts_.lookups.Subjects;
    group_ = subjects.groupByCode(subject_) != nullptr;
    name_ = core::SubjectCodeToName(subjects, subject_);
    if (!group_) name_ = "'" + name_ + "'";
    // The scale names both the logical column that picks the PAxis rows and the scale on which a
    // group average is snapped to a level.
    scale_ = subject_ == "INTERACT" || subject_ == "INDEPEND" || subject_ == "ATTENTION" || subject_ == "PS" ? "PS"
                                                                                                              : "NC";
    core::TableComponent &axis = parts_.pAxis;
    if (!axis.isOpen()) axis.open();
    // A filter left on the shared table would drop levels and shift every later position. The row
    // order matters too, because summaryLevelIndex returns a place in this list.
    axis.clearFilter();
    for (bool ok = axis.first(); ok && !axis.eof(); ok = axis.next())
        if (core::logicalField(axis, scale_)) levels_.push_back(core::trimmedText(axis, "PLEVEL"));
    // Must follow the reading of the levels, as it sizes the counters from them.
    reset();
}

void OutcomeLevelSummary::reset() {
    counts_.assign(levels_.size(), 0);
    total_ = 0;
}

// The pupil's score, or 0 for no result, which summaryLevelIndex turns into -1 so that the pupil
// is not counted. A group's average is moved to the nearest score in the level table before it is
// indexed.
double OutcomeLevelSummary::valueOf(const dbf::Cursor &pupil) const {
    const core::LevelTable &levels = parts_.lookups.Levels;
    if (group_) {
        const core::AspectScoreSum s =
            core::AverageAspectScore(levels, parts_.lookups.Subjects, pupil, core::AspectValueKind::Result, subject_);
        return s.average > 0 ? core::NearestTableScore(levels, scale_, s.average) : 0;
    }
    const int code = core::integerField(pupil, subject_);
    return code > 0 ? core::ScoreOfCode(levels, code) : 0;
}

void OutcomeLevelSummary::countPupil(const dbf::Cursor &pupil) {
    const int i = summaryLevelIndex(parts_.installation.LaNumber, valueOf(pupil));
    // An index outside the list is a score the levels do not cover: it counts nowhere.
    if (i < 0 || i >= static_cast<int>(counts_.size())) return;
    ++counts_[static_cast<std::size_t>(i)];
    // Raised only together with a level's counter, so the shares in rows are of the pupils placed:
    // 3 of 12 gives 25 percent.
    ++total_;
}

std::vector<OutcomeLevelRow> OutcomeLevelSummary::rows() const {
    std::vector<OutcomeLevelRow> out;
    for (std::size_t i = 0; i < levels_.size(); ++i)
        out.push_back({levels_[i], counts_[i], total_ < 1 ? 0.0 : 100.0 * counts_[i] / total_});
    return out;
}

// ---------------------------------------------------------------- aspect averages

CohortAspectSummary::CohortAspectSummary(SummaryParts parts, bool comparison, std::string basisNeed)
    : parts_(parts), comparison_(comparison), basisNeed_(std::move(basisNeed)) {
    const auto &aspects = parts_.lookups.Subjects.aspects;
    // Row i belongs to aspect i, and countPupil relies on that pairing, so the aspect list must
    // keep its order and length while this object lives.
    for (std::size_t i = 0; i < 26 && i < aspects.size(); ++i) {
        CohortAspectRow r;
        r.label = aspects[i].abbreviation;
        rows_.push_back(r);
    }
}

void CohortAspectSummary::reset() {
    for (CohortAspectRow &r : rows_) {
        r.sum = 0;
        r.count = 0;
        r.hasScore = false;
        r.hasAverage = false;
    }
    averageRowFound_ = false;
}

void CohortAspectSummary::countPupil(const dbf::Cursor &pupil) {
    const core::LevelTable &levels = parts_.lookups.Levels;
    const auto &aspects = parts_.lookups.Subjects.aspects;
    std::vector<int> codes(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) codes[i] = core::integerField(pupil, aspects[i].resultField);
    if (!comparison_) {
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (codes[i] > 0) {
                rows_[i].sum += core::ScoreOfCode(levels, codes[i]);
                ++rows_[i].count;
            }
        return;
    }
    // Done before the averages are consulted, so a result is noted even when the table is closed
    // or has no row for the pupil.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (codes[i] > 0) rows_[i].hasScore = true;
    core::TableComponent &averages = parts_.averages;
    if (!averages.isOpen()) return;
    // The key is the basis need followed by the year group padded to three characters, and must
    // match the index of the averages table exactly.
    const std::string key = core::SetBasisNeed(parts_.analysis, basisNeed_, pupil) +
                            core::padLeft(std::to_string(core::integerField(pupil, "YEAR_GRP")), 3);
    // A pupil without an average row adds only that it has results.
    if (!averages.seek(key)) return;
    averageRowFound_ = true;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const double average = averages.field(aspects[i].resultField).asNumber();
        rows_[i].hasAverage = average > 0;
        // Both values are needed for a difference; a missing average would otherwise count as 0
        // and add the whole score. A score of 15 against an average of 13.5 adds 1.5.
        if (codes[i] > 0 && average > 0) {
            rows_[i].sum += core::ScoreOfCode(levels, codes[i]) - average;
            ++rows_[i].count;
        }
    }
}

}  // namespace tarlo::analysis
