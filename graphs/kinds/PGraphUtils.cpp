#include "graphs/kinds/PGraphUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/modules/PupilKey.h"
#include "core/GlobalVariables.h"
#include "core/conversions/Calculate.h"
#include "core/conversions/LevelTable.h"
#include "core/conversions/NcYears.h"
#include "core/conversions/Subjects.h"
#include "core/base/Text.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/ui/UserInterface.h"
#include "graphs/model/AxisScaling.h"

namespace tarlo::graphs {

namespace {

double numberField(const dbf::Cursor &c, std::string_view field) {
    const dbf::Value v = c.field(field);
    return v.type() == dbf::ValueType::Number && !v.isBlank() ? v.asNumber() : 0.0;
}

int codeField(const dbf::Cursor &c, std::string_view field) {
    return static_cast<int>(std::lround(numberField(c, field)));
}

std::string textField(const dbf::Cursor &c, std::string_view field) { return core::trimmed(c.field(field).asText()); }

bool hasRecord(const dbf::Cursor *c) { return c && c->isOpen() && !c->isEmpty() && c->recno() != 0; }

std::string yearGroupKey(int yearGroup) { return core::padLeft(std::to_string(yearGroup), 3); }

std::string axisNumberText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, std::fabs(v - std::round(v)) < 1e-9 ? "%.0f" : "%g", v);
    return buf;
}

core::AspectValueKind kindOf(int kind) { return static_cast<core::AspectValueKind>(kind); }

}  // namespace

std::pair<int, int> aspectRange(int choice) {
    switch (choice) {
    case 1: return {0, 11};
    case 2: return {12, 25};
    default: return {0, 25};
    }
}

std::pair<int, int> subjectRange(int choice) {
    switch (choice) {
    case 1: return {0, 3};
    case 2: return {4, 17};
    default: return {0, 17};
    }
}

YearSeriesTable chooseYearSeries(const ProgressGraphOptions &o, int historyYearCount) {
    YearSeriesTable t;
    t.scaled = o.scaled;
    t.showExpected = o.progressChecked;
    auto add = [&](int slot, int offset, int kind, Rgb colour, const std::string &title) {
        if (t.entries.size() < 5) t.entries.push_back({slot, offset, kind, colour, title});
    };
    if (o.customGraph) {
        for (int y = std::min(historyYearCount, 16); y >= 1; --y) {
            const ProgressYearRow &row = o.minus[static_cast<std::size_t>(y)];
            if (row.active) add(y, -y, 0, row.colour, row.title);
        }
        if (o.thisYear.active) add(0, 0, 0, o.thisYear.colour, o.thisYear.title);
        if (o.plus1.active && o.thisYear.active) {
            t.targetSlot = static_cast<int>(t.entries.size());
            t.targetColour = o.plus1.colour;
            t.targetTitle = o.plus1.title;
        } else if (o.plus1.active) {
            add(0, 0, 1, o.plus1.colour, o.plus1.title);
        }
        if (o.plus2.active) add(0, 1, 2, o.plus2.colour, o.plus2.title);
    } else {
        for (int y = std::min(historyYearCount, 4); y >= 1; --y)
            add(y, 0 - y, 0, o.ProgressYearColours[static_cast<std::size_t>(2 + y)],
                o.ProgressYearTitles[static_cast<std::size_t>(2 + y)]);
        add(0, 0, 0, o.ProgressYearColours[2], o.ProgressYearTitles[2]);
    }
    return t;
}

ChartSpec makeResultsChart() {
    ChartSpec c;
    c.series.resize(results::Count);
    Series &bars = c.at(results::Bars);
    bars.name = "SeriesPLevels";
    bars.title = "P Levels";
    bars.kind = SeriesKind::Bar;
    bars.barWidthPercent = 30;
    bars.verticalAxis = AxisSide::Left;
    bars.colour = colours::Yellow;
    Series &t2 = c.at(results::Targets2);
    t2.name = "SeriesTargets2";
    t2.title = "Targets2";
    t2.pointer = {true, PointerStyle::Circle, 5, 5, colours::Black, 1, colours::White};
    Series &t1 = c.at(results::Targets1);
    t1.name = "SeriesTargets1";
    t1.title = "Targets1";
    t1.pointer = {true, PointerStyle::Diamond, 6, 6, colours::Black, 1, colours::Maroon};
    Axis &bottom = c.axis(AxisSide::Bottom);
    bottom.automatic = false;
    bottom.minimum = -0.5;
    bottom.maximum = 25.5;
    bottom.labelAngle = 45;
    bottom.grid = false;
    c.axis(AxisSide::Top).visible = false;
    c.axis(AxisSide::Left).title = "National Curriculum Levels";
    c.axis(AxisSide::Right).title = "P Levels";
    c.axis(AxisSide::Right).visible = true;
    c.legend.visible = false;
    return c;
}

ChartSpec makeProgressChart(bool bySubject) {
    ChartSpec c;
    c.series.resize(progress::Count);
    Series &labels = c.at(progress::XLabels);
    labels.name = "SeriesXLabels";
    labels.pointer.visible = false;
    labels.inLegend = false;
    const Rgb barColours[5] = {0x8080C0, colours::Yellow, colours::Red, colours::Aqua, colours::Navy};
    for (int s = 0; s < 5; ++s) {
        Series &bar = c.at(progress::Results1 + s);
        bar.name = "SeriesResults" + std::to_string(s + 1);
        bar.kind = SeriesKind::Bar;
        bar.barWidthPercent = 80;
        bar.colour = barColours[s];
        bar.marks.arrowLength = 4;
        bar.marks.fontPoints = 7;
        Series &p = c.at(progress::Progress1 + s);
        p.name = "SeriesProgress" + std::to_string(s + 1);
        p.pointer = {true, PointerStyle::Rectangle, 4, 2, colours::Black, 1, colours::Black};
        p.inLegend = false;
    }
    Series &target = c.at(progress::Target1);
    target.name = bySubject ? "SeriesTargets1" : "SeriesTarget1";
    target.pointer = {true, PointerStyle::Diamond, 5, 5, colours::Black, 1, colours::Maroon};
    Axis &bottom = c.axis(AxisSide::Bottom);
    bottom.automatic = false;
    bottom.minimum = -0.5;
    bottom.maximum = bySubject ? 17.5 : 13.5;
    bottom.labelAngle = 45;
    bottom.grid = false;
    c.axis(AxisSide::Top).visible = false;
    c.axis(AxisSide::Left).title = "National Curriculum Levels";
    c.axis(AxisSide::Right).title = "P Levels";
    c.axis(AxisSide::Right).visible = true;
    c.legend.position = LegendPosition::Top;
    return c;
}

std::string GetLevelAxisLabel(const core::LevelTable &levels, AxisSide axis, double value, double increment) {
    return core::LevelTextForScore(levels, axis == AxisSide::Right ? "P Levels" : "NC Levels", axisNumberText(value),
                                   increment);
}

void SetLevelAxes(ChartSpec &chart, const core::LevelTable &levels, bool scaled) {
    Axis &left = chart.axis(AxisSide::Left);
    left.automatic = false;
    left.title = "National Curriculum Levels";
    left.minimum = 0;
    const AxisScale s = levelAxisScale(largestValueOn(chart, AxisSide::Left), scaled);
    left.maximum = s.maximum;
    left.increment = s.increment;
    const core::LevelTable *table = &levels;
    left.labelText = [table](double v, double inc) { return GetLevelAxisLabel(*table, AxisSide::Left, v, inc); };
    Axis &right = chart.axis(AxisSide::Right);
    right.automatic = false;
    right.title = "P Levels";
    right.minimum = left.minimum;
    right.maximum = left.maximum;
    right.increment = left.increment;
    right.labelText = [table](double v, double inc) { return GetLevelAxisLabel(*table, AxisSide::Right, v, inc); };
}

void SetDifferenceAxes(ChartSpec &chart) {
    double lo = 0, hi = 0;
    bool any = false;
    for (const Series &s : chart.series)
        if (s.active && s.verticalAxis == AxisSide::Left)
            for (const ChartPoint &p : s.points) {
                lo = any ? std::min(lo, p.y) : p.y;
                hi = any ? std::max(hi, p.y) : p.y;
                any = true;
            }
    const AxisScale s = differenceAxisScale(lo, hi);
    for (AxisSide side : {AxisSide::Left, AxisSide::Right}) {
        Axis &a = chart.axis(side);
        a.automatic = false;
        a.title = "Number of levels above/below average";
        a.minimum = s.minimum;
        a.maximum = s.maximum;
        a.increment = s.increment;
        a.labelText = nullptr;
    }
}

LevelGraphs::LevelGraphs(LevelGraphSources sources, const ProgressGraphOptions &options, const GraphSettings &settings)
    : src_(std::move(sources)), options_(options), settings_(settings) {}

dbf::Cursor *LevelGraphs::pupilRecord(int slot, double pupilId) const {
    dbf::Cursor *t = src_.yearTable ? src_.yearTable(slot) : nullptr;
    if (!t || !t->isOpen()) return nullptr;
    if (slot == 0) return hasRecord(t) ? t : nullptr;
    if (hasRecord(t) && numberField(*t, "PUPIL_ID") == pupilId) return t;
    // A table that does not follow the current pupil is sought on its own pupil order.
    if (!t->master() && t->order() == "PUPIL_ID" && t->seek(core::pupilKey(pupilId))) return t;
    return nullptr;
}

double LevelGraphs::SetUpProgressSeries(ChartSpec &chart, bool &showExpected, bool &scaled, int categories) {
    for (int s = 0; s < 5; ++s) chart.at(progress::Results1 + s).source = -1;
    yearSeries = chooseYearSeries(options_, src_.years.HistoryYearCount);
    scaled = yearSeries.scaled;
    showExpected = yearSeries.showExpected;
    for (int s = 0; s < 5; ++s) {
        chart.at(progress::Results1 + s).active = false;
        chart.at(progress::Progress1 + s).active = showExpected && s < static_cast<int>(yearSeries.entries.size());
    }
    chart.at(progress::Target1).active = false;
    for (std::size_t s = 0; s < yearSeries.entries.size(); ++s) {
        Series &bar = chart.at(progress::Results1 + static_cast<int>(s));
        bar.active = true;
        bar.colour = yearSeries.entries[s].colour;
        bar.title = yearSeries.entries[s].title;
    }
    if (yearSeries.targetSlot > 0) {
        Series &t = chart.at(progress::Target1);
        t.active = true;
        t.colour = yearSeries.targetColour;
        t.pointer.fill = yearSeries.targetColour;
        t.title = yearSeries.targetTitle;
    }
    const int n = static_cast<int>(yearSeries.entries.size());
    // The bars of one category share its width, as the renderer lays them out side by side.
    ProgressBarWidth = n == 0 ? 0 : chart.at(progress::Results1).barWidthPercent / 100.0 / n;
    (void)categories;
    return ProgressBarWidth;
}

std::vector<double> LevelGraphs::expectedProgress(std::string_view subject, const std::vector<double> &values,
                                                  int yearGroup) const {
    std::vector<double> expected(values.size(), 0.0);
    dbf::Cursor *fitted = src_.fittedPercentiles;
    if (!fitted || !fitted->isOpen() || values.size() != yearSeries.entries.size()) return expected;
    auto rowOf = [&](std::size_t k) -> std::optional<core::FittedPercentiles> {
        const std::string key =
            core::fittedPercentileKey(BasisNeedKey, subject, yearGroup + yearSeries.entries[k].offset);
        if (!fitted->seek(key)) return std::nullopt;
        return core::fittedPercentilesOf(*fitted);
    };
    const std::size_t count = values.size();
    std::size_t start = count;
    core::PercentileBand band;
    for (std::size_t k = 0; k + 1 < count; ++k) {
        if (!(values[k] > 0.1)) continue;
        const auto row = rowOf(k);
        if (!row) continue;
        const double p = core::PercentileOfScore(*row, values[k]);
        if (p < 3 || p > 97) continue;
        start = k;
        band = core::LocatePercentileBand(*row, values[k]);
        expected[k] = values[k];
        break;
    }
    if (start == count) return expected;
    for (std::size_t k = start + 1; k < count; ++k) {
        const auto row = rowOf(k);
        if (!row) continue;
        const double v = core::ScoreAtPercentileBand(*row, band);
        if (v > 0) expected[k] = v;
    }
    for (double &v : expected)
        if (!(v > 0.1)) v = 0;
    return expected;
}

void LevelGraphs::DrawAspectResultsGraph(ChartSpec &chart, bool scaled, const std::string &mode, bool showTargets) {
    chart.axis(AxisSide::Bottom).minimum = -0.5;
    chart.axis(AxisSide::Bottom).maximum = 25.5;
    chart.axis(AxisSide::Bottom).automatic = false;
    Series &bars = chart.at(results::Bars);
    bars.marks.visible = mode != "Results";
    bars.marks.arrowLength = (mode == "Comparison" || mode == "CohortComparison") ? 0 : 10;
    bars.marks.text = [this, mode](int i) { return GetResultsMarkText(i, mode); };
    chart.at(results::Targets2).active = showTargets && mode == "Results";

    dbf::Cursor *pupil = src_.yearTable ? src_.yearTable(0) : nullptr;
    const bool onPupil = hasRecord(pupil);
    if (mode == "Comparison") {
        AverageRowFound = false;
        if (onPupil && src_.basisNeedKeyFor) BasisNeedKey = core::padRight(src_.basisNeedKeyFor(*pupil), 5);
        if (onPupil && src_.averages && src_.averages->isOpen())
            AverageRowFound = src_.averages->seek(BasisNeedKey + yearGroupKey(codeField(*pupil, "YEAR_GRP")));
    }
    bars.clear();
    Axis &bottom = chart.axis(AxisSide::Bottom);
    bottom.fixedLabels.clear();
    const auto &aspects = src_.subjects.aspects;
    for (int i = 0; i < 26 && i < static_cast<int>(aspects.size()); ++i) {
        const auto ui = static_cast<std::size_t>(i);
        double value = 0;
        if (mode == "Results") {
            value = onPupil ? core::ScoreOfCode(src_.levels, codeField(*pupil, aspects[ui].resultField)) : 0;
        } else if (mode == "Comparison") {
            const int code = onPupil ? codeField(*pupil, aspects[ui].resultField) : 0;
            const double average = AverageRowFound ? numberField(*src_.averages, aspects[ui].resultField) : 0;
            AspectHasScore[ui] = code > 0;
            AspectHasAverage[ui] = AverageRowFound && average > 0;
            value = AspectHasScore[ui] && AspectHasAverage[ui] ? core::ScoreOfCode(src_.levels, code) - average : 0;
        } else if (mode == "CohortResults") {
            value = CohortAspectCounts[ui] ? CohortAspectSums[ui] / CohortAspectCounts[ui] : 0;
        } else if (mode == "CohortComparison") {
            value = AspectHasScore[ui] && AspectHasAverage[ui] && CohortAspectCounts[ui]
                        ? CohortAspectSums[ui] / CohortAspectCounts[ui]
                        : 0;
        }
        bars.points.push_back({static_cast<double>(i), value, aspects[ui].abbreviation, src_.aspectBarColours[ui]});
        bottom.fixedLabels.push_back({static_cast<double>(i), aspects[ui].abbreviation});
    }
    chart.at(results::Targets2).clear();
    chart.at(results::Targets1).clear();
    if (mode == "Results" && showTargets && onPupil) {
        for (int j = 0; j < 26 && j < static_cast<int>(aspects.size()); ++j) {
            const core::AspectRow &a = aspects[static_cast<std::size_t>(j)];
            const int t2 = codeField(*pupil, core::aspectFieldName(a, core::AspectValueKind::YearAheadTarget));
            const int t1 = codeField(*pupil, core::aspectFieldName(a, core::AspectValueKind::CurrentTarget));
            if (src_.targets.YearAheadTargetsOn && t2 > 0)
                chart.at(results::Targets2).add(j, core::ScoreOfCode(src_.levels, t2));
            if (src_.targets.CurrentTargetsOn && t1 > 0)
                chart.at(results::Targets1).add(j, core::ScoreOfCode(src_.levels, t1));
        }
    }
    if (mode == "Results" || mode == "CohortResults")
        SetLevelAxes(chart, src_.levels, scaled);
    else
        SetDifferenceAxes(chart);
}

std::string LevelGraphs::GetResultsMarkText(int index, const std::string &mode) const {
    if (index < 0 || index >= 26) return {};
    const auto i = static_cast<std::size_t>(index);
    const std::string word = printed ? "average" : "av'ge";
    auto comparison = [&]() -> std::string {
        if (AspectHasScore[i] && AspectHasAverage[i]) return {};
        if (AspectHasAverage[i]) return "No\rscore";
        if (AspectHasScore[i]) return "No\r" + word;
        return "No\rscore\ror\r" + word;
    };
    if (mode == "Comparison") return comparison();
    if (mode == "CohortResults") return std::to_string(CohortAspectCounts[i]);
    if (mode == "CohortComparison")
        return AspectHasScore[i] && AspectHasAverage[i] ? std::to_string(CohortAspectCounts[i]) : comparison();
    return {};
}

void LevelGraphs::DrawProgressByAspectGraph(ChartSpec &chart, bool scaled) { drawProgress(chart, scaled, false); }

void LevelGraphs::DrawProgressBySubjectGraph(ChartSpec &chart, bool scaled) { drawProgress(chart, scaled, true); }

void LevelGraphs::drawProgress(ChartSpec &chart, bool scaled, bool bySubject) {
    const auto [low, high] =
        bySubject ? subjectRange(settings_.SubjectGraphRange) : aspectRange(settings_.AspectGraphRange);
    const int n = high - low + 1;
    Axis &bottom = chart.axis(AxisSide::Bottom);
    bottom.automatic = false;
    bottom.minimum = -0.5;
    bottom.maximum = (high - low) + 0.5;
    bool showExpected = false, dialogScaled = scaled;
    SetUpProgressSeries(chart, showExpected, dialogScaled, n);
    for (Series &s : chart.series) s.clear();
    bottom.fixedLabels.clear();
    categoryGroup_.assign(static_cast<std::size_t>(n), -1);
    GroupAspectCounts = {};

    dbf::Cursor *pupil = src_.yearTable ? src_.yearTable(0) : nullptr;
    if (!hasRecord(pupil)) {
        SetLevelAxes(chart, src_.levels, scaled);
        return;
    }
    if (src_.basisNeedKeyFor) BasisNeedKey = core::padRight(src_.basisNeedKeyFor(*pupil), 5);
    const int yearGroup = codeField(*pupil, "YEAR_GRP");
    const double pupilId = numberField(*pupil, "PUPIL_ID");
    const int count = static_cast<int>(yearSeries.entries.size());
    const auto &aspects = src_.subjects.aspects;

    for (int c = 0; c < n; ++c) {
        const int entry = low + c;
        std::string code, label;
        int groupPosition = -1;
        const core::AspectRow *aspect = nullptr;
        const core::SubjectGroupRow *group = nullptr;
        if (bySubject) {
            if (entry >= static_cast<int>(src_.subjectRows.size())) continue;
            code = src_.subjectRows[static_cast<std::size_t>(entry)].code;
            label = src_.subjectRows[static_cast<std::size_t>(entry)].abbreviation;
            group = src_.subjects.groupByCode(code);
            if (group)
                groupPosition = static_cast<int>(group - src_.subjects.groups.data());
            else
                for (const core::AspectRow &a : aspects)
                    if (a.resultField == code) aspect = &a;
        } else {
            if (entry >= static_cast<int>(aspects.size())) continue;
            aspect = &aspects[static_cast<std::size_t>(entry)];
            code = aspect->resultField;
            label = aspect->abbreviation;
        }
        categoryGroup_[static_cast<std::size_t>(c)] = groupPosition;
        chart.at(progress::XLabels).add(c, 0, label);
        bottom.fixedLabels.push_back({static_cast<double>(c), label});

        std::vector<double> values(static_cast<std::size_t>(count), 0.0);
        for (int s = 0; s < count; ++s) {
            const YearSeries &slot = yearSeries.entries[static_cast<std::size_t>(s)];
            // Targets are read from the current year's record.
            const dbf::Cursor *table = slot.kind == 0 ? pupilRecord(slot.tableSlot, pupilId) : pupil;
            double value = 0;
            if (table && group) {
                const core::AspectScoreSum sum =
                    core::AverageAspectScore(src_.levels, src_.subjects, *table, kindOf(slot.kind), code);
                value = sum.average;
                if (groupPosition >= 0 && groupPosition < 18)
                    GroupAspectCounts[static_cast<std::size_t>(s)][static_cast<std::size_t>(groupPosition)] = sum.count;
            } else if (table && aspect) {
                value = core::ScoreOfCode(src_.levels,
                                          codeField(*table, core::aspectFieldName(*aspect, kindOf(slot.kind))));
            }
            values[static_cast<std::size_t>(s)] = value;
            chart.at(progress::Results1 + s).add(c, value);
        }
        auto centre = [&](int s) { return c + ProgressBarWidth * 0.5 * (2 * s - count - 1); };
        if (chart.at(progress::Target1).active && yearSeries.targetSlot > 0) {
            double target = 0;
            if (group)
                target = core::AverageAspectScore(src_.levels, src_.subjects, *pupil,
                                                  core::AspectValueKind::CurrentTarget, code)
                             .average;
            else if (aspect)
                target = core::ScoreOfCode(
                    src_.levels,
                    codeField(*pupil, core::aspectFieldName(*aspect, core::AspectValueKind::CurrentTarget)));
            if (target > 0) chart.at(progress::Target1).add(centre(yearSeries.targetSlot), target);
        }
        if (showExpected) {
            const std::vector<double> expected = expectedProgress(code, values, yearGroup);
            for (int s = 0; s < count; ++s)
                if (expected[static_cast<std::size_t>(s)] > 0.1)
                    chart.at(progress::Progress1 + s).add(centre(s + 1), expected[static_cast<std::size_t>(s)]);
        }
    }
    for (int s = 0; s < 5; ++s) {
        Series &bar = chart.at(progress::Results1 + s);
        bar.marks.visible = bySubject;
        bar.marks.text = [this, s](int i) { return GetProgressMarkText(s + 1, i); };
    }
    SetLevelAxes(chart, src_.levels, scaled);
}

std::string LevelGraphs::GetProgressMarkText(int series, int index) const {
    if (series < 1 || series > 5 || index < 0 || index >= static_cast<int>(categoryGroup_.size())) return {};
    const int group = categoryGroup_[static_cast<std::size_t>(index)];
    if (group < 0 || group >= 18 || group >= static_cast<int>(src_.subjects.groups.size())) return {};
    const core::SubjectGroupRow &g = src_.subjects.groups[static_cast<std::size_t>(group)];
    const int n = GroupAspectCounts[static_cast<std::size_t>(series - 1)][static_cast<std::size_t>(group)];
    const int full = g.highIndex - g.lowIndex + 1;
    return n == 0 || n == full ? std::string() : std::to_string(n);
}

bool LevelGraphs::LoadP6Data(std::string_view subject, dbf::Cursor &currentYear, WorkingTable p6,
                             const P6Grouping &grouping, ui::UserInterface &ui) {
    const core::SubjectGroupRow *group = src_.subjects.groupByCode(subject);
    const core::AspectRow *aspect = nullptr;
    if (!group)
        for (const core::AspectRow &a : src_.subjects.aspects)
            if (a.resultField == subject) aspect = &a;

    ui::Progress &progressForm = ui.progress();
    const ui::ProgressHandle handle = progressForm.ShowProgress(
        {.caption = "Progress graph", .status = group ? "Calculating averages" : "Preparing data", .barVisible = true});
    progressForm.SetProgressPosition(0);
    struct Hide {
        ui::Progress &p;
        const ui::ProgressHandle &h;
        ~Hide() { p.HideProgress(h); }
    } hide{progressForm, handle};

    p6.close();
    try {
        p6.open(true);
    } catch (const dbf::DbfError &) {
        p6.close();
        ui.inform(ui::MessageKind::Error, kP6DataNotExclusiveMessage);
        return false;
    }
    dbf::Cursor &t = p6.cursor;
    t.zap();
    if (t.recordCount() != 0) {
        p6.close();
        ui.inform(ui::MessageKind::Error, kP6DataNotZappedMessage);
        return false;
    }

    yearSeries = chooseYearSeries(options_, src_.years.HistoryYearCount);
    const int count = static_cast<int>(yearSeries.entries.size());
    std::optional<dbf::expr::Expression> premium;
    const bool premiumGrouping =
        !grouping.reportGroupField.empty() && grouping.reportGroupField == grouping.premiumGroupExpression;
    if (premiumGrouping) premium = currentYear.compile("IIF(" + grouping.pupilPremiumAnyFilter + ",\"A\",\"B\")");

    const std::uint32_t total = std::max<std::uint32_t>(1, currentYear.count());
    std::uint32_t ordinal = 0;
    for (bool more = currentYear.first(); more && !currentYear.eof(); more = currentYear.next()) {
        ++ordinal;
        progressForm.SetProgressPosition(static_cast<int>(ordinal * 100 / total));
        if (src_.basisNeedKeyFor) BasisNeedKey = core::padRight(src_.basisNeedKeyFor(currentYear), 5);
        const int yearGroup = codeField(currentYear, "YEAR_GRP");
        const double pupilId = numberField(currentYear, "PUPIL_ID");

        std::string name = core::cutUtf8(textField(currentYear, "SURNAME"), 20) + ", " +
                           core::cutUtf8(textField(currentYear, "FORENAME"), 20) + "\r" +
                           core::YearGroupToNcYear(src_.ncYears, std::to_string(yearGroup)) + " " +
                           core::DescribePupilNeeds(currentYear);
        t.append();
        t.setField("FULLNAME", dbf::Value::text(core::cutUtf8(name, 63)));
        t.setField("YEAR", dbf::Value::number(yearGroup));
        std::string groupKey;
        if (grouping.splitBySex) {
            const std::string sex = grouping.sexOf ? grouping.sexOf(currentYear) : std::string();
            groupKey = sex;
            t.setField("SEX", dbf::Value::text(core::cutUtf8(sex, 1)));
        }
        if (!grouping.reportGroupField.empty()) {
            std::string value = premium ? currentYear.evaluate(*premium).asText()
                                        : core::trimmed(currentYear.field(grouping.reportGroupField).asText());
            value = core::cutUtf8(value, 20);
            groupKey += value;
            t.setField("GROUP_VAL", dbf::Value::text(value));
        }
        t.setField("GROUP_KEY", dbf::Value::text(core::cutUtf8(groupKey, 20)));

        std::vector<double> values(static_cast<std::size_t>(count), 0.0);
        double target = 0;
        for (int s = 0; s < count; ++s) {
            const YearSeries &slot = yearSeries.entries[static_cast<std::size_t>(s)];
            const dbf::Cursor *table = slot.kind == 0 ? pupilRecord(slot.tableSlot, pupilId) : &currentYear;
            const std::string n = std::to_string(s + 1);
            if (group) {
                core::AspectScoreSum sum;
                if (table)
                    sum = core::AverageAspectScore(src_.levels, src_.subjects, *table, kindOf(slot.kind), subject);
                values[static_cast<std::size_t>(s)] = sum.average;
                t.setField("COUNT" + n, dbf::Value::number(sum.count));
            } else if (aspect) {
                const int code = table ? codeField(*table, core::aspectFieldName(*aspect, kindOf(slot.kind))) : 0;
                values[static_cast<std::size_t>(s)] = core::ScoreOfCode(src_.levels, code);
                // The _T1 target of the slot's own year table; the last slot's stays.
                const dbf::Cursor *own = pupilRecord(slot.tableSlot, pupilId);
                target =
                    own ? core::ScoreOfCode(
                              src_.levels,
                              codeField(*own, core::aspectFieldName(*aspect, core::AspectValueKind::CurrentTarget)))
                        : 0;
            }
            t.setField("SCORE" + n, dbf::Value::number(values[static_cast<std::size_t>(s)]));
        }
        if (group)
            target = core::AverageAspectScore(src_.levels, src_.subjects, currentYear,
                                              core::AspectValueKind::CurrentTarget, subject)
                         .average;
        t.setField("TARGET", dbf::Value::number(target));
        double maxValue = std::max(0.0, target);
        for (double v : values) maxValue = std::max(maxValue, v);
        if (yearSeries.showExpected) {
            const std::vector<double> expected = expectedProgress(subject, values, yearGroup);
            for (int s = 0; s < count; ++s) {
                t.setField("EXPECTED" + std::to_string(s + 1),
                           dbf::Value::number(expected[static_cast<std::size_t>(s)]));
                maxValue = std::max(maxValue, expected[static_cast<std::size_t>(s)]);
            }
        }
        t.setField("MAX_VALUE", dbf::Value::number(maxValue));
        t.post();
    }
    p6.close();
    p6.open(false);
    return true;
}

}  // namespace tarlo::graphs
