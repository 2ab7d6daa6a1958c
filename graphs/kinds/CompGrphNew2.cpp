#include "graphs/kinds/CompGrphNew2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/AppContext.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/Format.h"
#include "core/base/Text.h"
#include "core/conversions/Calculate.h"
#include "graphs/model/ChartGeometry.h"

namespace tarlo::graphs {

namespace {

constexpr Rgb kBelow = 0xD52F2B, kMeets = 0xF7C109, kAbove = 0x48BA45;
constexpr const char *kPointsSubtitle = "Spread of differences between actual and expected TARLO point scores";
constexpr const char *kPercentileSubtitle = "Spread of changes in TARLO percentile ranking";
constexpr double kTolerance = 1e-9;

// Fixed point with `places` decimals, never "-0.00".
std::string fixed(double v, int places) { return core::fixedText(v, places); }

std::string signedFixed(double v, int places) {
    std::string text = fixed(v, places);
    return v > 0 && text.find_first_not_of("0.") != std::string::npos ? "+" + text : text;
}

std::string text(const core::TableComponent &t, const char *field) { return core::trimmed(t.field(field).asText()); }

int whole(const core::TableComponent &t, const char *field) {
    return static_cast<int>(std::trunc(t.field(field).asNumber()));
}

}  // namespace

CompGrphNew2::CompGrphNew2(core::AppContext &ctx, SpreadParams params) : ctx_(ctx), params_(std::move(params)) {}

void CompGrphNew2::FormCreate() {
    if (params_.SpreadMode == "Results")
        acResultsExecute();
    else
        acPercentilesExecute();
}

void CompGrphNew2::acPercentilesExecute() {
    params_.SpreadMode = "Percentiles";
    ApplyChanges();
    chart_.axis(AxisSide::Bottom).title = "Change in TARLO percentile ranking";
}

void CompGrphNew2::acResultsExecute() {
    params_.SpreadMode = "Results";
    ApplyChanges();
    chart_.axis(AxisSide::Bottom).title = "Difference between actual and expected TARLO point scores";
}

void CompGrphNew2::ApplyChanges() {
    ClearGraph();
    LoadSpreadData();
    CalculateSpreadBands();
    DrawGraph();
}

void CompGrphNew2::ClearGraph() {
    ChartSpec c;
    c.title = params_.title;
    c.marginTop = c.marginBottom = 15;
    c.marginLeft = c.marginRight = 25;
    c.legend.position = LegendPosition::Right;
    Axis &left = c.axis(AxisSide::Left);
    left.title = "Percentage of group";
    left.automatic = true;
    left.minimum = 0;
    c.axis(AxisSide::Bottom).grid = false;
    Series bars;
    bars.name = "BarSeries";
    bars.kind = SeriesKind::Bar;
    bars.barLayout = BarLayout::Stacked;
    bars.barWidthPercent = 100;
    bars.inLegend = false;
    bars.marks.visible = true;
    bars.marks.hideZero = true;
    Series counts;
    counts.name = "CountSeries";
    counts.kind = SeriesKind::Bar;
    counts.active = false;
    counts.inLegend = false;
    auto legend = [](const char *name, const char *title, Rgb colour) {
        Series s;
        s.name = name;
        s.title = title;
        s.kind = SeriesKind::Bar;
        s.colour = colour;
        s.barGroup = 1;
        return s;
    };
    c.series = {bars, counts, legend("LegendSeriesBelow", "Below expected progress", kBelow),
                legend("LegendSeriesMeets", "Expected progress", kMeets),
                legend("LegendSeriesAbove", "Above expected progress", kAbove)};
    chart_ = std::move(c);
}

void CompGrphNew2::LoadSpreadData() {
    core::TableComponent &data = ctx_.dmTemporary.taCompData;
    core::TableComponent &spread = ctx_.dmTemporary.taSpreadData;
    spread.zap();
    const bool points = !percentiles();
    for (bool on = data.first(); on && !data.eof(); on = data.next()) {
        if (text(data, "START_LVL").empty() || text(data, "END_LVL").empty()) continue;
        const int startPctl = whole(data, "START_PCTL"), endPctl = whole(data, "END_PCTL");
        if (startPctl < 3 || startPctl > 97 || endPctl < 3 || endPctl > 97) continue;
        spread.append();
        for (const char *f : {"RECNO", "SCHOOL_NUM", "FULLNAME", "LEARN_DIFF", "OTHERNEED1", "OTHERNEED2", "START_LVL",
                              "END_LVL", "USES_GCSE"})
            spread.setField(f, data.field(f));
        const double difference = points ? data.field("END").asNumber() - data.field("EXPECTED").asNumber()
                                         : static_cast<double>(endPctl - startPctl);
        spread.setField("DIFFERENCE", dbf::Value::number(difference));
        spread.post();
    }
    data.first();
}

std::string CompGrphNew2::resultTypeHeading(char kind) const {
    const bool target = params_.endsAtTarget;
    const std::string what = target ? "target" : "result";
    if (kind == 'A')
        return "Pupils for whom KS4 " + what + " based on " + (target ? "predicted GCSE grade" : "GCSE result");
    if (kind == 'B') return "Pupils for whom KS4 " + what + " based on P Level or NC Level";
    return "Pupils for whom KS4 " + what + " basis undefined";
}

std::string CompGrphNew2::pupilLine(const core::TableComponent &row) const {
    std::string line = std::to_string(static_cast<long long>(row.field("RECNO").asNumber())) + "=";
    if (params_.SpreadSplitByGcse) line += "    ";
    if (ctx_.installation.LaModule) line += text(row, "SCHOOL_NUM") + ", ";
    line += text(row, "FULLNAME") + " " +
            core::DescribePupilNeeds(text(row, "LEARN_DIFF"), text(row, "OTHERNEED1"), text(row, "OTHERNEED2")) + ": ";
    line += text(row, "START_LVL") + " to " + text(row, "END_LVL") + ", ";
    const double d = row.field("DIFFERENCE").asNumber();
    line += percentiles() ? signedFixed(d, 0) : "Expected " + signedFixed(d, 2);
    return line;
}

void CompGrphNew2::CalculateSpreadBands() {
    core::TableComponent &spread = ctx_.dmTemporary.taSpreadData;
    core::TableComponent &bandTable = ctx_.dmTemporary.taSpreadBands;
    double lowest = 0, highest = 0;
    shown_ = 0;
    if (spread.first() && !spread.eof()) {
        lowest = spread.field("DIFFERENCE").asNumber();
        spread.last();
        highest = spread.field("DIFFERENCE").asNumber();
    }
    geometry_ = percentiles() ? percentileSpreadGeometry(lowest, highest, ctx_.settings.LowPercentile,
                                                         ctx_.settings.HighPercentile)
                              : pointsSpreadGeometry(lowest, highest);
    const int n = geometry_.bands;
    bands_.assign(static_cast<std::size_t>(n), {});
    // The lines of each band by result type: GCSE ("A"), levels ("B"), undefined.
    std::vector<std::array<std::vector<std::string>, 3>> collected(static_cast<std::size_t>(n));
    for (bool on = spread.first(); on && !spread.eof(); on = spread.next()) {
        ++shown_;
        // Below the lowest bound counts in the first band; above the highest, bands are appended.
        const int i = std::max(geometry_.bandOf(spread.field("DIFFERENCE").asNumber()), 0);
        if (i >= static_cast<int>(bands_.size())) {
            bands_.resize(static_cast<std::size_t>(i) + 1);
            collected.resize(static_cast<std::size_t>(i) + 1);
        }
        const std::string kind = text(spread, "USES_GCSE");
        const std::size_t k = kind == "A" ? 0 : kind == "B" ? 1 : 2;
        ++bands_[static_cast<std::size_t>(i)].count;
        collected[static_cast<std::size_t>(i)][k].push_back(pupilLine(spread));
    }
    bandTable.zap();
    for (int i = 0; i < static_cast<int>(bands_.size()); ++i) {
        SpreadBand &b = bands_[static_cast<std::size_t>(i)];
        b.number = i;
        b.low = fixed(geometry_.bound(i), 2);
        b.high = fixed(geometry_.bound(i + 1), 2);
        const auto &lines = collected[static_cast<std::size_t>(i)];
        for (std::size_t k = 0; k < 3; ++k) {
            if (lines[k].empty()) continue;
            // Split by result type under its heading; otherwise every pupil of the band, whatever
            // the result type, so that no counted pupil is missing from its list.
            if (params_.SpreadSplitByGcse) b.lines.push_back("ResultType=" + resultTypeHeading("ABX"[k]));
            b.lines.insert(b.lines.end(), lines[k].begin(), lines[k].end());
        }
        bandTable.append();
        bandTable.setField("BAND_NUM", dbf::Value::number(i));
        bandTable.setField("BAND_LOW", dbf::Value::text(b.low));
        bandTable.setField("BAND_HIGH", dbf::Value::text(b.high));
        bandTable.setField("BAND_COUNT", dbf::Value::number(b.count));
        bandTable.post();
    }
    spread.first();
}

int CompGrphNew2::labelFontSize() const { return geometry_.bands > 20 ? 6 : geometry_.bands > 10 ? 7 : 0; }

void CompGrphNew2::DrawGraph() {
    const bool pctl = percentiles();
    chart_.at(LegendSeriesMeets).active = pctl;
    chart_.at(BarSeries).clear();
    chart_.at(CountSeries).clear();
    Axis &bottom = chart_.axis(AxisSide::Bottom);
    bottom.fixedLabels.clear();
    bottom.automatic = false;
    bottom.minimum = -0.5;
    bottom.maximum = static_cast<double>(bands_.size()) - 0.5;
    const int n = geometry_.bands;
    const double low = ctx_.settings.LowPercentile, high = ctx_.settings.HighPercentile;
    for (const SpreadBand &b : bands_) {
        Rgb colour;
        if (!pctl)
            colour = b.number < n / 2.0 ? kBelow : kAbove;
        else if (geometry_.bound(b.number) + kTolerance < low)
            colour = kBelow;
        else if (geometry_.bound(b.number + 1) <= high + kTolerance)
            colour = kMeets;
        else
            colour = kAbove;
        const double x = b.number;
        const double percent = params_.SpreadGroupCount > 0 ? b.count * 100.0 / params_.SpreadGroupCount : 0;
        const std::string label = b.low + "\rto\r" + b.high;
        ChartPoint p{x, percent, label, colour, b.count > 0 ? std::to_string(b.count) : std::string()};
        chart_.at(BarSeries).points.push_back(p);
        chart_.at(CountSeries).add(x, b.count);
        bottom.fixedLabels.push_back({x, label});
    }
    chart_.subtitle = {pctl ? kPercentileSubtitle : kPointsSubtitle, "", ""};
    // From 0, with room above the highest bar for its mark.
    double highest = 0;
    for (const ChartPoint &p : chart_.at(BarSeries).points) highest = std::max(highest, p.y);
    Axis &left = chart_.axis(AxisSide::Left);
    left.automatic = false;
    left.minimum = 0;
    left.maximum = std::max(10.0, std::ceil(highest * 1.15 / 10) * 10);
}

std::string CompGrphNew2::notShownNote() const {
    const int missing = params_.SpreadGroupCount - shown_;
    if (missing <= 0) return {};
    return std::to_string(missing) + " of " + std::to_string(params_.SpreadGroupCount) +
           " pupils in this group are not shown: their start or end percentile lies outside 3 to 97";
}

std::string CompGrphNew2::markHint(int band) const {
    if (band < 0 || band >= static_cast<int>(bands_.size())) return {};
    const SpreadBand &b = bands_[static_cast<std::size_t>(band)];
    return b.count > 0 ? chartMarkHintText(b.lines) : std::string();
}

SpreadDrillDown CompGrphNew2::markDrillDown(int band) const {
    SpreadDrillDown d;
    if (band < 0 || band >= static_cast<int>(bands_.size())) return d;
    const SpreadBand &b = bands_[static_cast<std::size_t>(band)];
    d.caption = b.low + " to " + b.high;
    d.lines = b.lines;
    d.pupilFilter = params_.PupilFilter;
    d.DataWindowCaption = params_.SpreadPopupHeading +
                          (percentiles() ? ", change in TARLO percentiles " : ", difference in TARLO points ") +
                          d.caption + ": " + params_.SpreadPopupDescription;
    return d;
}

bool CompGrphNew2::drillDownClosed(bool pupilDataChanged) {
    ctx_.pupilSelection.BasisNeedChoice = params_.CallerBasisNeed;
    return pupilDataChanged;
}

ChartPageRequest CompGrphNew2::comp2Page() const {
    ChartPageRequest page;
    page.kind = "Comp2";
    page.fileName = "TARLO analysis of spread of differences from expected progress";
    const bool pctl = percentiles();
    const std::string &basis = ctx_.pupilSelection.BasisNeedChoice;
    const bool ignoring = basis == "Ignore";
    auto add = [&page](std::string name, std::string value, bool enabled = true) {
        page.labels.push_back({std::move(name), std::move(value), enabled});
    };
    add("lblComp1Title", params_.SpreadReportTitle);
    add("lblComp1Years", params_.SpreadReportYears);
    add("lblComp1BasisNeed", ignoring ? "Comparison against expectations ignores category of need"
                                      : "Basis need for comparison against expectations: " + basis);
    add("lblComp1Scope", params_.SpreadReportScope);
    for (const char *name : {"shpThreshold", "lblHighThreshold", "lblLowThreshold"}) add(name, "", pctl);
    add("lblHighThresholdVal", std::to_string(ctx_.settings.HighPercentile), pctl);
    add("lblLowThresholdVal", std::to_string(ctx_.settings.LowPercentile), pctl);
    for (const char *name : {"lblTotal", "lblTotalCount", "lblMissingData", "lblMissingCount", "lblOutOfRange",
                             "lblResultOutOfRangeCount", "imgBracketComp1", "lblTotalResultCountComp1"})
        add(name, "", false);
    add("lblComparison", "Number of pupils in group for whom comparison possible");
    add("lblComparisonCount", std::to_string(params_.SpreadGroupCount));
    add("lblComp1Note",
        core::AnalysisNoteText(ctx_.analysis,
                               pctl ? core::AnalysisNote::PercentileDifferences : core::AnalysisNote::LevelDifferences,
                               !ignoring));
    const std::string note = notShownNote();
    add("lblQuartileWarning", note, !note.empty());
    page.chart = chart_;
    page.chart.title = {pctl ? kPercentileSubtitle : kPointsSubtitle, params_.SpreadSubjectName, ""};
    page.chart.subtitle.clear();
    return page;
}

SpreadTables::SpreadTables(core::AppContext &ctx) : ctx_(ctx) {
    for (core::TableComponent *t : {&ctx.dmTemporary.taSpreadData, &ctx.dmTemporary.taSpreadBands}) {
        t->close();
        t->setExclusive(true);
        t->open();
    }
    ctx.dmTemporary.taSpreadData.setOrder("DIFFERENCE");
}

SpreadTables::~SpreadTables() {
    try {
        for (core::TableComponent *t : {&ctx_.dmTemporary.taSpreadData, &ctx_.dmTemporary.taSpreadBands}) {
            t->close();
            t->setExclusive(false);
        }
    } catch (...) {
        // Closing never throws out of a window's end; the next opening reopens the tables.
    }
}

}  // namespace tarlo::graphs
