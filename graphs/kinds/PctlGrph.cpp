/*
 * Keeps one percentile chart and refills it: five percentile curves over the NC years for a
 * subject and category of need, with a pupil's results and targets on top. Each series has a fixed
 * index, and the methods show, hide or refill series without rebuilding the chart. They share the
 * need key, the subject's name and the "not available" text, so the titles are set before the
 * filter, and the filter before the curves are plotted. Plotting the curves empties the pupil's
 * series too, so the pupil's points come afterwards. The axes come last, as a scaled axis is
 * measured from the plotted points.
 */
#include "graphs/kinds/PctlGrph.h"

#include "analysis/PercentileCurves.h"

#include <algorithm>
#include <cmath>

#include "core/GlobalVariables.h"
#include "core/base/CursorReading.h"
#include "core/conversions/Calculate.h"
#include "core/conversions/LevelTable.h"
#include "core/conversions/Subjects.h"
#include "core/base/Text.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/expr/Expression.h"
#include "graphs/model/AxisScaling.h"
#include "graphs/model/ChartGeometry.h"

namespace tarlo::graphs {

using namespace pctl;

namespace {

constexpr Rgb kSalmon = 0xFBAD97, kPupilFill = 0x80FFFF, kLightGreen = 0x80FF80;

// Values within 1e-9 of a whole number are written without decimals, so the rounding error of
// repeated steps does not reach the label: 3.0000000001 gives "3" and 2.5 gives "2.5".
std::string axisNumberText(double v) {
    char buf[32];
    if (std::fabs(v - std::round(v)) < 1e-9)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

// Any code outside these four, an unknown one included, falls to "NC Levels". The two names
// returned are the ones SetPercentileGraphAxes tests for.
std::string ScaleForSubject(std::string_view subjectCode) {
    for (const char *p : {"INTERACT", "INDEPEND", "ATTENTION", "PS"})
        if (subjectCode == p) return "P Levels";
    return "NC Levels";
}

std::string levelAxisLabel(const core::LevelTable &levels, std::string_view scaleName, double value, double increment) {
    return core::LevelTextForScore(levels, scaleName, axisNumberText(value), increment);
}

// Fixes the looks and axes that do not depend on data. The percentile series come in blocks of
// five in the order 5, 25, 50, 75, 95, so "block start + i" addresses the same percentile in each
// block.
ChartSpec makePercentileChart() {
    ChartSpec c;
    c.series.resize(SeriesCount);
    const Rgb pointColours[5] = {colours::Red, colours::Lime, colours::Blue, colours::Orange, colours::Fuchsia};
    const Rgb linePens[5] = {colours::Red, colours::Green, colours::Lime, colours::Blue, colours::Fuchsia};
    const char *titles[5] = {"5", "25", "50", "75", "95"};
    const char *names[5] = {"05", "25", "50", "75", "95"};
    for (int i = 0; i < 5; ++i) {
        for (int base : {SeriesPercentileRaw05, SeriesPercentileFitted05}) {
            Series &p = c.at(base + i);
            // The name is chosen by comparing with index 0, so it relies on the raw points being
            // the first block.
            p.name = std::string(base == 0 ? "SeriesPercentileRaw" : "SeriesPercentileFitted") + names[i];
            p.kind = SeriesKind::Point;
            p.colour = pointColours[i];
            p.pointer.style = PointerStyle::Square;
            p.pointer.width = p.pointer.height = 3;
            // The points stay out of the legend; the line of the same percentile carries the
            // title.
            p.inLegend = false;
            p.horizontalAxis = AxisSide::Bottom;
        }
        for (int base : {SeriesLineRaw05, SeriesLineFitted05}) {
            Series &l = c.at(base + i);
            l.name = std::string(base == SeriesLineRaw05 ? "SeriesLineRaw" : "SeriesLineFitted") + names[i];
            l.title = titles[i];
            l.kind = SeriesKind::Line;
            l.colour = pointColours[i];
            // The pen has its own colour list, so a line can differ from its points: the 25 line
            // is green while its points are lime.
            l.lineColour = linePens[i];
            l.lineWidth = 2;
        }
    }
    Series &pupil = c.at(SeriesPupil);
    pupil.name = "SeriesPupil";
    pupil.kind = SeriesKind::Point;
    // The pupil's series use the top axis. It is a hidden copy of the bottom one, so a year falls
    // at the same place on both.
    pupil.horizontalAxis = AxisSide::Top;
    pupil.colour = colours::Black;
    pupil.pointer = {true, PointerStyle::Diamond, 6, 6, colours::Black, 1, kPupilFill};
    pupil.marks.visible = true;
    pupil.marks.arrowLength = 12;
    pupil.inLegend = false;

    Series &line = c.at(SeriesPupilLine);
    line.name = "SeriesPupilLine";
    line.kind = SeriesKind::Line;
    line.lineColour = colours::Black;
    line.lineWidth = 3;
    line.inLegend = false;
    line.horizontalAxis = AxisSide::Top;

    Series &t2 = c.at(SeriesTarget2);
    t2.name = "SeriesTarget2";
    t2.kind = SeriesKind::Point;
    t2.horizontalAxis = AxisSide::Top;
    t2.colour = colours::White;
    t2.pointer = {true, PointerStyle::Circle, 8, 8, colours::Black, 2, colours::White};
    t2.marks.visible = true;
    t2.marks.background = kSalmon;
    t2.marks.arrowLength = 12;
    t2.inLegend = false;

    Series &t1 = c.at(SeriesTarget);
    t1.name = "SeriesTarget";
    t1.kind = SeriesKind::Point;
    t1.horizontalAxis = AxisSide::Top;
    t1.colour = colours::White;
    t1.pointer = {true, PointerStyle::Cross, 12, 12, colours::Black, 2, colours::White};
    t1.marks.visible = true;
    t1.marks.background = kSalmon;
    t1.marks.arrowLength = 8;
    t1.inLegend = false;

    Series &now = c.at(SeriesCurrentPupil);
    now.name = "SeriesCurrentPupil";
    now.kind = SeriesKind::Point;
    now.horizontalAxis = AxisSide::Top;
    now.colour = colours::Green;
    now.pointer = {true, PointerStyle::Diamond, 6, 6, colours::Green, 1, kLightGreen};
    now.marks.visible = true;
    now.marks.background = kLightGreen;
    // A starting value, replaced by PlotPupilPercentileSeries according to where the target lies.
    now.marks.arrowLength = -24;
    now.inLegend = false;

    Series &school = c.at(SeriesSchoolMarks);
    school.name = "SeriesSchoolMarks";
    school.kind = SeriesKind::Point;
    school.horizontalAxis = AxisSide::Top;
    school.colour = colours::Grey;
    school.pointer = {true, PointerStyle::Diamond, 4, 4, colours::Black, 1, colours::Grey};
    school.marks.visible = true;
    school.marks.clipped = true;
    school.marks.fontPoints = 7;
    school.marks.arrowLength = 8;
    school.inLegend = false;

    // Its points hold the year names that PreparePercentileGraph copies to the bottom axis; the
    // pointer is hidden so that they leave no dots on the chart.
    Series &labels = c.at(SeriesXLabels);
    labels.name = "SeriesXLabels";
    labels.kind = SeriesKind::Point;
    labels.verticalAxis = AxisSide::Right;
    labels.colour = colours::White;
    labels.pointer.visible = false;
    labels.inLegend = false;

    // The range reaches half a year beyond the first label at -2 and the last at 14.
    Axis &bottom = c.axis(AxisSide::Bottom);
    bottom.automatic = false;
    bottom.minimum = -2.5;
    bottom.maximum = 14.5;
    bottom.increment = 1;
    bottom.labelAngle = 45;
    bottom.grid = false;
    bottom.title = "NC Year";
    Axis &top = c.axis(AxisSide::Top);
    // Copied once the bottom axis is complete. A later change of range on one has to be made on
    // the other too, or the pupil's points shift against the curves.
    top = bottom;
    top.visible = false;
    top.title.clear();
    Axis &left = c.axis(AxisSide::Left);
    left.automatic = false;
    left.minimum = 0;
    left.maximum = 33;
    left.increment = 1;
    left.title = "National Curriculum Levels";
    Axis &right = c.axis(AxisSide::Right);
    right = left;
    c.legend.position = LegendPosition::Top;
    return c;
}

PercentileChart::PercentileChart(PercentileSources sources) : chart(makePercentileChart()), src_(std::move(sources)) {}

// A source of -1 means that the series has no source series.
void PercentileChart::UnlinkPercentileLines() {
    for (int i = 0; i < 5; ++i) {
        chart.at(SeriesLineRaw05 + i).source = -1;
        chart.at(SeriesLineFitted05 + i).source = -1;
    }
    chart.at(SeriesPupilLine).source = -1;
}

// Pairs each line with the points of its own percentile, and the pupil's trend with the earlier
// results; it undoes UnlinkPercentileLines.
void PercentileChart::LinkPercentileLines() {
    for (int i = 0; i < 5; ++i) {
        chart.at(SeriesLineRaw05 + i).source = SeriesPercentileRaw05 + i;
        chart.at(SeriesLineFitted05 + i).source = SeriesPercentileFitted05 + i;
    }
    chart.at(SeriesPupilLine).source = SeriesPupil;
}

// A function already set on a line is kept and only recomputed, so calling this again does not
// change the choice.
void PercentileChart::AttachPercentileLineFunctions() {
    auto attach = [&](int index, LineFunction f) {
        Series &s = chart.at(index);
        if (s.function == LineFunction::None) s.function = f;
        recomputeFunction(chart, index);
    };
    for (int i = 0; i < 5; ++i) {
        attach(SeriesLineRaw05 + i, LineFunction::Smooth);
        attach(SeriesLineFitted05 + i, LineFunction::PolynomialFit);
    }
    attach(SeriesPupilLine, LineFunction::Trend);
}

// A pupil chart takes the pupil's title even when `current` is set as well.
std::string PercentileChart::firstTitleLine(bool pupil, bool current) const {
    return pupil ? PercentileTitlePupil : current ? PercentileTitleCurrent : PercentileTitleGeneral;
}

// Brings the chart back to a known state: titles, visible series and year labels. Curves are
// plotted here for a pupil chart only; for the other kinds the lines stay hidden until a later
// plot shows them.
void PercentileChart::PreparePercentileGraph(bool pupil, bool current, bool trend, bool smoothed, bool points,
                                             bool targets) {
    chart.subtitle.clear();
    PercentileTitleGeneral = "TARLO percentiles, 2015-2019";
    if (src_.years.EffectiveYear == src_.years.SystemYear)
        PercentileTitleCurrent = "Current results plotted against TARLO percentiles, 2015-2019";
    else
        PercentileTitleCurrent =
            "Summer " + src_.years.yearText() + " results plotted against Tarlo percentiles, 2015-2019";
    // Holds the place until PlotPupilPercentileSeries puts in the pupil's name, which needs a
    // record in the current year table.
    PercentileTitlePupil = "Pupil title heading";
    // Hides by index range, so the order of the series constants matters. Trend or smoothed lines
    // come back through their Show methods; the fitted points stay hidden and serve as the source
    // of the fitted lines.
    for (int i = SeriesLineRaw05; i <= SeriesPercentileFitted05 + 4; ++i) chart.at(i).active = false;
    // These series receive their points directly, so a source left from before is removed.
    for (int i : {SeriesPupil, SeriesTarget2, SeriesTarget, SeriesCurrentPupil, SeriesSchoolMarks})
        chart.at(i).source = -1;
    chart.at(SeriesPupil).active = pupil;
    chart.at(SeriesPupilLine).active = pupil;
    chart.at(SeriesCurrentPupil).active = pupil;
    // A target series shows only when the caller wants targets and that kind is switched on.
    chart.at(SeriesTarget2).active = targets && src_.targets.YearAheadTargetsOn;
    chart.at(SeriesTarget).active = targets && src_.targets.CurrentTargetsOn;
    ResetPercentileGraphTitle(pupil, current);

    // Seventeen labels, from N1 at -2 to Year 14 at 14. Both the series and the axis labels are
    // emptied first, so that a second call does not double them.
    Series &labels = chart.at(SeriesXLabels);
    labels.clear();
    labels.add(-2, 0, "N1");
    labels.add(-1, 0, "N2");
    labels.add(0, 0, "Year R");
    for (int n = 1; n <= 14; ++n) labels.add(n, 0, "Year " + std::to_string(n));
    Axis &bottom = chart.axis(AxisSide::Bottom);
    bottom.fixedLabels.clear();
    for (const ChartPoint &p : labels.points) bottom.fixedLabels.push_back({p.x, p.label});

    // Uses the subject code last stored in PercentileSubjectCode; with an empty code the series
    // are just cleared.
    if (pupil) PlotPupilPercentileSeries(PercentileSubjectCode, trend, smoothed, points, pupil, current);
}

// The two empty strings keep the title at three lines, as many as SetPercentileGraphTitles writes.
void PercentileChart::ResetPercentileGraphTitle(bool pupil, bool current) {
    chart.title = {firstTitleLine(pupil, current), "", ""};
}

void PercentileChart::ShowPercentilePoints(bool show) {
    for (int i = 0; i < 5; ++i) chart.at(SeriesPercentileRaw05 + i).active = show;
}

void PercentileChart::ShowPercentileTargets(bool show) {
    chart.at(SeriesTarget2).active = show && src_.targets.YearAheadTargetsOn;
    chart.at(SeriesTarget).active = show && src_.targets.CurrentTargetsOn;
}

// The subtitle gives way to the "not available" text, so FilterPercentiles must have run for the
// subject being shown.
void PercentileChart::ShowTrendLines() {
    chart.subtitle = {PercentileUnavailableText.empty() ? "Trend lines" : PercentileUnavailableText};
    for (int i = 0; i < 5; ++i) {
        chart.at(SeriesLineRaw05 + i).active = false;
        chart.at(SeriesLineFitted05 + i).active = true;
    }
}

// Counterpart of ShowTrendLines: one of the two sets of lines is switched on and the other off.
void PercentileChart::ShowSmoothedLines() {
    chart.subtitle = {PercentileUnavailableText.empty() ? "Smoothed lines" : PercentileUnavailableText};
    for (int i = 0; i < 5; ++i) {
        chart.at(SeriesLineRaw05 + i).active = true;
        chart.at(SeriesLineFitted05 + i).active = false;
    }
}

// Need and subject are joined without a separator, so the key matches by position: a need of five
// characters, then the subject padded to ten. The need is not padded here, so whoever sets
// BasisNeedKey must do it, as PlotPupilPercentileSeries does.
std::string PercentileChart::percentileFilter(std::string_view subjectCode) const {
    const std::string key = BasisNeedKey + core::padRight(subjectCode, 10);
    return "QKeyVal(\"NEEDSUBJ\")=" + dbf::expr::quoteLiteral(key);
}

// Narrows both percentile tables to the subject and need, but judges availability by the raw table
// alone. The message uses PercentileSubjectName, so SetPercentileGraphTitles has to run first.
void PercentileChart::FilterPercentiles(std::string_view subjectCode) {
    // Emptied first, or the message for an earlier subject would stay in the subtitle.
    PercentileUnavailableText.clear();
    const std::string filter = percentileFilter(subjectCode);
    src_.percentiles.setFilter(filter);
    src_.percentiles.first();
    if (src_.percentiles.isEmpty() || src_.percentiles.eof()) {
        chart.subtitleColour = colours::Red;
        const std::string need = core::trimmed(BasisNeedKey);
        // A need of "ANY" is worded like the choice to ignore need, the same test the title makes.
        if (BasisNeedChoice != "Ignore" && need != "ANY")
            PercentileUnavailableText =
                "Percentiles for '" + PercentileSubjectName + "' are not available for category of need '" + need + "'";
        else
            PercentileUnavailableText =
                "Percentiles for '" + PercentileSubjectName + "' ignoring category of need are not available";
    } else {
        chart.subtitleColour = colours::Black;
    }
    src_.fittedPercentiles.setFilter(filter);
}

// Stops before the label series, so the year names survive a change of subject. This holds while
// SeriesXLabels comes after the data series.
void PercentileChart::ClearPercentileSeries() {
    for (int i = 0; i < SeriesXLabels; ++i) chart.at(i).clear();
}

// Each year read adds one point to each of the five percentiles, first raw and then fitted. With
// neither trend nor smoothed asked for, the lines and the subtitle stay as they were.
void PercentileChart::PlotPercentileSeries(bool trend, bool smoothed, bool points) {
    ClearPercentileSeries();
    for (const analysis::PercentileYear &y : analysis::readPercentileYears(src_.percentiles, analysis::PercentileKind::Raw))
        for (int i = 0; i < 5; ++i) chart.at(SeriesPercentileRaw05 + i).add(y.year, y.score[std::size_t(i)]);
    for (const analysis::PercentileYear &y :
         analysis::readPercentileYears(src_.fittedPercentiles, analysis::PercentileKind::Fitted))
        for (int i = 0; i < 5; ++i) chart.at(SeriesPercentileFitted05 + i).add(y.year, y.score[std::size_t(i)]);
    ShowPercentilePoints(points);
    // The lines are derived from the points, so they are computed once the new points are in.
    for (int i = 0; i < 5; ++i) {
        recomputeFunction(chart, SeriesLineRaw05 + i);
        recomputeFunction(chart, SeriesLineFitted05 + i);
    }
    if (trend)
        ShowTrendLines();
    else if (smoothed)
        ShowSmoothedLines();
}

// Looks for the code among the aspects first and then among the subject groups; a code found in
// neither keeps the name "Unknown".
void PercentileChart::SetPercentileGraphTitles(std::string_view subjectCode, std::string_view needText, bool pupil,
                                               bool current) {
    // Starts a new title rather than adding to the old one; the subject and need lines follow.
    chart.title = {firstTitleLine(pupil, current)};
    PercentileSubjectName = "Unknown";
    for (const core::AspectRow &a : src_.subjects.aspects)
        if (a.resultField == subjectCode) {
            PercentileSubjectName = a.abbreviation;
            break;
        }
    if (PercentileSubjectName == "Unknown")
        if (const core::SubjectGroupRow *g = src_.subjects.groupByCode(subjectCode))
            PercentileSubjectName = g->abbreviation;
    chart.title.push_back("Subject: '" + PercentileSubjectName + "'");
    const std::string need = core::trimmed(BasisNeedKey);
    if (BasisNeedChoice != "Ignore" && need != "ANY")
        chart.title.push_back("Basis need: " + need);
    else
        chart.title.push_back("Percentiles ignore category of need");
}

// Draws the percentile curves for the pupil the current year table stands on, then the pupil's
// results and targets over them. Without a current record or a subject code, the series are
// emptied and only the heading is left.
void PercentileChart::PlotPupilPercentileSeries(std::string_view subjectCode, bool trend, bool smoothed, bool points,
                                                bool pupil, bool current) {
    dbf::Cursor *current0 = src_.yearTable ? src_.yearTable(0) : nullptr;
    if (!core::onRecord(current0)) {
        ClearPercentileSeries();
        ResetPercentileGraphTitle(pupil, current);
        return;
    }
    const dbf::Cursor &t0 = *current0;
    // Padded to five characters because percentileFilter appends the subject straight after it.
    if (src_.basisNeedKeyFor) BasisNeedKey = core::padRight(src_.basisNeedKeyFor(t0), 5);
    PercentileTitlePupil = "Progress compared to TARLO percentiles 2015-2019 for " + core::trimmedText(t0, "FORENAME") +
                           " " + core::trimmedText(t0, "SURNAME");
    if (subjectCode.empty()) {
        ClearPercentileSeries();
        ResetPercentileGraphTitle(pupil, current);
        return;
    }
    SetPercentileGraphTitles(subjectCode, core::trimmed(BasisNeedKey), pupil, current);
    FilterPercentiles(subjectCode);
    PlotPercentileSeries(trend, smoothed, points);
    // The points are already copied into the chart, so the fitted table can be released; later
    // readers of the cursor then see all its rows.
    ClearFittedPercentileFilter();

    const analysis::PupilPercentileHistory h = analysis::readPupilPercentileHistory(
        {src_.years, src_.targets, src_.levels, src_.subjects, src_.yearTable}, subjectCode);
    auto add = [this](int series, const analysis::PupilChartPoint &p) { chart.at(series).add(p.x, p.y, p.label); };
    if (h.current) add(SeriesCurrentPupil, *h.current);
    // Earlier results go to SeriesPupil and the current one to its own series. The trend line
    // reads SeriesPupil, so the current result does not bend it.
    for (const analysis::PupilChartPoint &p : h.earlier) add(SeriesPupil, p);
    // Function and source are set again here, so the trend is drawn even after
    // UnlinkPercentileLines.
    Series &trendLine = chart.at(SeriesPupilLine);
    trendLine.function = LineFunction::Trend;
    trendLine.source = SeriesPupil;
    recomputeFunction(chart, SeriesPupilLine);

    if (h.yearAheadTarget) add(SeriesTarget2, *h.yearAheadTarget);
    if (h.currentTarget) add(SeriesTarget, *h.currentTarget);
    // The two lengths have opposite signs in either case, which sends the marks of the target and
    // the current result to opposite sides of their points.
    chart.at(SeriesTarget).marks.arrowLength = h.targetAbove ? 16 : -44;
    chart.at(SeriesCurrentPupil).marks.arrowLength = h.targetAbove ? -26 : 12;
}

void PercentileChart::ClearFittedPercentileFilter() { src_.fittedPercentiles.clearFilter(); }

// With scaled axes the maximum comes from the points now in the chart, so call this after plotting
// and again after a change of subject or pupil.
void PercentileChart::SetPercentileGraphAxes(std::string_view scaleName) {
    Axis &left = chart.axis(AxisSide::Left);
    left.automatic = false;
    left.minimum = 0;
    if (ScaledPercentileAxes) {
        double m = largestValueOn(chart, AxisSide::Left);
        // Takes in the 95 curve of a line set that is switched off, so changing between trend and
        // smoothed lines keeps the scale. If the visible curve peaks at 7.8 and the hidden one at
        // 8.3, the axis is made for 8.3.
        auto hiddenMax = [&](int index) {
            for (const ChartPoint &p : chart.at(index).points) m = std::max(m, p.y);
        };
        if (!chart.at(SeriesLineRaw05 + 4).active)
            hiddenMax(SeriesLineRaw05 + 4);
        else if (!chart.at(SeriesLineFitted05 + 4).active)
            hiddenMax(SeriesLineFitted05 + 4);
        const AxisScale s = levelAxisScale(m, true);
        left.maximum = s.maximum;
        left.increment = s.increment;
    } else {
        left.maximum = 33;
        left.increment = 1;
    }
    // Any other scale name leaves the title as it was.
    if (scaleName == "NC Levels")
        left.title = "National Curriculum Levels";
    else if (scaleName == "P Levels")
        left.title = "P Levels";
    // The right axis is a separate copy, so range, step and title are carried over each time;
    // otherwise its ticks would not line up with the left ones.
    Axis &right = chart.axis(AxisSide::Right);
    right.automatic = false;
    right.minimum = left.minimum;
    right.maximum = left.maximum;
    right.increment = left.increment;
    right.title = left.title;
    const auto name = [this, scaleName](double v, double inc) {
        return levelAxisLabel(src_.levels, scaleName, v, inc);
    };
    // Ticks are named after range and step are settled, since their values and the increment go
    // into the level text.
    nameTicks(chart, AxisSide::Left, name);
    nameTicks(chart, AxisSide::Right, name);
}

}  // namespace tarlo::graphs
