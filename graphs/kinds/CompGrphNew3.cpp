#include "graphs/kinds/CompGrphNew3.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "analysis/AnalysisContext.h"
#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/PupilSelection.h"
#include "core/StartupGlobals.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmTemporary.h"
#include "analysis/CohortChoices.h"
#include "analysis/ValueAdded.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/Calculate.h"
#include "core/conversions/LevelTable.h"
#include "core/conversions/NcYears.h"
#include "core/conversions/Subjects.h"
#include "core/dbf/expr/Expression.h"
#include "core/modules/PupilKey.h"
#include "core/ui/UserInterface.h"
#include "graphs/kinds/PctlGrph.h"
#include "graphs/model/ChartGeometry.h"
#include "graphs/kinds/SubjectItems.h"

namespace tarlo::graphs {

namespace {

constexpr const char *kEmptyTitle = "Comparison of progress vs expectations based on prior attainment";

int positionOf(const std::vector<std::string> &list, const std::string &value) {
    auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

}  // namespace

CompGrphNew3::CompGrphNew3(const analysis::CompDataParts &parts, ui::UserInterface &ui) : parts_(parts), ui_(ui) {}

bool CompGrphNew3::basisNeedReadOnly() const { return parts_.analysis.BasisNeedSetting == 0; }

std::string CompGrphNew3::subjectText() const {
    return subjectIndex_ >= 0 && subjectIndex_ < static_cast<int>(subjectItems_.size())
               ? subjectItems_[static_cast<std::size_t>(subjectIndex_)]
               : std::string();
}
std::string CompGrphNew3::basisNeedText() const {
    return basisNeedIndex_ >= 0 && basisNeedIndex_ < static_cast<int>(basisNeedItems_.size())
               ? basisNeedItems_[static_cast<std::size_t>(basisNeedIndex_)]
               : std::string();
}
std::string CompGrphNew3::ncYearText() const {
    return ncYearIndex_ >= 0 && ncYearIndex_ < static_cast<int>(ncYearItems_.size())
               ? ncYearItems_[static_cast<std::size_t>(ncYearIndex_)]
               : std::string();
}

void CompGrphNew3::FormCreate() {
    const analysis::CohortScope scope = analysis::cohortScope(parts_.installation);
    scopeText_ = scope.caption;
    scopeFilter_ = scope.condition;

    subjectItems_.clear();
    collectSubjects(parts_.lookups.SubjectTree, subjectItems_);
    subjectIndex_ = subjectItems_.empty() ? -1 : 0;
    subjectCode_ = core::SubjectNameToCode(parts_.lookups.Subjects, subjectText());

    if (parts_.analysis.BasisNeedSetting != 0 && !parts_.lookups.BasisNeedChoices.empty()) {
        basisNeedItems_ = parts_.lookups.BasisNeedChoices;
        basisNeedIndex_ = basisNeedItems_.size() > 1 ? 1 : 0;
    } else {
        basisNeedItems_ = {"Ignore"};
        basisNeedIndex_ = 0;
    }

    keptStart_ = keptEnd_ = 0;
    ncYearItems_ = parts_.lookups.SchoolNcYears;
    ncYearIndex_ = ncYearItems_.empty() ? -1 : 0;

    filterItems_ = {"No additional filter"};
    if (!parts_.installation.SchoolNumber.empty()) filterItems_.push_back("Class equals");
    filterIndex_ = 0;
    UpdateConditionCombo();
    BuildClassFilter();
    cbNcYearChange(ncYearIndex_);
    ClearGraph();
}

// ---------------------------------------------------------------- options

void CompGrphNew3::cbNcYearChange(int index) {
    ncYearIndex_ = index;
    ClearGraph();
    yearItems_.clear();
    startIndex_ = endIndex_ = -1;
    if (ncYearIndex_ < 0) return;
    const core::YearGlobals &y = parts_.years;
    const std::vector<std::string> &list = parts_.lookups.NcYearList;
    const int a = positionOf(list, ncYearText());
    const int b = ncYearItems_.empty() ? -1 : positionOf(list, ncYearItems_.back());
    auto nc = [&list](int i) { return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i)] : std::string(); };
    const int current = y.EffectiveYear;
    const int next = current == 0 ? 0 : current + 1;
    for (int i = y.HistoryYearCount - 1; i >= 0; --i) {
        if (i >= a) continue;
        const int year = y.hasSlot(i + 1) ? current - (i + 1) : 0;
        yearItems_.push_back({"Summer " + y.slotYearText(i + 1) + " (" + nc(a - i - 1) + ") - Result", year});
    }
    if (a >= 0) yearItems_.push_back({"Current " + y.yearText() + " (" + nc(a) + ") - Result", current});
    if (parts_.targets.CurrentTargetsOn && a < b)
        yearItems_.push_back({"Summer " + y.yearText() + " (" + nc(a) + ") - Target", current});
    if (parts_.targets.YearAheadTargetsOn && a < b - 1)
        yearItems_.push_back({"Summer " + y.yearText(1) + " (" + nc(a + 1) + ") - Target", next});
    auto again = [this](int kept) {
        for (std::size_t i = 0; i < yearItems_.size(); ++i)
            if (kept != 0 && yearItems_[i].year == kept) return static_cast<int>(i);
        return -1;
    };
    startIndex_ = again(keptStart_);
    endIndex_ = again(keptEnd_);
    rebuildClassList();
    if (filterIndex_ > 0) {
        UpdateConditionCombo();
        BuildClassFilter();
    }
    ApplyPupilFilter();
    ApplyChanges();
}

void CompGrphNew3::rebuildClassList() {
    classItems_.clear();
    core::TableComponent &lists = parts_.pupilData.taLookupLists;
    const std::string yearGroup = core::NcYearToYearGroup(parts_.lookups.NcYears, ncYearText());
    const bool opened = !lists.isOpen();
    if (opened) lists.open();
    std::set<std::string> classes;
    lists.setFilter("SCHOOL_NUM=" + dbf::expr::quoteLiteral(parts_.installation.SchoolNumber) +
                    ".and.(YEAR_GRP=" + (yearGroup.empty() ? std::string("-1") : yearGroup) + ")");
    for (bool on = lists.first(); on && !lists.eof(); on = lists.next())
        classes.insert(core::trimmed(lists.field(fields::Year::CLASS.name).asText()));
    lists.clearFilter();
    if (opened) lists.close();
    classItems_.assign(classes.begin(), classes.end());
}

void CompGrphNew3::cbSubjectSelectionChange(int index) {
    subjectIndex_ = index;
    subjectCode_ = core::SubjectNameToCode(parts_.lookups.Subjects, subjectText());
    ApplyChanges();
}

void CompGrphNew3::cbBasisNeedChange(int index, bool byUser) {
    basisNeedIndex_ = index;
    if (!byUser) return;
    ApplyPupilFilter();
    ApplyChanges();
}

void CompGrphNew3::cbFilterDescriptionChange(int index, bool byUser) {
    filterIndex_ = std::clamp(index, 0, static_cast<int>(filterItems_.size()) - 1);
    UpdateConditionCombo();
    BuildClassFilter();
    ApplyPupilFilter();
    if (byUser) ApplyChanges();
}

void CompGrphNew3::cbCondition1Change(int index, bool byUser) {
    classIndex_ = index;
    BuildClassFilter();
    ApplyPupilFilter();
    if (byUser) ApplyChanges();
}

void CompGrphNew3::UpdateConditionCombo() {
    if (filterIndex_ > 0 && !classItems_.empty())
        classIndex_ = 0;
    else
        classIndex_ = -1;
}

void CompGrphNew3::BuildClassFilter() {
    classFilter_.clear();
    if (filterIndex_ > 0) {
        const std::string cls =
            classIndex_ >= 0 && classIndex_ < static_cast<int>(classItems_.size()) ? classItems_[std::size_t(classIndex_)] : "";
        classFilter_ = "( QKeyVal(\"CLASS\")=" + dbf::expr::quoteLiteral(core::padRight(cls, 10)) + " )";
    }
    if (!classFilter_.empty()) classFilter_ += ".and.";
    classFilter_ += "SELECTED";
}

void CompGrphNew3::ApplyPupilFilter() {
    BuildClassFilter();
    const std::string need = basisNeedText();
    std::string needFilter;
    if (!need.empty() && need != "Ignore") {
        const auto &codes = parts_.lookups.LearningDifficultyCodes;
        const std::string literal = dbf::expr::quoteLiteral(need);
        needFilter = std::find(codes.begin(), codes.end(), need) != codes.end()
                         ? "QKeyVal(\"LEARN_DIFF\")=" + literal
                         : "((OTHERNEED1=" + literal + ").or.(OTHERNEED2=" + literal + "))";
    }
    const std::string yearGroup = core::NcYearToYearGroup(parts_.lookups.NcYears, ncYearText());
    char yg[16];
    std::snprintf(yg, sizeof yg, "%3s", yearGroup.empty() ? "-1" : yearGroup.c_str());
    pupilFilter_ = scopeFilter_.empty() ? classFilter_ : scopeFilter_ + ".and." + classFilter_;
    if (!needFilter.empty()) pupilFilter_ += ".and." + needFilter;
    pupilFilter_ += ".and.(YEAR_GRP=" + std::string(yg) + ")";
    core::TableComponent &m = parts_.pupilData.taMinus0;
    if (!m.isOpen()) return;
    m.clearSelection();
    m.setFilter(pupilFilter_);
    pupilCount_ = static_cast<int>(m.count());
    m.first();
}

// ---------------------------------------------------------------- checks

bool CompGrphNew3::checkYears(bool fromCombo, bool startBox) {
    if (startIndex_ < 0 || endIndex_ < 0) return true;
    const char *refusal = nullptr;
    if (startIndex_ == endIndex_)
        refusal = "Start and end year for progress comparison cannot be the same";
    else if (startIndex_ > endIndex_)
        refusal = "Start year for progress comparison cannot be after end year";
    else if (yearItems_[std::size_t(startIndex_)].year == parts_.years.EffectiveYear &&
             yearItems_[std::size_t(endIndex_)].year == parts_.years.EffectiveYear)
        refusal = "Start and end points for comparison cannot be in the same academic year";
    if (!refusal) return true;
    ui_.inform(ui::MessageKind::Warning, refusal, fromCombo ? 0 : helpContext());
    focus_ = fromCombo ? (startBox ? "cbStartTestYear" : "cbEndTestYear") : "cbStartTestYear";
    ClearGraph();
    return false;
}

void CompGrphNew3::TestYearComboChange(bool startBox, int index, bool byUser) {
    (startBox ? startIndex_ : endIndex_) = index;
    if (index >= 0 && index < static_cast<int>(yearItems_.size()))
        (startBox ? keptStart_ : keptEnd_) = yearItems_[std::size_t(index)].year;
    if (!byUser) return;
    focus_.clear();
    if (!checkYears(true, startBox)) return;
    const core::YearGlobals &y = parts_.years;
    if (index >= 0 && yearItems_[std::size_t(index)].year == y.EffectiveYear && y.EffectiveYear == y.SystemYear)
        ui_.inform(ui::MessageKind::Warning,
                   startBox
                       ? "When using the current result as the start point for a comparison of progress versus "
                         "expectations, be aware that the target progress you are comparing from now until the end "
                         "of your target year may be the progress the child is targeted to make over a period "
                         "significantly longer than one academic year, whereas the expectation of progress you are "
                         "measuring against will be the expected progress for a pupil of the current age, category "
                         "of need and current attainment level from the end of the current academic year to the end "
                         "of the selected target year.\r\rWhen using the current result as your start point, the "
                         "earlier in the academic year it is, the more your pupils will appear to be over-achieving."
                       : "When using the current result as the end point for a comparison of progress versus "
                         "expectations, be aware that the actual progress in the current year may be for a period "
                         "significantly shorter than a whole academic year, whereas the expectation of progress you "
                         "are measuring against will be the expected progress for a pupil of the current age, "
                         "category of need and current attainment level from the start year to the end of the "
                         "current academic year.\r\rWhen using the current result as your end point, the earlier in "
                         "the academic year it is, the more your pupils will appear to be under-achieving.");
    ApplyChanges();
}

void CompGrphNew3::ApplyChanges() {
    if (subjectText().empty() || basisNeedText().empty() || ncYearText().empty() || filterItems_.empty() ||
        startIndex_ < 0 || endIndex_ < 0) {
        ClearGraph();
        return;
    }
    if (!checkYears(false, true)) return;
    DrawGraph();
}

void CompGrphNew3::ClearGraph() {
    ChartSpec c;
    c.title = {kEmptyTitle, "", "", "", "", "", ""};
    c.legend.position = LegendPosition::Top;
    Series points;
    points.name = "SeriesValueAddedPoints";
    points.kind = SeriesKind::Point;
    points.colour = colours::Green;
    points.pointer.style = PointerStyle::Rectangle;
    points.inLegend = false;
    Series median;
    median.name = "SeriesMedian";
    median.title = "Value Added Median";
    median.kind = SeriesKind::Line;
    median.colour = colours::Red;
    median.lineColour = colours::Red;
    median.lineWidth = 3;
    median.pointer.visible = false;
    median.function = LineFunction::Trend;
    median.source = SeriesValueAddedPoints;
    Series marks;
    marks.name = "SeriesMarks";
    marks.kind = SeriesKind::Point;
    marks.inLegend = false;
    marks.pointer.visible = false;
    marks.marks.visible = true;
    marks.marks.arrowLength = 0;
    c.series = {points, median, marks};
    for (AxisSide side : {AxisSide::Left, AxisSide::Right, AxisSide::Bottom, AxisSide::Top}) {
        Axis &a = c.axis(side);
        a.automatic = false;
        a.minimum = 0;
        a.maximum = 33;
        a.increment = 1;
    }
    c.axis(AxisSide::Top).visible = false;
    c.axis(AxisSide::Right).visible = true;
    // Thirty-odd level names side by side leave each a few pixels: standing upright, each shows whole.
    c.axis(AxisSide::Bottom).labelAngle = 90;
    chart_ = std::move(c);
    pointLists_.clear();
    drawn_ = false;
    outputsEnabled_ = false;
}

// ---------------------------------------------------------------- drawing

int CompGrphNew3::offsetOf(int item) const {
    const int first = yearItems_.front().year;
    int offset = item - (parts_.years.EffectiveYear - first);
    if (offset > 0 && parts_.targets.YearAheadTargetsOn && !parts_.targets.CurrentTargetsOn) ++offset;
    return offset;
}

std::string CompGrphNew3::ncYearKey(int offset) const {
    const int o = positionOf(parts_.lookups.NcYearList, ncYearText());
    const int year = offset <= 0 ? o + offset - 2 : o + offset - 3;
    char text[16];
    std::snprintf(text, sizeof text, "%3d", year);
    return text;
}

void CompGrphNew3::DrawGraph() {
    ClearGraph();
    ++drawCount_;
    startOffset_ = offsetOf(startIndex_);
    endOffset_ = offsetOf(endIndex_);
    keptStart_ = yearItems_[std::size_t(startIndex_)].year;
    keptEnd_ = yearItems_[std::size_t(endIndex_)].year;
    core::TableComponent &m = parts_.pupilData.taMinus0;
    // One key for the whole cohort, read off whichever pupil the table is on: the choices are
    // "Ignore" and the need codes (never "Default"), and the cohort holds only the pupils with
    // the chosen need, so every pupil would give the same key - and there is one median line.
    core::SetBasisNeed(parts_.analysis, basisNeedText(), m);
    subjectCode_ = core::SubjectNameToCode(parts_.lookups.Subjects, subjectText());
    LoadValueAdded();

    const core::SubjectTable &subjects = parts_.lookups.Subjects;
    std::string subjectName = subjectText();
    if (const core::SubjectGroupRow *g = subjects.groupByCode(subjectCode_))
        subjectName = g->name;
    else
        for (const core::AspectRow &a : subjects.aspects)
            if (core::equalsAsciiNoCase(a.resultField, subjectCode_)) subjectName = a.abbreviation;
    const std::string start = yearItems_[std::size_t(startIndex_)].text, end = yearItems_[std::size_t(endIndex_)].text;
    cohortText_ = "Cohort: NC Year " + ncYearText() + " [" + parts_.years.academicYearText() + "]";
    if (filterIndex_ > 0 && classIndex_ >= 0) cohortText_ += ", Class equals " + classItems_[std::size_t(classIndex_)];
    cohortText_ += scopeText_;
    chart_.title = {"Comparison of progress vs value added median",
                    "Subject: " + subjectName,
                    "Category of Need: " + basisNeedText(),
                    cohortText_,
                    "",
                    "Progress from " + start + " to " + end,
                    ""};
    chart_.axis(AxisSide::Bottom).title = (startOffset_ > 0 ? "Target for " : "Result for ") + start;
    chart_.axis(AxisSide::Left).title = (endOffset_ > 0 ? "Target for " : "Result for ") + end;
    chart_.axis(AxisSide::Right).title = chart_.axis(AxisSide::Left).title;
    setAxes();
    drawn_ = true;
    outputsEnabled_ = true;
}

void CompGrphNew3::setAxes() {
    recomputeFunctions(chart_);
    bool any = false;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const Series &s : chart_.series)
        for (const ChartPoint &p : s.points) {
            minX = any ? std::min(minX, p.x) : p.x;
            maxX = any ? std::max(maxX, p.x) : p.x;
            minY = any ? std::min(minY, p.y) : p.y;
            maxY = any ? std::max(maxY, p.y) : p.y;
            any = true;
        }
    auto set = [this](AxisSide side, double lo, double hi) {
        Axis &a = chart_.axis(side);
        a.automatic = false;
        a.minimum = lo;
        a.maximum = hi;
        a.increment = 1;
    };
    if (!any || maxY == 0) {
        for (AxisSide side : {AxisSide::Left, AxisSide::Right, AxisSide::Bottom, AxisSide::Top}) set(side, 0, 33);
    } else {
        const double yLow = std::floor(minY) > 1 ? std::floor(minY) - 1 : 0, yHigh = std::ceil(maxY) + 1;
        const double xLow = std::floor(minX) > 1 ? std::floor(minX) - 1 : 0, xHigh = std::ceil(maxX) + 1;
        set(AxisSide::Left, yLow, yHigh);
        set(AxisSide::Right, yLow, yHigh);
        set(AxisSide::Bottom, xLow, xHigh);
        set(AxisSide::Top, xLow, xHigh);
    }
    auto label = [this](double v, double inc) { return levelAxisLabel(parts_.lookups.Levels, "NC Levels", v, inc); };
    for (AxisSide side : {AxisSide::Left, AxisSide::Right, AxisSide::Bottom}) nameTicks(chart_, side, label);
}

void CompGrphNew3::LoadValueAdded() {
    analysis::ValueAddedRequest r;
    r.subjectCode = subjectCode_;
    r.basisNeedKey = parts_.analysis.BasisNeedKey;
    r.startOffset = startOffset_;
    r.endOffset = endOffset_;
    r.startYearKey = ncYearKey(startOffset_);
    r.endYearKey = ncYearKey(endOffset_);
    r.schoolNumbers = parts_.installation.LaModule;
    const analysis::ValueAdded va = analysis::BuildValueAdded(analysis::valueAddedParts(parts_), r);
    percentilesFound_ = va.percentilesFound;
    dataCount_ = va.dataCount;
    Series &points = chart_.at(SeriesValueAddedPoints);
    points.clear();
    chart_.at(SeriesMedian).clear();
    for (const auto &[from, to] : va.medianPairs) points.add(from, to);
    Series &marks = chart_.at(SeriesMarks);
    marks.clear();
    pointLists_.clear();
    for (const analysis::ValueAddedPoint &p : va.points) {
        std::string list;
        for (const std::string &line : p.pupils) list += (list.empty() ? "" : "\r") + line;
        marks.add(p.x, p.y, std::to_string(p.count));
        pointLists_.push_back(std::move(list));
    }
}

std::string CompGrphNew3::ChartTool1GetText(int index) const {
    return index >= 0 && index < static_cast<int>(pointLists_.size()) ? pointLists_[std::size_t(index)] : std::string();
}

std::string CompGrphNew3::medianNote() const {
    if (!drawn_ || percentilesFound_) return {};
    return "No value added median can be drawn: there are no fitted percentiles for this subject, category of need "
           "and NC years";
}

ChartPageRequest CompGrphNew3::comp3Page() const {
    ChartPageRequest page;
    page.kind = "Comp3";
    page.fileName = "TARLO comparison of progress vs value added median";
    const std::string basis = basisNeedText();
    const bool ignoring = basis == "Ignore" || basis.empty();
    const std::string start = startIndex_ >= 0 ? yearItems_[std::size_t(startIndex_)].text : "";
    const std::string end = endIndex_ >= 0 ? yearItems_[std::size_t(endIndex_)].text : "";
    page.labels = {
        {"lblComp3Title", "Comparison of progress vs value added median from " + start + " to " + end + " for '" +
                              core::SubjectNameToAbbreviation(parts_.lookups.Subjects, subjectText()) + "'"},
        {"lblComp3BasisNeed", ignoring ? "Comparison against expectations ignores category of need"
                                       : "Basis need for comparison against expectations: " + basis},
        {"lblComp3Scope", cohortText_},
        {"lblComp3TotalCount", pupilCountText()},
        {"lblComp3DataCount", dataCountText()},
        {"lblComp3Note", core::AnalysisNoteText(parts_.analysis, core::AnalysisNote::ValueAddedMedians, !ignoring)},
    };
    const std::string note = medianNote();
    page.labels.push_back({"lblQuartileWarning", note, !note.empty()});
    page.chart = chart_;
    page.chart.title = {"", ""};
    return page;
}

ValueAddedTables::ValueAddedTables(const analysis::CompDataParts &parts)
    : valueAddedData_(parts.temporary.taValueAddedData) {
    core::TableComponent &t = valueAddedData_;
    t.close();
    t.setExclusive(true);
    try {
        t.open();
    } catch (...) {
        t.setExclusive(false);
        throw;
    }
}

ValueAddedTables::~ValueAddedTables() {
    try {
        core::TableComponent &t = valueAddedData_;
        t.close();
        t.setExclusive(false);
    } catch (...) {
    }
}

}  // namespace tarlo::graphs
