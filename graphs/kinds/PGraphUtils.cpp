/*
 * Builds the results and progress charts of pupils' levels, and fills the P6 working table with
 * one row per pupil. LevelGraphs reads year tables and level lookups into plain input structures;
 * free functions then turn those into a ChartSpec, adding points first and scaling the axes last,
 * because the scale comes from the points. chooseYearSeries decides which years appear, and its
 * entry order is the shared index for bars, counts, expected values and table columns. Reading can
 * move database cursors: averages and fitted percentiles are sought by key, and a year table may
 * be too.
 */
#include "graphs/kinds/PGraphUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "core/base/CursorReading.h"
#include "core/catalogue/TableFields.h"
#include "core/modules/CursorRecord.h"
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
#include "graphs/kinds/PctlGrph.h"
#include "graphs/model/AxisScaling.h"
#include "graphs/model/ChartGeometry.h"

namespace tarlo::graphs {

namespace {

// The fixed width of 3 makes this the tail of the averages key, after the 5-wide basis-need part
// from basisNeedKeyOf.
std::string yearGroupKey(int yearGroup) { return core::padLeft(std::to_string(yearGroup), 3); }

// The kind numbers that chooseYearSeries stores must equal the enumerators' own values, since the
// cast checks nothing.
core::AspectValueKind kindOf(int kind) { return static_cast<core::AspectValueKind>(kind); }

namespace P6 = fields::P6Data;
// P6Data.dbf's columns of the (at most five) year series.
constexpr core::Field<P6::Table, dbf::FieldType::Float> kP6Scores[] = {P6::SCORE1, P6::SCORE2, P6::SCORE3, P6::SCORE4,
                                                                       P6::SCORE5};
// Written only when the chosen subject is a group of aspects; a single aspect has no count to
// store.
constexpr core::Field<P6::Table, dbf::FieldType::Numeric> kP6Counts[] = {P6::COUNT1, P6::COUNT2, P6::COUNT3, P6::COUNT4,
                                                                         P6::COUNT5};
// Written only when the options ask for expected progress.
constexpr core::Field<P6::Table, dbf::FieldType::Float> kP6Expected[] = {P6::EXPECTED1, P6::EXPECTED2, P6::EXPECTED3,
                                                                         P6::EXPECTED4, P6::EXPECTED5};

}  // namespace

// Both ends are inclusive indexes into the aspect list: choice 1 gives the first 12 aspects,
// choice 2 the other 14, and any other value all 26. progressRows stops early if the list is
// shorter.
std::pair<int, int> aspectRange(int choice) {
    switch (choice) {
    case 1: return {0, 11};
    case 2: return {12, 25};
    default: return {0, 25};
    }
}

// Inclusive indexes again, here into the subject rows: 4 entries for choice 1, 14 for choice 2,
// and all 18 otherwise.
std::pair<int, int> subjectRange(int choice) {
    switch (choice) {
    case 1: return {0, 3};
    case 2: return {4, 17};
    default: return {0, 17};
    }
}

// Lists the year series from the oldest year to the newest. That order is also their left-to-right
// order within a category, and expectedProgress depends on it because it projects forward from an
// earlier entry to later ones.
YearSeriesTable chooseYearSeries(const ProgressGraphOptions &o, int historyYearCount) {
    YearSeriesTable t;
    t.scaled = o.scaled;
    t.showExpected = o.progressChecked;
    // Entries past the fifth are dropped without notice. The limit matches the five bar series and
    // the five column arrays of the P6 table, which are indexed by entry number without a further
    // check.
    auto add = [&](int slot, int offset, int kind, Rgb colour, const std::string &title) {
        if (t.entries.size() < 5) t.entries.push_back({slot, offset, kind, colour, title});
    };
    if (o.customGraph) {
        // Minus years are walked from the furthest back to last year, and inactive ones leave no
        // gap. With three years of history and only years 3 and 1 active, the entries have offsets
        // -3 and -1.
        for (int y = std::min(historyYearCount, 16); y >= 1; --y) {
            const ProgressYearRow &row = o.minus[static_cast<std::size_t>(y)];
            if (row.active) add(y, -y, 0, row.colour, row.title);
        }
        if (o.thisYear.active) add(0, 0, 0, o.thisYear.colour, o.thisYear.title);
        // When this year is shown as well, its target becomes a marker over a bar and not a bar of
        // its own. targetSlot is the number of entries after this year was offered, so it counts
        // from 1, and 0 is left to mean no marker. With two earlier years plus this year it is 3.
        if (o.plus1.active && o.thisYear.active) {
            t.targetSlot = static_cast<int>(t.entries.size());
            t.targetColour = o.plus1.colour;
            t.targetTitle = o.plus1.title;
        } else if (o.plus1.active) {
            // Without this year's bar there is nothing to carry a marker, so the target gets its
            // own bar, still at offset 0.
            add(0, 0, 1, o.plus1.colour, o.plus1.title);
        }
        // The second target belongs to the year group after the present one, hence offset 1,
        // though its value is read from table slot 0.
        if (o.plus2.active) add(0, 1, 2, o.plus2.colour, o.plus2.title);
    } else {
        // At most four earlier years plus this year fill the five entries exactly. Titles and
        // colours are indexed from 2 for this year upwards: with two years of history, the entries
        // use indexes 4, 3 and 2.
        for (int y = std::min(historyYearCount, 4); y >= 1; --y)
            add(y, 0 - y, 0, o.ProgressYearColours[static_cast<std::size_t>(2 + y)],
                o.ProgressYearTitles[static_cast<std::size_t>(2 + y)]);
        add(0, 0, 0, o.ProgressYearColours[2], o.ProgressYearTitles[2]);
    }
    return t;
}

// Lays out an empty results chart with its series and fixed styling. buildResultsChart adds the
// points and settles the vertical axes; the axis titles set here are replaced by SetLevelAxes or
// SetDifferenceAxes.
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
    // Aspects sit at whole numbers from 0 to 25, and the half unit at either end leaves room for
    // the outer bars. The range stays the same when fewer aspects are supplied.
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

// Creates all five bar and five progress series, however many years will be shown, so that a
// series index always exists. SetUpProgressSeries later switches off those not needed and replaces
// the colours given here.
ChartSpec makeProgressChart(bool bySubject) {
    ChartSpec c;
    c.series.resize(progress::Count);
    Series &labels = c.at(progress::XLabels);
    labels.name = "SeriesXLabels";
    // This series exists only to give each category a point carrying its label, so it is kept
    // invisible and out of the legend.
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
        // Five bars share a category: their count marks rise clear of the neighbouring bars and
        // of each other, each on a short line to its own bar.
        bar.marks.avoidOverlap = true;
        bar.marks.arrowVisible = true;
        Series &p = c.at(progress::Progress1 + s);
        p.name = "SeriesProgress" + std::to_string(s + 1);
        p.pointer = {true, PointerStyle::Rectangle, 4, 2, colours::Black, 1, colours::Black};
        // The expected-progress markers stay out of the legend, which then lists the year bars and
        // the target.
        p.inLegend = false;
    }
    Series &target = c.at(progress::Target1);
    target.name = bySubject ? "SeriesTargets1" : "SeriesTarget1";
    target.pointer = {true, PointerStyle::Diamond, 5, 5, colours::Black, 1, colours::Maroon};
    Axis &bottom = c.axis(AxisSide::Bottom);
    bottom.automatic = false;
    bottom.minimum = -0.5;
    // Room for 18 subjects or 14 aspects. buildProgressChart replaces this with a range fitted to
    // the rows it was given.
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
    return levelAxisLabel(levels, axis == AxisSide::Right ? "P Levels" : "NC Levels", value, increment);
}

// Must run after the points have been added, because the maximum comes from the largest value on
// the left axis. The right axis copies the left one's range and step, so the same height means the
// same value on both and only the naming of the ticks differs.
void SetLevelAxes(ChartSpec &chart, const core::LevelTable &levels, bool scaled) {
    Axis &left = chart.axis(AxisSide::Left);
    left.automatic = false;
    left.title = "National Curriculum Levels";
    left.minimum = 0;
    const AxisScale s = levelAxisScale(largestValueOn(chart, AxisSide::Left), scaled);
    left.maximum = s.maximum;
    left.increment = s.increment;
    Axis &right = chart.axis(AxisSide::Right);
    right.automatic = false;
    right.title = "P Levels";
    right.minimum = left.minimum;
    right.maximum = left.maximum;
    right.increment = left.increment;
    for (AxisSide side : {AxisSide::Left, AxisSide::Right})
        nameTicks(chart, side,
                  [&levels, side](double v, double inc) { return GetLevelAxisLabel(levels, side, v, inc); });
    // The title is chosen from the tick names, so it can be set only after nameTicks has run; it
    // replaces the provisional title above.
    left.title = levelAxisTitle(left.tickLabels);
}

std::string levelAxisTitle(const std::vector<AxisLabel> &ticks) {
    // The left axis names its ticks on the National Curriculum scale, which names the levels below
    // it as P levels: the title says what the ticks shown are.
    bool pLevels = false, ncLevels = false;
    // A tick counts as a P level when its first character other than a space is 'P'. If no tick
    // has a name, both flags stay false and the title falls back to the National Curriculum one.
    for (const AxisLabel &t : ticks) {
        const std::size_t first = t.text.find_first_not_of(' ');
        if (first == std::string::npos) continue;  // an unnamed tick
        (t.text[first] == 'P' ? pLevels : ncLevels) = true;
    }
    // Both: in the words the level names use, short enough for a low chart's side.
    if (pLevels && ncLevels) return "P Levels and NC Levels";
    return pLevels ? "P Levels" : "National Curriculum Levels";
}

Rgb visibleOnWhite(Rgb colour) {
    // A bar as pale as the chart behind it (History's cream) is drawn a quarter darker, so that
    // it can be seen; every other colour is kept.
    const unsigned r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    // All three channels must be at least 0xE0. 0xFFFF00 is kept because its blue is 0, while
    // 0xFFFFF0 becomes 0xBFBFB4: 255 x 3 / 4 is 191 and 240 x 3 / 4 is 180, both rounded down.
    if (r < 0xE0 || g < 0xE0 || b < 0xE0) return colour;
    return ((r * 3 / 4) << 16) | ((g * 3 / 4) << 8) | (b * 3 / 4);
}

// Gives both vertical axes one scale that spans the lowest and highest points, since differences
// may be negative. Like SetLevelAxes it needs the points to be in place already.
void SetDifferenceAxes(ChartSpec &chart) {
    double lo = 0, hi = 0;
    bool any = false;
    for (const Series &s : chart.series)
        if (s.active && s.verticalAxis == AxisSide::Left)
            for (const ChartPoint &p : s.points) {
                // The first point replaces the starting zeros; without this test, points lying
                // wholly above or below 0 would have 0 counted as one of them. With no points, the
                // range passed on is 0 to 0.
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
        // Tick names belong to the level scale; on this axis the ticks stand for plain numbers of
        // levels.
        a.tickLabels.clear();
    }
}

// ---- the results chart

std::string GetResultsMarkText(const AspectResult &a, const std::string &mode, bool printed) {
    const std::string word = printed ? "average" : "av'ge";
    // Says which half of the comparison is missing, and returns empty text when both are present.
    // The \r characters break the mark into short lines, so with neither half it reads "No",
    // "score", "or", "average" on four lines.
    auto comparison = [&]() -> std::string {
        if (a.hasScore && a.hasAverage) return {};
        if (a.hasAverage) return "No\rscore";
        if (a.hasScore) return "No\r" + word;
        return "No\rscore\ror\r" + word;
    };
    if (mode == "Comparison") return comparison();
    if (mode == "CohortResults") return std::to_string(a.cohortCount);
    // A bar that can be drawn shows how many comparisons lie behind it; otherwise the words
    // explain why there is none.
    if (mode == "CohortComparison") return a.hasScore && a.hasAverage ? std::to_string(a.cohortCount) : comparison();
    return {};
}

// Turns the aspect results into one bar per aspect, up to 26. The mode string decides what a bar's
// height means, what its mark says, whether targets are drawn, and whether the axes show levels or
// differences.
ChartSpec buildResultsChart(const ResultsChartInput &in, const core::LevelTable &levels) {
    ChartSpec chart = makeResultsChart();
    const std::string &mode = in.mode;
    Series &bars = chart.at(results::Bars);
    bars.marks.visible = mode != "Results";
    const bool comparison = mode == "Comparison" || mode == "CohortComparison";
    bars.marks.arrowLength = comparison ? 0 : 10;
    // A comparison's word marks ("No average") are wider than an aspect's room on a page of 26:
    // one that would cover its neighbour's rises clear of it, so that both read whole.
    bars.marks.avoidOverlap = comparison;
    chart.at(results::Targets2).active = in.showTargets && mode == "Results";
    Axis &bottom = chart.axis(AxisSide::Bottom);
    const int count = std::min<int>(26, static_cast<int>(in.aspects.size()));
    for (int i = 0; i < count; ++i) {
        const AspectResult &a = in.aspects[static_cast<std::size_t>(i)];
        // An aspect without results has a count of 0 and gets a mean of 0, which avoids the
        // division. A sum of 12 over 5 results gives 2.4.
        const double cohortMean = a.cohortCount ? a.cohortSum / a.cohortCount : 0;
        double value = 0;
        if (mode == "Results")
            value = a.score;
        else if (mode == "Comparison")
            value = a.hasScore && a.hasAverage ? a.score - a.average : 0;
        else if (mode == "CohortResults")
            value = cohortMean;
        else if (mode == "CohortComparison")
            value = a.hasScore && a.hasAverage ? cohortMean : 0;
        // A point is added even when its value is 0, so the aspect keeps its place and its mark
        // can say what is missing.
        bars.points.push_back(
            {static_cast<double>(i), value, a.label, a.colour, GetResultsMarkText(a, mode, in.printed)});
        bottom.fixedLabels.push_back({static_cast<double>(i), a.label});
        if (mode == "Results" && in.showTargets) {
            // Targets of 0 or less count as not set and get no marker, which would otherwise sit
            // on the base line.
            if (in.yearAheadTargetsOn && a.yearAheadTarget > 0) chart.at(results::Targets2).add(i, a.yearAheadTarget);
            if (in.currentTargetsOn && a.currentTarget > 0) chart.at(results::Targets1).add(i, a.currentTarget);
        }
    }
    // The scale is worked out here, after the loop, because it reads the points just added. Modes
    // that plot a difference take the difference axes.
    if (mode == "Results" || mode == "CohortResults")
        SetLevelAxes(chart, levels, in.scaled);
    else
        SetDifferenceAxes(chart);
    return chart;
}

// ---- the progress charts

double progressBarWidth(double barWidthPercent, int slotCount, int categories) {
    if (slotCount <= 0) return 0;
    const double n = categories;
    // The slots share barWidthPercent of a category, shrunk a little by n / (n + 1). With 80
    // percent, 4 slots and 14 categories, a bar is 80 / 400 x 14 / 15, about 0.187 of a category,
    // so the four together cover about 0.747.
    return barWidthPercent / (slotCount * 100.0) * n / (n + 1);
}

// Resets all five year series before enabling the ones in use, so a year that was not chosen stays
// hidden. Returns the bar width, which the caller needs to place markers over the bars.
double SetUpProgressSeries(ChartSpec &chart, const YearSeriesTable &yearSlots, int categories) {
    const int count = static_cast<int>(yearSlots.entries.size());
    for (int s = 0; s < 5; ++s) {
        chart.at(progress::Results1 + s).active = false;
        chart.at(progress::Results1 + s).source = -1;
        chart.at(progress::Progress1 + s).active = yearSlots.showExpected && s < count;
    }
    chart.at(progress::Target1).active = false;
    for (int s = 0; s < count; ++s) {
        Series &bar = chart.at(progress::Results1 + s);
        bar.active = true;
        bar.colour = yearSlots.entries[static_cast<std::size_t>(s)].colour;
        bar.title = yearSlots.entries[static_cast<std::size_t>(s)].title;
    }
    // A targetSlot of 0 means no target marker. The colour is set on the pointer's fill too, since
    // the fill made with the chart has a colour of its own.
    if (yearSlots.targetSlot > 0) {
        Series &t = chart.at(progress::Target1);
        t.active = true;
        t.colour = yearSlots.targetColour;
        t.pointer.fill = yearSlots.targetColour;
        t.title = yearSlots.targetTitle;
    }
    const double width = progressBarWidth(chart.at(progress::Results1).barWidthPercent, count, categories);
    // The bars are drawn as wide as the points placed on their centres assume.
    for (int s = 0; s < 5; ++s) chart.at(progress::Results1 + s).barWidth = width;
    return width;
}

std::string GetProgressMarkText(const ProgressRow &row, int slot) {
    // Rows for a single aspect have a group size of 0 and no counts, so they get no marks.
    if (row.groupSize <= 0 || slot < 0 || slot >= static_cast<int>(row.counts.size())) return {};
    const int n = row.counts[static_cast<std::size_t>(slot)];
    // A count is shown only when the average rests on part of the group. For a group of 3 aspects,
    // counts of 1 and 2 are shown, while 0 and 3 give an empty mark.
    return n == 0 || n == row.groupSize ? std::string() : std::to_string(n);
}

// Draws one category per row with a bar per year, then places the target and expected markers by
// calculation over the right bars. The bars are set up first because the markers depend on their
// width, and the level axes come last because they depend on the points.
ChartSpec buildProgressChart(const ProgressChartInput &in, const core::LevelTable &levels) {
    ChartSpec chart = makeProgressChart(in.bySubject);
    const int n = static_cast<int>(in.rows.size());
    Axis &bottom = chart.axis(AxisSide::Bottom);
    bottom.minimum = -0.5;
    // Categories lie at 0 to n - 1, with half a unit to spare on each side.
    bottom.maximum = n - 0.5;
    const double width = SetUpProgressSeries(chart, in.yearSlots, n);
    const int count = static_cast<int>(in.yearSlots.entries.size());
    for (int c = 0; c < n; ++c) {
        const ProgressRow &row = in.rows[static_cast<std::size_t>(c)];
        chart.at(progress::XLabels).add(c, 0, row.label);
        bottom.fixedLabels.push_back({static_cast<double>(c), row.label});
        // Bar s (from 1) of category c is centred at c + width x 0.5 x (2s - count - 1).
        auto centre = [&](int s) { return c + width * 0.5 * (2 * s - count - 1); };
        // Rows made without a current pupil have no values, so they keep their label but get no
        // bars. A bar's x is the category itself; its sideways shift is applied only to the
        // markers.
        for (int s = 0; s < count && s < static_cast<int>(row.values.size()); ++s)
            chart.at(progress::Results1 + s)
                .points.push_back({static_cast<double>(c),
                                   row.values[static_cast<std::size_t>(s)],
                                   {},
                                   {},
                                   GetProgressMarkText(row, s)});
        // targetSlot already counts from 1, as centre expects, whereas the loop below has to add 1
        // to its index.
        if (chart.at(progress::Target1).active && row.target > 0)
            chart.at(progress::Target1).add(centre(in.yearSlots.targetSlot), row.target);
        if (in.yearSlots.showExpected)
            for (int s = 0; s < count && s < static_cast<int>(row.expected.size()); ++s)
                if (row.expected[static_cast<std::size_t>(s)] > 0.1)
                    chart.at(progress::Progress1 + s).add(centre(s + 1), row.expected[static_cast<std::size_t>(s)]);
    }
    // Count marks make sense only for subjects, whose bars average several aspects.
    for (int s = 0; s < 5; ++s) chart.at(progress::Results1 + s).marks.visible = in.bySubject;
    SetLevelAxes(chart, levels, in.yearSlots.scaled);
    return chart;
}

// ---- the data of the pupil on the year tables

LevelGraphs::LevelGraphs(LevelGraphSources sources, const ProgressGraphOptions &options, const GraphSettings &settings)
    : src_(std::move(sources)), options_(options), settings_(settings) {}

// Worked out afresh from the options and the history count at each call, so the chart and the P6
// table follow the same choice of years.
YearSeriesTable LevelGraphs::yearSeries() const { return chooseYearSeries(options_, src_.years.HistoryYearCount); }

// Pads to 5 characters so that whatever follows in a key starts at a fixed position. Without a
// lookup function the key is "ANY".
std::string LevelGraphs::basisNeedKeyOf(const dbf::Cursor &pupil) const {
    return core::padRight(src_.basisNeedKeyFor ? src_.basisNeedKeyFor(pupil) : std::string("ANY"), 5);
}

// Finds the pupil's record in one year's table, or returns null when that table is unavailable or
// does not hold the pupil. A seek moves the cursor, and the returned pointer is that same cursor,
// so the record must be read before the table is moved again.
dbf::Cursor *LevelGraphs::pupilRecord(int slot, double pupilId) const {
    dbf::Cursor *t = src_.yearTable ? src_.yearTable(slot) : nullptr;
    if (!t || !t->isOpen()) return nullptr;
    // Slot 0 is taken as it stands, without comparing pupilId; the caller must already have it on
    // the right pupil.
    if (slot == 0) return core::onRecord(t) ? t : nullptr;
    if (core::onRecord(t) && core::numberField(*t, "PUPIL_ID") == pupilId) return t;
    // A table that does not follow the current pupil is sought on its own pupil order.
    if (!t->master() && t->order() == "PUPIL_ID" && t->seek(core::pupilKey(pupilId))) return t;
    return nullptr;
}

// Projects a pupil's progress from the first usable year: it finds which percentile band that
// score falls in, then reads the score of the same band for each later year. With offsets -2, -1,
// 0 and values 0, 5, 6, the first entry is skipped; if the second is usable, the result is 0, 5
// and the band's score for the present year group. The 6 plays no part. The result has one entry
// per value, with 0 for no expectation.
std::vector<double> LevelGraphs::expectedProgress(std::string_view subject, const std::vector<double> &values,
                                                  int yearGroup, const YearSeriesTable &yearSlots,
                                                  const std::string &basisNeedKey) const {
    std::vector<double> expected(values.size(), 0.0);
    dbf::Cursor *fitted = src_.fittedPercentiles;
    // The sizes must agree because values and year entries are read by the same index.
    if (!fitted || !fitted->isOpen() || values.size() != yearSlots.entries.size()) return expected;
    // Each lookup moves the shared percentile cursor to the row for the basis need, the subject
    // and the year group shifted by the entry's offset. For year group 5 and offset -2 that is the
    // row of year group 3.
    auto rowOf = [&](std::size_t k) -> std::optional<core::FittedPercentiles> {
        const std::string key =
            core::fittedPercentileKey(basisNeedKey, subject, yearGroup + yearSlots.entries[k].offset);
        if (!fitted->seek(key)) return std::nullopt;
        return core::fittedPercentilesOf(*fitted);
    };
    const std::size_t count = values.size();
    // start equal to count means that no starting year has been found.
    std::size_t start = count;
    core::PercentileBand band;
    // The last entry cannot be a start, because nothing follows it to project. Writing k + 1 <
    // count also keeps the unsigned arithmetic right when there are no entries.
    for (std::size_t k = 0; k + 1 < count; ++k) {
        if (!(values[k] > 0.1)) continue;
        const auto row = rowOf(k);
        if (!row) continue;
        const double p = core::PercentileOfScore(*row, values[k]);
        // A score in the outermost 3 percent at either end is not used as a start, but the search
        // goes on with the next year.
        if (p < 3 || p > 97) continue;
        start = k;
        band = core::LocatePercentileBand(*row, values[k]);
        expected[k] = values[k];
        break;
    }
    if (start == count) return expected;
    // A year without a fitted row keeps 0, and later years are still tried, since each one is
    // worked out from the starting band and not from the year before it.
    for (std::size_t k = start + 1; k < count; ++k) {
        const auto row = rowOf(k);
        if (!row) continue;
        const double v = core::ScoreAtPercentileBand(*row, band);
        if (v > 0) expected[k] = v;
    }
    // Anything not above 0.1 is cleared to exactly 0; written this way round, the test also clears
    // a value that is not a number.
    for (double &v : expected)
        if (!(v > 0.1)) v = 0;
    return expected;
}

// Collects the current pupil's scores, targets and, for a comparison, the averages for the same
// basis need and year group. Without a current pupil the aspects are still listed with labels and
// colours, so the chart keeps its layout.
ResultsChartInput LevelGraphs::aspectResults(const std::string &mode, bool scaled, bool showTargets,
                                             bool printed) const {
    ResultsChartInput in;
    in.mode = mode;
    in.scaled = scaled;
    in.showTargets = showTargets;
    in.printed = printed;
    in.currentTargetsOn = src_.targets.CurrentTargetsOn;
    in.yearAheadTargetsOn = src_.targets.YearAheadTargetsOn;
    dbf::Cursor *pupil = src_.yearTable ? src_.yearTable(0) : nullptr;
    const bool onPupil = core::onRecord(pupil);
    bool averageRowFound = false;
    // Only the comparison mode needs averages. The seek leaves the averages cursor on the matching
    // row, from which the loop below reads one column per aspect.
    if (mode == "Comparison" && onPupil && src_.averages && src_.averages->isOpen())
        averageRowFound =
            src_.averages->seek(basisNeedKeyOf(*pupil) + yearGroupKey(core::codeField(*pupil, "YEAR_GRP")));
    const auto &aspects = src_.subjects.aspects;
    for (std::size_t i = 0; i < 26 && i < aspects.size(); ++i) {
        const core::AspectRow &row = aspects[i];
        AspectResult a;
        a.label = row.abbreviation;
        a.colour = src_.aspectBarColours[i];
        if (onPupil) {
            const int code = core::codeField(*pupil, row.resultField);
            a.score = core::ScoreOfCode(src_.levels, code);
            // A score counts as present by its code being above 0, not by the score it converts
            // to.
            a.hasScore = code > 0;
            a.currentTarget = core::ScoreOfCode(
                src_.levels, core::codeField(*pupil, core::aspectFieldName(row, core::AspectValueKind::CurrentTarget)));
            a.yearAheadTarget = core::ScoreOfCode(
                src_.levels,
                core::codeField(*pupil, core::aspectFieldName(row, core::AspectValueKind::YearAheadTarget)));
        }
        if (averageRowFound) {
            a.average = core::numberField(*src_.averages, row.resultField);
            // An average of 0 or less is treated as absent, so the mark says so and no difference
            // is drawn.
            a.hasAverage = a.average > 0;
        }
        in.aspects.push_back(std::move(a));
    }
    return in;
}

ChartSpec LevelGraphs::DrawAspectResultsGraph(bool scaled, const std::string &mode, bool showTargets,
                                              bool printed) const {
    return buildResultsChart(aspectResults(mode, scaled, showTargets, printed), src_.levels);
}

// Gathers one row per aspect or subject in the chosen range, with a value for each year series in
// the order yearSeries gives. Rows for a group average its aspects; other rows read a single
// aspect's code.
ProgressChartInput LevelGraphs::progressRows(bool bySubject) const {
    ProgressChartInput in;
    in.bySubject = bySubject;
    in.yearSlots = yearSeries();
    const auto [low, high] =
        bySubject ? subjectRange(settings_.SubjectGraphRange) : aspectRange(settings_.AspectGraphRange);
    dbf::Cursor *pupil = src_.yearTable ? src_.yearTable(0) : nullptr;
    const bool onPupil = core::onRecord(pupil);
    const std::string basisNeedKey = onPupil ? basisNeedKeyOf(*pupil) : std::string();
    const int yearGroup = onPupil ? core::codeField(*pupil, "YEAR_GRP") : 0;
    const double pupilId = onPupil ? core::numberField(*pupil, "PUPIL_ID") : 0;
    const int count = static_cast<int>(in.yearSlots.entries.size());
    const auto &aspects = src_.subjects.aspects;

    for (int entry = low; entry <= high; ++entry) {
        ProgressRow row;
        std::string code;
        const core::AspectRow *aspect = nullptr;
        const core::SubjectGroupRow *group = nullptr;
        if (bySubject) {
            // The range is fixed, but the list may be shorter, so rows end where the list does.
            if (entry >= static_cast<int>(src_.subjectRows.size())) break;
            code = src_.subjectRows[static_cast<std::size_t>(entry)].code;
            row.label = src_.subjectRows[static_cast<std::size_t>(entry)].abbreviation;
            // A code that names no group is looked up as a single aspect's result field. If that
            // fails too, the row keeps its label and its values stay 0.
            group = src_.subjects.groupByCode(code);
            if (!group)
                for (const core::AspectRow &a : aspects)
                    if (a.resultField == code) aspect = &a;
        } else {
            if (entry >= static_cast<int>(aspects.size())) break;
            aspect = &aspects[static_cast<std::size_t>(entry)];
            code = aspect->resultField;
            row.label = aspect->abbreviation;
        }
        // Both indexes are inclusive: a group running from 4 to 6 has 3 aspects.
        // GetProgressMarkText compares the counts with this size.
        if (group) row.groupSize = group->highIndex - group->lowIndex + 1;
        // Without a pupil the row holds only its label, and the reads through pupil further down
        // are never reached.
        if (!onPupil) {
            in.rows.push_back(std::move(row));
            continue;
        }
        row.values.assign(static_cast<std::size_t>(count), 0.0);
        if (group) row.counts.assign(static_cast<std::size_t>(count), 0);
        for (int s = 0; s < count; ++s) {
            const YearSeries &slot = in.yearSlots.entries[static_cast<std::size_t>(s)];
            // Targets are read from the current year's record.
            const dbf::Cursor *table = slot.kind == 0 ? pupilRecord(slot.tableSlot, pupilId) : pupil;
            // Stays 0 when the pupil has no record in that year's table, so the series keeps its
            // place among the others.
            double value = 0;
            if (table && group) {
                const core::AspectScoreSum sum =
                    core::AverageAspectScore(src_.levels, src_.subjects, *table, kindOf(slot.kind), code);
                value = sum.average;
                row.counts[static_cast<std::size_t>(s)] = sum.count;
            } else if (table && aspect) {
                value = core::ScoreOfCode(src_.levels,
                                          core::codeField(*table, core::aspectFieldName(*aspect, kindOf(slot.kind))));
            }
            row.values[static_cast<std::size_t>(s)] = value;
        }
        // The marker shows the current-year target, so it is read from the current record
        // whichever years are displayed.
        if (in.yearSlots.targetSlot > 0) {
            if (group)
                row.target = core::AverageAspectScore(src_.levels, src_.subjects, *pupil,
                                                      core::AspectValueKind::CurrentTarget, code)
                                 .average;
            else if (aspect)
                row.target = core::ScoreOfCode(
                    src_.levels,
                    core::codeField(*pupil, core::aspectFieldName(*aspect, core::AspectValueKind::CurrentTarget)));
        }
        // Comes after the values are complete, as the projection starts from them.
        if (in.yearSlots.showExpected)
            row.expected = expectedProgress(code, row.values, yearGroup, in.yearSlots, basisNeedKey);
        in.rows.push_back(std::move(row));
    }
    return in;
}

ChartSpec LevelGraphs::DrawProgressByAspectGraph() const {
    return buildProgressChart(progressRows(false), src_.levels);
}

ChartSpec LevelGraphs::DrawProgressBySubjectGraph() const {
    return buildProgressChart(progressRows(true), src_.levels);
}

// Rebuilds the P6 working table for one subject or aspect, with one row for each record of
// currentYear. Returns false, after telling the user, if the table cannot be opened for sole use
// or does not end up empty. currentYear is walked from its first record to its end and is not put
// back; on success the table is left open in shared mode. With no pupils the table is left empty
// and the result is still true.
bool LevelGraphs::LoadP6Data(std::string_view subject, dbf::Cursor &currentYear, WorkingTable p6,
                             const P6Grouping &grouping, ui::UserInterface &ui) const {
    const core::SubjectGroupRow *group = src_.subjects.groupByCode(subject);
    const core::AspectRow *aspect = nullptr;
    if (!group)
        for (const core::AspectRow &a : src_.subjects.aspects)
            if (a.resultField == subject) aspect = &a;

    ui::Progress &progressForm = ui.progress();
    const ui::ProgressHandle handle = progressForm.ShowProgress(
        {.caption = "Progress graph", .status = group ? "Calculating averages" : "Preparing data", .barVisible = true});
    progressForm.SetProgressPosition(0);
    // The destructor takes the progress window down on every way out, including the early returns
    // and an exception from the tables.
    struct Hide {
        ui::Progress &p;
        const ui::ProgressHandle &h;
        ~Hide() { p.HideProgress(h); }
    } hide{progressForm, handle};

    // Closed first in case it is already open, as it is reopened here in a different mode.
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
    // Checks that the old rows are really gone, since any left over would be mixed with the new
    // ones.
    if (t.recordCount() != 0) {
        p6.close();
        ui.inform(ui::MessageKind::Error, kP6DataNotZappedMessage);
        return false;
    }

    const YearSeriesTable yearSlots = yearSeries();
    const int count = static_cast<int>(yearSlots.entries.size());
    std::optional<dbf::expr::Expression> premium;
    // Premium grouping is recognised by the field being the premium expression itself. It is then
    // compiled once, before the loop, into a test giving "A" where the filter holds and "B"
    // elsewhere.
    const bool premiumGrouping =
        !grouping.reportGroupField.empty() && grouping.reportGroupField == grouping.premiumGroupExpression;
    if (premiumGrouping) premium = currentYear.compile("IIF(" + grouping.pupilPremiumAnyFilter + ",\"A\",\"B\")");

    // At least 1, so that the percentage below never divides by 0. The third of 30 pupils gives 3
    // x 100 / 30 = 10.
    const std::uint32_t total = std::max<std::uint32_t>(1, currentYear.count());
    std::uint32_t ordinal = 0;
    for (bool more = currentYear.first(); more && !currentYear.eof(); more = currentYear.next()) {
        ++ordinal;
        progressForm.SetProgressPosition(static_cast<int>(ordinal * 100 / total));
        const std::string basisNeedKey = basisNeedKeyOf(currentYear);
        const int yearGroup = core::codeField(currentYear, "YEAR_GRP");
        const double pupilId = core::numberField(currentYear, "PUPIL_ID");

        // The label has two lines, the name and then the year and needs. Two names of 20
        // characters with the comma, space and line break take 43 of the 63 kept below, so at
        // least 20 are left for the second line.
        std::string name = core::cutCharacters(core::trimmedText(currentYear, "SURNAME"), 20) + ", " +
                           core::cutCharacters(core::trimmedText(currentYear, "FORENAME"), 20) + "\r" +
                           core::YearGroupToNcYear(src_.ncYears, std::to_string(yearGroup)) + " " +
                           core::DescribePupilNeeds(currentYear);
        t.append();
        core::CursorRecord row(t, P6::Table{});
        row.set(P6::FULLNAME, core::cutCharacters(name, 63));
        row.set(P6::YEAR, yearGroup);
        // Built from the sex and then the group value, so rows of one sex share the start of their
        // key. With both groupings on, "F" and "A" give "FA".
        std::string groupKey;
        if (grouping.splitBySex) {
            const std::string sex = grouping.sexOf ? grouping.sexOf(currentYear) : std::string();
            groupKey = sex;
            row.set(P6::SEX, core::cutUtf8(sex, 1));
        }
        if (!grouping.reportGroupField.empty()) {
            std::string value = premium ? currentYear.evaluate(*premium).asText()
                                        : core::trimmed(currentYear.field(grouping.reportGroupField).asText());
            value = core::cutUtf8(value, 20);
            groupKey += value;
            row.set(P6::GROUP_VAL, value);
        }
        row.set(P6::GROUP_KEY, core::cutUtf8(groupKey, 20));

        std::vector<double> values(static_cast<std::size_t>(count), 0.0);
        double target = 0;
        for (int s = 0; s < count; ++s) {
            const YearSeries &slot = yearSlots.entries[static_cast<std::size_t>(s)];
            // As in progressRows, results come from the slot's own year table and targets from the
            // current record.
            const dbf::Cursor *table = slot.kind == 0 ? pupilRecord(slot.tableSlot, pupilId) : &currentYear;
            if (group) {
                core::AspectScoreSum sum;
                if (table)
                    sum = core::AverageAspectScore(src_.levels, src_.subjects, *table, kindOf(slot.kind), subject);
                // sum keeps its starting values when the pupil has no record for that year.
                values[static_cast<std::size_t>(s)] = sum.average;
                row.set(kP6Counts[static_cast<std::size_t>(s)], sum.count);
            } else if (aspect) {
                const int code = table ? core::codeField(*table, core::aspectFieldName(*aspect, kindOf(slot.kind))) : 0;
                values[static_cast<std::size_t>(s)] = core::ScoreOfCode(src_.levels, code);
                // The _T1 target of the slot's own year table; the last slot's stays.
                const dbf::Cursor *own = pupilRecord(slot.tableSlot, pupilId);
                target =
                    own ? core::ScoreOfCode(src_.levels,
                                            core::codeField(*own, core::aspectFieldName(
                                                                      *aspect, core::AspectValueKind::CurrentTarget)))
                        : 0;
            }
            row.set(kP6Scores[static_cast<std::size_t>(s)], values[static_cast<std::size_t>(s)]);
        }
        // For a group, the target is a single average from the current record, independent of the
        // year slots.
        if (group)
            target = core::AverageAspectScore(src_.levels, src_.subjects, currentYear,
                                              core::AspectValueKind::CurrentTarget, subject)
                         .average;
        row.set(P6::TARGET, target);
        // The row's largest value covers the target, the scores and any expected values, and never
        // falls below 0.
        double maxValue = std::max(0.0, target);
        for (double v : values) maxValue = std::max(maxValue, v);
        if (yearSlots.showExpected) {
            const std::vector<double> expected = expectedProgress(subject, values, yearGroup, yearSlots, basisNeedKey);
            for (int s = 0; s < count; ++s) {
                row.set(kP6Expected[static_cast<std::size_t>(s)], expected[static_cast<std::size_t>(s)]);
                maxValue = std::max(maxValue, expected[static_cast<std::size_t>(s)]);
            }
        }
        row.set(P6::MAX_VALUE, maxValue);
        t.post();
    }
    // Sole use was needed only for emptying and filling the table; it is reopened shared for
    // reading.
    p6.close();
    p6.open(false);
    return true;
}

}  // namespace tarlo::graphs
