/*
 * Drives the percentile graph window: it turns a subject, a basis need and a set of view switches
 * into calls on one PercentileChart, and overlays either one pupil's results or the school's
 * counted results. Choices arrive through apply and view switches through show, after FormCreate
 * has reset both and prepared the chart. The school overlay filters and walks the shared pupil
 * table, so the filter text and the counted marks are kept as members for later hints, drill-downs
 * and restoring the table. Mark positions in the chart series and in the kept list must stay the
 * same, because a clicked mark is looked up by index. The page for printing is built from the same
 * state.
 */
#include "graphs/kinds/PercentileGraph.h"

#include <algorithm>
#include <map>

#include "analysis/CohortChoices.h"
#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/StartupGlobals.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/conversions/Calculate.h"
#include "core/conversions/LevelTable.h"
#include "core/conversions/NumberText.h"
#include "core/conversions/Subjects.h"
#include "core/modules/TdmPupilData.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/expr/Expression.h"
#include "core/ui/UserInterface.h"

namespace tarlo::graphs {

namespace {

// Depth first, each node's text ahead of its children's. A node without text adds no entry, but
// its children are still visited.
void flatten(const core::SubjectTreeNode &node, std::vector<std::string> &out) {
    if (!node.text.empty()) out.push_back(node.text);
    for (const auto &child : node.children) flatten(child, out);
}

// True only when the cursor is open, has records and stands on one; record number 0 counts as no
// position.
bool onRecord(const dbf::Cursor &c) { return c.isOpen() && !c.isEmpty() && c.recno() != 0; }

}  // namespace

// Each clause ends in ".and." and the closing SELECTED completes the expression, so any clause can
// be left out without leaving a dangling operator. A school number wins over an LA number, and
// with neither there is no clause for place. With a school number and need "Ignore" the result is
// the SCHOOL_NUM test, ".and." and SELECTED.
std::string schoolResultsFilter(const core::InstallationFlags &inst, const std::vector<std::string> &learningDifficulties,
                                std::string_view need) {
    std::string f;
    if (!inst.SchoolNumber.empty())
        f = "QKeyVal(\"SCHOOL_NUM\")=" + dbf::expr::quoteLiteral(inst.SchoolNumber) + ".and.";
    else if (!inst.LaNumber.empty())
        // Only an LA chosen: its schools' pupils, not every authority's.
        f = "LEA_NUM=" + dbf::expr::quoteLiteral(inst.LaNumber) + ".and.";
    // "Ignore" and an empty need both mean that pupils are not restricted by need.
    if (need != "Ignore" && !need.empty()) {
        const std::string q = dbf::expr::quoteLiteral(need);
        // A need found in the learning difficulty list is tested against LEARN_DIFF; any other
        // need may sit in either of the two other-need fields. The outer brackets are required, as
        // .and. binds tighter than .or. and would otherwise tie SELECTED to the second test alone.
        if (std::find(learningDifficulties.begin(), learningDifficulties.end(), need) != learningDifficulties.end())
            f += "QKeyVal(\"LEARN_DIFF\")=" + q + ".and.";
        else
            f += "( (OTHERNEED1=" + q + ") .or. (OTHERNEED2=" + q + ") ).and.";
    }
    return f + "SELECTED";
}

// Counts over whatever filter the caller has set on the cursor, grouping pupils by year group and
// rounded score. The marks come back in ascending year, then score, because that is the order of
// the map's keys. The cursor is moved during the walk and put back on its starting record
// afterwards.
std::vector<SchoolMark> countSchoolResults(const core::LookupLists &lookups, const core::InstallationFlags &inst,
                                           dbf::Cursor &current, std::string_view subjectCode) {
    struct Pupil {
        std::string order;  // SCHOOL_NUM + FULLNAME as the points list their pupils
        std::string line;
    };
    // Pupils share a point only when year and score are exactly equal. The scores are rounded
    // before use as keys, which makes comparing doubles dependable here.
    std::map<std::pair<int, double>, std::vector<Pupil>> points;
    const core::LevelTable &levels = lookups.Levels;
    const core::SubjectTable &subjects = lookups.Subjects;
    const core::SubjectGroupRow *group = subjects.groupByCode(subjectCode);
    const bool vorn = inst.VornModule;
    const bool la = inst.LaModule;
    const std::uint32_t at = current.recno();
    for (bool ok = current.first(); ok && !current.eof(); ok = current.next()) {
        double score = 0;
        std::string level;
        // A subject code that names a group is scored from the average of its aspects; any other
        // code is read as a field of the pupil record.
        if (group) {
            const core::AspectScoreSum s =
                core::AverageAspectScore(levels, subjects, current, core::AspectValueKind::Result, subjectCode);
            // The rounded average only places the point. The level text is worked out from the
            // unrounded average, so pupils on one mark can carry different levels.
            score = static_cast<double>(core::RoundHalfAway(s.average));
            level = core::ScoreToLevelText(levels, subjectCode == "PS" ? "PS" : "NC", s.average);
        } else {
            const int code = core::integerField(current, subjectCode);
            // A code of zero or less is treated as no result, so the pupil is left out of the
            // count.
            if (code <= 0) continue;
            score = static_cast<double>(core::RoundHalfAway(core::ScoreOfCode(levels, code)));
            level = core::LevelNameOfCode(levels, code);
        }
        // Also drops pupils whose group average rounds to zero, which the group branch does not
        // test itself.
        if (score <= 0) continue;
        const int year = core::integerField(current, "YEAR_GRP");
        const std::string school = core::trimmedText(current, "SCHOOL_NUM");
        const std::string surname = core::trimmedText(current, "SURNAME");
        const std::string name = vorn ? surname : surname + ", " + core::trimmedText(current, "FORENAME");
        // The record number leads the line, so record 42 gives a line starting "42=". The hint
        // shows only the value part, while the drill-down receives the whole line.
        std::string line = std::to_string(current.recno()) + "=";
        if (la) line += school + ", ";
        line += name + " " + core::DescribePupilNeeds(current) + ": " + level;
        // Padding the school number to seven characters makes the sort compare schools first and
        // names second, even when the numbers differ in length.
        points[{year, score}].push_back({core::padRight(school, 7) + name, std::move(line)});
    }
    // Record number 0 means there was no current record to go back to.
    if (at != 0) current.goTo(at);
    std::vector<SchoolMark> marks;
    for (auto &[key, pupils] : points) {
        // Stable, so pupils with the same school and name keep the order in which the table gave
        // them.
        std::stable_sort(pupils.begin(), pupils.end(),
                         [](const Pupil &a, const Pupil &b) { return a.order < b.order; });
        SchoolMark m{key.first, key.second, {}};
        for (Pupil &p : pupils) m.lines.push_back(std::move(p.line));
        marks.push_back(std::move(m));
    }
    return marks;
}

analysis::PercentileOptions percentileOptions(const PupilChartParts &parts) {
    std::vector<std::string> subjects;
    flatten(parts.lookups.SubjectTree, subjects);
    return analysis::PercentileOptions(std::move(subjects), parts.analysis.BasisNeedSetting,
                                       parts.lookups.BasisNeedChoices);
}

// The lambda handed to the sources reads the basis need through chart_ each time it is called, so
// a later change of choice is seen without rebuilding anything. It captures this and chart_ is
// assigned only after the sources are built, so it must not be called before that assignment
// completes.
PercentileGraph::PercentileGraph(PupilChartParts parts, ui::UserInterface &ui, std::string mode,
                                 std::string reportBasisNeed)
    : parts_(parts), ui_(ui), mode_(std::move(mode)),
      reportBasisNeed_(reportBasisNeed.empty() ? std::string("Ignore") : std::move(reportBasisNeed)) {
    // The earlier years are sought for the current pupil here, whatever links they have.
    chart_ = std::make_unique<PercentileChart>(
        percentileSources(parts_, [this] { return chart_->BasisNeedChoice; }, EarlierYearPupil::Sought));
    chart_->chart = makePercentileChart();
}

// Puts the chart, the choice and the view back to their starting state. The subject code is
// cleared, so no curves are drawn until apply supplies a subject.
void PercentileGraph::FormCreate(const analysis::PercentileChoice &choice) {
    PercentileChart &p = *chart_;
    p.ScaledPercentileAxes = true;
    p.UnlinkPercentileLines();
    p.LinkPercentileLines();
    p.AttachPercentileLineFunctions();
    choice_ = choice;
    p.PercentileSubjectCode.clear();
    pupilMode_ = mode_ == "SinglePupil" || mode_ == "MultiPupil";
    // show compares each new view with this one, so it has to match what the chart is prepared
    // with below.
    view_ = analysis::PercentileView{};
    actionsEnabled_ = false;

    scopeText_ = analysis::cohortScope(parts_.installation).caption;
    if (mode_ == "SinglePupil")
        caption_ = "Display progress against TARLO percentiles for " +
                   core::trimmed(parts_.pupilData.taMinus0.calcField("FULLNAME"));
    else if (mode_ == "MultiPupil")
        caption_ = "Display progress against TARLO percentiles for selected pupils";
    else
        caption_ = "Display TARLO percentiles";
    caption_ += scopeText_;

    p.PercentileScaleName = "NC Levels";
    // The pupil view has no need choice of its own: it compares with the basis the report was
    // asked for, which under "Default" is each pupil's own need.
    p.BasisNeedChoice = pupilMode_ ? reportBasisNeed_ : choice_.need;
    p.PreparePercentileGraph(pupilMode_, view_.school, view_.trend, !view_.trend, view_.points, view_.targets);
    p.ClearPercentileSeries();
    // With the subject code still empty this fills in the pupil summary and sets the axes, but
    // plots nothing.
    if (pupilMode_) pupilChanged();
}

void PercentileGraph::FormClose() { chart_->UnlinkPercentileLines(); }

// Targets apply to the pupil modes only, and either kind of target being switched on is enough.
bool PercentileGraph::targetsVisible() const {
    return pupilMode_ && (parts_.targets.CurrentTargetsOn || parts_.targets.YearAheadTargetsOn);
}

std::string PercentileGraph::showSchoolCaption() const {
    return parts_.years.EffectiveYear != parts_.years.SystemYear
               ? "Plot Summer " + parts_.years.yearText() + " results"
               : std::string("Plot current results");
}

// The subject code, scale and need must be in place before the replot, which reads them, and the
// axes are set last for the new scale. In the pupil modes the need in the choice is ignored and
// the one from the report stays.
void PercentileGraph::apply(const analysis::PercentileChoice &choice) {
    choice_ = choice;
    PercentileChart &p = *chart_;
    p.PercentileSubjectCode =
        choice_.subject.empty() ? std::string() : core::SubjectNameToCode(parts_.lookups.Subjects, choice_.subject);
    p.PercentileScaleName = ScaleForSubject(p.PercentileSubjectCode);
    if (!pupilMode_) p.BasisNeedChoice = choice_.need;
    ApplyChangesToPercentileGraph();
    p.SetPercentileGraphAxes(p.PercentileScaleName);
}

// Has three outcomes: a pupil plot, a general plot of the curves, or a cleared chart with its
// title reset. An empty code and "Unknown" both count as no subject, and the general plot also
// needs a basis need.
void PercentileGraph::ApplyChangesToPercentileGraph() {
    PercentileChart &p = *chart_;
    const bool subject = !p.PercentileSubjectCode.empty() && p.PercentileSubjectCode != "Unknown";
    if (pupilMode_ && subject) {
        EnableActions();
        p.PlotPupilPercentileSeries(p.PercentileSubjectCode, view_.trend, !view_.trend, view_.points, true, view_.school);
    } else if (!pupilMode_ && subject && !choice_.need.empty()) {
        EnableActions();
        // The key is padded to the five characters the percentile tables are filtered by. It must
        // be set before the title and the filter, which both use it.
        p.BasisNeedKey = core::padRight(core::SetBasisNeed(parts_.analysis, p.BasisNeedChoice,
                                                           parts_.pupilData.taMinus0),
                                        5);
        p.SetPercentileGraphTitles(p.PercentileSubjectCode, core::trimmed(p.BasisNeedKey), false, view_.school);
        p.FilterPercentiles(p.PercentileSubjectCode);
        p.PlotPercentileSeries(view_.trend, !view_.trend, view_.points);
        p.ClearFittedPercentileFilter();
        // The marks belong to the previous subject or need at this point, so they are counted
        // again.
        if (view_.school) showSchool(true);
    } else {
        p.ResetPercentileGraphTitle(pupilMode_, view_.school);
        p.ClearPercentileSeries();
    }
}

// Applies only the switches that differ from the current view. Trend, points and targets are
// stored in view_ as they are handled, because the replots further down read them from there and
// not from the argument.
void PercentileGraph::show(const analysis::PercentileView &view) {
    const analysis::PercentileView was = view_;
    PercentileChart &p = *chart_;
    if (view.scaled != was.scaled) {
        p.ScaledPercentileAxes = view.scaled;
        if (pupilMode_) plotPupil();
        p.SetPercentileGraphAxes(p.PercentileScaleName);
    }
    if (view.trend != was.trend) {
        view_.trend = view.trend;
        if (view.trend)
            p.ShowTrendLines();
        else
            p.ShowSmoothedLines();
    }
    if (view.points != was.points) {
        view_.points = view.points;
        p.ShowPercentilePoints(view.points);
    }
    if (view.targets != was.targets) {
        view_.targets = view.targets;
        p.ShowPercentileTargets(view.targets);
        plotPupil();
        p.SetPercentileGraphAxes(p.PercentileScaleName);
    }
    view_ = view;
    if (view.school != was.school) showSchool(view.school);
}

// Smoothed lines are passed as the opposite of trend, so exactly one kind of line is asked for.
void PercentileGraph::plotPupil() {
    PercentileChart &p = *chart_;
    if (!p.PercentileSubjectCode.empty())
        p.PlotPupilPercentileSeries(p.PercentileSubjectCode, view_.trend, !view_.trend, view_.points, true, false);
}

// The axes are set after the marks have been added or hidden.
void PercentileGraph::showSchool(bool on) {
    view_.school = on;
    PlotSchoolResults(on);
    chart_->SetPercentileGraphAxes(chart_->PercentileScaleName);
}

// Uses the filter text kept by the last plot that showed the marks, so the same pupils can be
// selected again later. A closed table is left alone.
void PercentileGraph::applySchoolFilter() {
    core::TableComponent &m = parts_.pupilData.taMinus0;
    if (!m.isOpen()) return;
    m.clearSelection();
    m.setFilter(schoolFilter_);
}

// Hiding only switches the series off and changes the title; the counted marks and the filter on
// the table stay as they were. Showing filters the pupil table, recounts and refills the series.
void PercentileGraph::PlotSchoolResults(bool show) {
    PercentileChart &p = *chart_;
    Series &series = p.chart.at(pctl::SeriesSchoolMarks);
    series.active = show;
    p.SetPercentileGraphTitles(p.PercentileSubjectCode, core::trimmed(p.BasisNeedKey), false, show);
    if (!show) return;
    schoolFilter_ = schoolResultsFilter(parts_.installation, parts_.lookups.LearningDifficultyCodes, p.BasisNeedChoice);
    core::TableComponent &m = parts_.pupilData.taMinus0;
    marks_.clear();
    if (m.isOpen()) {
        applySchoolFilter();
        // The points are counted here, in memory, from this plot's pupils alone.
        const std::string order = m.order();
        // The order in force is swapped out for the walk and put back afterwards. Grouping and
        // sorting happen in countSchoolResults, so the marks do not rely on the table's order.
        m.setOrder("");
        marks_ = countSchoolResults(parts_.lookups, parts_.installation, m, p.PercentileSubjectCode);
        m.setOrder(order);
        // The count returns to its starting record, but the table is deliberately left on the
        // first pupil of the filter.
        m.first();
    }
    series.clear();
    // One point is added per entry of marks_, in the same sequence, which is what lets a mark's
    // index find its pupils. The label is the number of pupils, so a mark with three lines reads
    // "3".
    for (const SchoolMark &mark : marks_)
        series.add(mark.year, mark.score, std::to_string(mark.lines.size()));
}

// Gives an empty text while the marks are hidden or when the index is out of range. Lines are
// separated by carriage returns.
std::string PercentileGraph::markHint(int mark) const {
    if (!view_.school || mark < 0 || mark >= static_cast<int>(marks_.size())) return {};
    std::string text = std::string(kDrillDownLead) + "\r===============================";
    for (const std::string &line : marks_[static_cast<std::size_t>(mark)].lines)
        text += "\r" + splitPupilLine(line).value;
    return text;
}

// An index out of range gives an empty list. The filter passed along is the one the marks were
// counted under, so it covers all the marks, while PupilLines holds only the pupils of this one.
PercentileGraph::MarkList PercentileGraph::markDrillDown(int mark) const {
    MarkList list;
    if (mark < 0 || mark >= static_cast<int>(marks_.size())) return list;
    const SchoolMark &m = marks_[static_cast<std::size_t>(mark)];
    std::string year;
    // The year's name is taken from the chart's own label series by matching x, so the caption
    // agrees with the axis. It stays empty if no label has that x.
    for (const ChartPoint &label : chart_->chart.at(pctl::SeriesXLabels).points)
        if (label.x == m.year) year = label.label;
    const std::string level = core::LevelNameForScore(parts_.lookups.Levels, "NC", m.score);
    list.caption = year + ", results around " + level;
    ChartMarksFields &f = list.fields;
    f.PupilLines = m.lines;
    f.CallerName = "PctlGrph";
    f.PupilFilter = schoolFilter_;
    f.IsChartMark = true;
    const std::string &subject = choice_.subject, &need = choice_.need;
    if (parts_.years.EffectiveYear != parts_.years.SystemYear)
        f.DataWindowCaption = year + ", Summer " + parts_.years.yearText() + " result for " + subject + " around " +
                              level + ", Basis need: " + need;
    else
        f.DataWindowCaption =
            year + ", current result for " + subject + " around " + level + ", Basis need: " + need;
    return list;
}

// Puts the filter, order and position back on the shared pupil table. The replot, which recounts
// the marks if they are shown, is done only when pupil data changed.
void PercentileGraph::drillDownClosed(bool pupilDataChanged) {
    if (!pupilMode_) chart_->BasisNeedChoice = choice_.need;
    applySchoolFilter();
    core::TableComponent &m = parts_.pupilData.taMinus0;
    if (m.isOpen()) {
        m.setOrder("SCHNAMEPUP");
        m.first();
    }
    if (pupilDataChanged) {
        ApplyChangesToPercentileGraph();
        chart_->SetPercentileGraphAxes(chart_->PercentileScaleName);
    }
}

// Called after each move to another pupil. It rebuilds the summary from the current record, then
// replots if a subject is chosen, and sets the axes either way.
void PercentileGraph::pupilChanged() {
    core::TableComponent &m = parts_.pupilData.taMinus0;
    pupilSummary_.clear();
    if (onRecord(m)) {
        pupilSummary_ = core::trimmed(m.calcField("FULLNAME")) + ", NC Year " + m.lookupField("NC_YEAR").asText();
        const std::string cls = core::trimmedText(m, "CLASS");
        if (!cls.empty()) pupilSummary_ += ", Class " + cls;
        // The leaving date is the last part added, so a failed lookup leaves the rest of the
        // summary intact.
        try {
            const dbf::Value left = m.lookupField("DOL");
            if (!left.isBlank())
                pupilSummary_ += ": Leaver on " + core::valueText(left, 0, core::LogicalText::Word);
        } catch (const dbf::DbfError &) {
            // Without Pupils.dbf the leaving date is not known here.
        }
    }
    if (!chart_->PercentileSubjectCode.empty())
        chart_->PlotPupilPercentileSeries(chart_->PercentileSubjectCode, view_.trend, !view_.trend, view_.points, pupilMode_,
                                          view_.school);
    chart_->SetPercentileGraphAxes(chart_->PercentileScaleName);
}

void PercentileGraph::first() {
    if (parts_.pupilData.taMinus0.first()) pupilChanged();
}
void PercentileGraph::last() {
    if (parts_.pupilData.taMinus0.last()) pupilChanged();
}
// Stepping past the last pupil goes back to the record it started from and skips the redraw, so
// the chart and the table stay on the same pupil.
void PercentileGraph::next() {
    core::TableComponent &m = parts_.pupilData.taMinus0;
    const std::uint32_t at = m.recno();
    if (!m.next() || m.eof()) {
        m.goTo(at);
        return;
    }
    pupilChanged();
}
// The mirror of next, with the beginning of the table as the limit.
void PercentileGraph::prior() {
    core::TableComponent &m = parts_.pupilData.taMinus0;
    const std::uint32_t at = m.recno();
    if (!m.prev() || m.bof()) {
        m.goTo(at);
        return;
    }
    pupilChanged();
}

// Builds the page from the current state without touching the window's chart. The pupil modes and
// the general view fill different sets of labels, chosen by page.kind.
ChartPageRequest PercentileGraph::page() const {
    ChartPageRequest page;
    const PercentileChart &p = *chart_;
    const std::string subject = core::SubjectNameToAbbreviation(parts_.lookups.Subjects, choice_.subject);
    const core::TableComponent &m = parts_.pupilData.taMinus0;
    const std::string need = core::trimmed(p.BasisNeedKey);
    // Both tests are needed: a need may be chosen and still resolve to the general key. A key of
    // "ANY  " trims to "ANY", and the text then says that need is ignored.
    const bool specified = p.BasisNeedChoice != "Ignore" && need != "ANY";
    std::string basis = specified ? "Percentiles for '" + subject + "' are based on category of need " + need
                                  : "Percentiles for '" + subject + "' ignore category of need";
    // When percentiles are unavailable, that message replaces the basis text altogether.
    if (!p.PercentileUnavailableText.empty()) basis = p.PercentileUnavailableText;
    const std::string note = core::AnalysisNoteText(parts_.analysis, core::AnalysisNote::Percentiles, specified);
    if (pupilMode_) {
        page.kind = "PercentilePupil";
        const std::string name = core::trimmedText(m, "FORENAME") + " " + core::trimmedText(m, "SURNAME");
        page.labels = {{"lblPctlPupilTitle", "TARLO assessment results for '" + subject + "' for " + name +
                                                 " compared to percentiles"},
                       {"lblPctlPupilBasisNeed", basis},
                       {"lblPctlPupilNote", note},
                       {"lblPctlPupilLearnDiff", core::trimmedText(m, "LEARN_DIFF")},
                       {"lblPctlPupilOtherNeed1", core::trimmedText(m, "OTHERNEED1")},
                       {"lblPctlPupilOtherNeed2", core::trimmedText(m, "OTHERNEED2")},
                       {"lblPctlPupilClass", core::trimmedText(m, "CLASS")},
                       {"lblPctlPupilNcYear", m.lookupField("NC_YEAR").asText()},
                       {"lblPctlPupilProvision", core::trimmedText(m, "PROVISION")}};
        page.fileName = "TARLO progress vs percentiles graph for " + name;
    } else {
        page.kind = view_.school ? "PercentileSchool" : "Percentile";
        std::string title;
        if (!view_.school)
            title = "TARLO percentiles for '" + subject + "'";
        else if (parts_.years.EffectiveYear != parts_.years.SystemYear)
            title = "Summer " + parts_.years.yearText() + " Tarlo assessment results for '" + subject +
                    "' compared to percentiles" + scopeText_;
        else
            title = "Current TARLO assessment results for '" + subject + "' compared to percentiles" + scopeText_;
        page.labels = {{"lblPctlTitle", title}, {"lblPctlBasisNeed", basis}, {"lblPctlNote", note}};
        page.fileName = "TARLO percentiles graph";
    }
    page.chart = p.chart;
    // Changes the page's copy only, so the pointers in the window keep their setting.
    page.chart.at(pctl::SeriesXLabels).pointer.visible = false;
    return page;
}

}  // namespace tarlo::graphs
