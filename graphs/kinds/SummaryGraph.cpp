#include "graphs/kinds/SummaryGraph.h"

#include <cmath>

#include "core/AppContext.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/CursorReading.h"
#include "core/conversions/Calculate.h"
#include "core/conversions/LevelTable.h"
#include "core/conversions/NumberText.h"
#include "core/conversions/Subjects.h"

namespace tarlo::graphs {

namespace {

// One rule of the level index: from `below` upwards (to the next rule) i = f(v).
struct IndexRule {
    double from;        // the rule holds for v >= from (and below the next rule's from)
    bool fromIncluded;  // false: v > from
    int (*index)(double);
};

int halfSteps(double v) { return static_cast<int>(std::trunc(2 * v)) - 2; }
int halfStepsUp(double v) { return static_cast<int>(std::ceil(2 * v)) - 2; }
int halfStepsRounded(double v) { return static_cast<int>(core::RoundHalfAway(2 * v)) - 2; }
int wholeSteps(double v) { return static_cast<int>(std::trunc(v + 4)) - 2; }
int wholeStepsUp(double v) { return static_cast<int>(std::ceil(v + 4)) - 2; }
int wholeStepsRounded(double v) { return static_cast<int>(core::RoundHalfAway(v + 4)) - 2; }
int threeSteps(double v) { return static_cast<int>(std::trunc((v - 19) / 3)) + 22; }
int wholeAbove(double v) { return static_cast<int>(std::trunc(v)) - 5; }

// The rules of each authority whose outcome levels step differently; every other authority
// takes the default ones.
struct AuthorityRules {
    const char *laNumber;
    std::vector<IndexRule> rules;
};

const std::vector<AuthorityRules> &authorityRules() {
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
    if (!(v > 0)) return -1;
    const auto &table = authorityRules();
    const AuthorityRules *rules = &table.back();
    for (const AuthorityRules &a : table)
        if (laNumber == a.laNumber) rules = &a;
    const IndexRule *chosen = &rules->rules.front();
    for (const IndexRule &r : rules->rules)
        if (r.fromIncluded ? v >= r.from : v > r.from) chosen = &r;
    return chosen->index(v);
}

SummaryGraph::SummaryGraph(core::AppContext &ctx, std::string subject) : ctx_(ctx), subject_(std::move(subject)) {
    const core::SubjectTable &subjects = ctx_.lookups.Subjects;
    group_ = subjects.groupByCode(subject_) != nullptr;
    name_ = core::SubjectCodeToName(subjects, subject_);
    if (!group_) name_ = "'" + name_ + "'";
    scale_ = subject_ == "INTERACT" || subject_ == "INDEPEND" || subject_ == "ATTENTION" || subject_ == "PS" ? "PS"
                                                                                                              : "NC";
    core::TableComponent &axis = ctx_.dmLookup.taPAxis;
    if (!axis.isOpen()) axis.open();
    axis.clearFilter();
    for (bool ok = axis.first(); ok && !axis.eof(); ok = axis.next())
        if (core::logicalField(axis, scale_)) levels_.push_back(core::trimmedText(axis, "PLEVEL"));
    resetCounts();
}

std::string SummaryGraph::intro() const {
    return "This report shows the percentages of pupils scoring within each outcome level for " + name_ + ".";
}

void SummaryGraph::resetCounts() {
    counts_.assign(levels_.size(), 0);
    total_ = 0;
}

double SummaryGraph::valueOf(const dbf::Cursor &pupil) const {
    const core::LevelTable &levels = ctx_.lookups.Levels;
    if (group_) {
        const core::AspectScoreSum s =
            core::AverageAspectScore(levels, ctx_.lookups.Subjects, pupil, core::AspectValueKind::Result, subject_);
        return s.average > 0 ? core::NearestTableScore(levels, scale_, s.average) : 0;
    }
    const int code = core::integerField(pupil, subject_);
    return code > 0 ? core::ScoreOfCode(levels, code) : 0;
}

void SummaryGraph::countPupil(const dbf::Cursor &pupil) {
    const int i = summaryLevelIndex(ctx_.installation.LaNumber, valueOf(pupil));
    // An index outside the list is a score the levels do not cover: it counts nowhere.
    if (i < 0 || i >= static_cast<int>(counts_.size())) return;
    ++counts_[static_cast<std::size_t>(i)];
    ++total_;
}

ChartSpec SummaryGraph::chart() const {
    ChartSpec c;
    c.legend.visible = false;
    Series s;
    s.name = "SeriesPercentages";
    s.kind = SeriesKind::Bar;
    s.colour = 0xA6CAF0;  // light blue
    s.marks.visible = false;
    for (std::size_t i = 0; i < levels_.size(); ++i)
        s.add(static_cast<double>(i), total_ < 1 ? 0.0 : 100.0 * counts_[i] / total_, levels_[i]);
    c.series.push_back(std::move(s));
    Axis &bottom = c.axis(AxisSide::Bottom);
    bottom.automatic = false;
    bottom.minimum = -0.5;
    bottom.maximum = static_cast<double>(levels_.size()) - 0.5;
    bottom.labelAngle = 45;
    bottom.title = "Outcome levels";
    for (std::size_t i = 0; i < levels_.size(); ++i) bottom.fixedLabels.push_back({static_cast<double>(i), levels_[i]});
    Axis &left = c.axis(AxisSide::Left);
    left.title = "Percentage of cohort scoring at outcome level";
    return c;
}

std::string SummaryGraph::sexTitle(const dbf::Cursor &record) const {
    if (!ctx_.reportParams.ReportGroupBySex) return {};
    const std::string sex = core::trimmedText(record, "SEX");
    return sex == "M" ? "for boys only " : sex == "F" ? "for girls only " : "for pupils of unknown gender ";
}

std::string SummaryGraph::sexHeading(const dbf::Cursor &record) const {
    if (!ctx_.reportParams.ReportGroupBySex) return {};
    const std::string sex = core::trimmedText(record, "SEX");
    return sex == "M" ? "Boys only" : sex == "F" ? "Girls only" : "Pupils of unknown gender";
}

std::string SummaryGraph::title(const dbf::Cursor &record) const {
    const std::string &f = ctx_.reportParams.ReportFilterText;
    const std::string &g = ctx_.reportParams.ReportGroupField;
    const std::string lead = "TARLO results summary for " + name_ + " ";
    if (f == "for all pupils")
        return g.empty() ? lead + f
                         : lead + "for " + core::GroupHeadingText(ctx_, record, g, false);
    return g.empty() ? lead + f : lead + sexTitle(record) + f;
}

std::string SummaryGraph::groupHeader(const dbf::Cursor &record) const {
    const std::string &f = ctx_.reportParams.ReportFilterText;
    const std::string &g = ctx_.reportParams.ReportGroupField;
    if (f != "for all pupils" && !g.empty()) return core::GroupHeadingText(ctx_, record, g, false);
    return sexHeading(record);
}

}  // namespace tarlo::graphs
