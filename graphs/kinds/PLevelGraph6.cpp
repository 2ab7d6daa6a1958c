/*
 * Turns the filled P6Data table into pages of at most ten pupils, and each page into a horizontal
 * bar chart with its headings. The constructor settles the subject's name and whether it counts as
 * a single aspect, and the title and intro texts are worded from that. paginate reads the cursor
 * once from top to bottom, copying the slot values into rows and giving the pages of one group a
 * common maximum. chart then needs no table: it works from one page, the year slots and the level
 * table. The same slot list has to serve the filling of the table, paginate and chart, since slots
 * are matched by position alone.
 */
#include "graphs/kinds/PLevelGraph6.h"

#include <algorithm>
#include <cmath>

#include "core/LookupLists.h"
#include "core/StartupGlobals.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/conversions/LevelTable.h"
#include "core/conversions/Subjects.h"
#include "core/dbf/cursor/Cursor.h"
#include "graphs/model/ChartGeometry.h"

namespace tarlo::graphs {

namespace {

// A field that is missing from the table, is not numeric or is blank reads as 0, so a slot without
// a stored value becomes a zero bar instead of an error.
double number(const dbf::Cursor &c, const std::string &field) {
    const int at = c.schema().indexOf(field);
    if (at < 0) return 0;
    const dbf::Value v = c.field(field);
    return v.type() == dbf::ValueType::Number && !v.isBlank() ? v.asNumber() : 0.0;
}

// A result of 0 means the code is not a subject group, which p6MarkText takes as "no number on the
// bar".
int aspectsOfSubject(const std::string &code) {
    static const std::pair<const char *, int> sizes[] = {{"ALL", 26}, {"LL", 4},  {"MA", 4}, {"SCI", 4},
                                                         {"COR", 12}, {"FND", 9}, {"PS", 3}};
    for (const auto &[c, n] : sizes)
        if (code == c) return n;
    return 0;
}

}  // namespace

// The whole part plus 1 leaves room above the largest bar even when that value is whole. A maximum
// of 5.4 gives an axis to 6 in steps of 0.5, 6.2 gives 7 in steps of 1, and 2.9 would give 3 but
// is held at 3.5.
AxisScale p6AxisScale(double groupMaximum, bool scaled) {
    AxisScale s;
    s.maximum = 33;
    if (scaled) s.maximum = std::max(3.5, std::trunc(groupMaximum) + 1);
    s.increment = s.maximum >= 7 ? 1 : 0.5;
    return s;
}

// Call it for the slots of a row in order, with one flag that starts false for that row. For "LL"
// the counts 0, 3, 4, 0 give nothing, "3", nothing and "N/A".
std::string p6MarkText(const std::string &subject, int count, bool &rowHadData) {
    if (count == 0) return rowHadData ? "N/A" : "";
    // The flag is raised before the group size is looked up, so an aspect, whose bars carry no
    // number, still shows "N/A" for an empty year after one with results.
    rowHadData = true;
    const int whole = aspectsOfSubject(subject);
    if (whole == 0 || count >= whole) return {};
    return std::to_string(count);
}

// Only the text before the first carriage return is measured, and it is split from 20 characters
// up. "Longersurname, Forename\r..." has 23 there and becomes "Longersurname,\rForename\r..."; a
// name without a carriage return stays as it is.
std::string p6RowLabel(const std::string &fullName) {
    const std::size_t cr = fullName.find('\r');
    if (cr == std::string::npos || cr < 20) return fullName;
    // A comma beyond the carriage return belongs to a later line, so there is no surname to split
    // off.
    const std::size_t comma = fullName.find(',');
    if (comma == std::string::npos || comma > cr) return fullName;
    std::string out = fullName.substr(0, comma + 1) + "\r";
    // The blanks after the comma are dropped so that the forename starts its line flush.
    std::size_t rest = comma + 1;
    while (rest < fullName.size() && fullName[rest] == ' ') ++rest;
    return out + fullName.substr(rest);
}

// A subject-group code is tried before the aspects' result fields. An empty basis-need choice is
// stored as "Ignore", the word progressNote compares with. The lookups and analysis settings are
// held by reference and must outlive this object.
PLevelGraph6::PLevelGraph6(P6Parts parts, std::string subject, YearSeriesTable yearSlots,
                           std::string basisNeedChoice, reports::GroupReportRequest group)
    : parts_(parts), subject_(std::move(subject)), slots_(std::move(yearSlots)),
      basisNeedChoice_(basisNeedChoice.empty() ? std::string("Ignore") : std::move(basisNeedChoice)),
      group_(std::move(group)) {
    const core::SubjectTable &subjects = parts_.lookups.Subjects;
    if (const core::SubjectGroupRow *g = subjects.groupByCode(subject_)) {
        subjectName_ = g->name;
    } else {
        for (const core::AspectRow &a : subjects.aspects)
            if (a.resultField == subject_) {
                subjectName_ = a.abbreviation;
                isAspect_ = true;
            }
        if (!isAspect_) {
            // An unknown code is named as it stands rather than printing an empty title.
            subjectName_ = subject_;
            isAspect_ = true;
        }
    }
}

// The bars of a row together take 0.7 of the row's height, so two slots give 0.35 each. Without
// slots the full 0.7 comes back, which avoids a division by zero.
double PLevelGraph6::barThickness() const {
    const std::size_t n = slots_.entries.size();
    return n ? 0.7 / static_cast<double>(n) : 0.7;
}

std::string PLevelGraph6::reportTitle() const {
    if (isAspect_) return "TARLO scores for '" + subjectName_ + "'";
    if (subject_ == "ALL") return "TARLO overall average scores";
    return "TARLO average scores for " + subjectName_;
}

// The trailing space lets groupTitle append the sex wording or the filter text directly.
std::string PLevelGraph6::titlePrefix() const { return reportTitle() + " "; }

// An aspect's text leaves out the sentence on result numbers, because p6MarkText puts no count on
// an aspect's bar.
std::string PLevelGraph6::intro() const {
    if (isAspect_) return "This report shows TARLO assessment results for '" + subjectName_ + "'.\r";
    if (subject_ == "ALL")
        return std::string("This graph shows overall averages.") + "  Where results are not available for all " +
               "subjects, the number of results on which the average is based is " +
               "shown alongside the corresponding bar on the graph.";
    return "This graph shows the averages for the " + subjectName_ + " subject group." +
           "  Where results are not available for all " + "subjects in the " + subjectName_ +
           " subject group, the number of " + "results on which the average for " + subjectName_ + " is based is " +
           "shown alongside the corresponding bar on the graph.";
}

std::string PLevelGraph6::progressNote() const {
    if (!slots_.showExpected) return {};
    return core::AnalysisNoteText(parts_.analysis, core::AnalysisNote::ProgressPoints, basisNeedChoice_ != "Ignore");
}

std::string PLevelGraph6::basisNeedLine() const { return "Basis need for comparison: " + basisNeedChoice_; }

// Each sex wording ends in a space because the filter text follows it at once. page.sex is filled
// only when paginate was told to group by sex, so paginate needs the same choice as
// group_.groupBySex; otherwise the page falls to the "unknown gender" wording.
std::string PLevelGraph6::groupTitle(const P6Page &page) const {
    std::string sex;
    if (group_.groupBySex) {
        if (page.sex == "F")
            sex = "for girls only ";
        else if (page.sex == "M")
            sex = "for boys only ";
        else
            sex = "for unknown gender pupils ";
    }
    std::string title = titlePrefix() + sex + group_.filterText;
    if (slots_.showExpected) title += " compared to expected progress";
    return title;
}

std::string PLevelGraph6::continuationTitle(const P6Page &page) const { return groupTitle(page) + " (continued)"; }

// A page without a group name stays without one, so that "(continued)" does not stand alone as a
// heading.
std::string PLevelGraph6::continuationGroupName(const P6Page &page) const {
    return page.groupName.empty() ? std::string() : page.groupName + " (continued)";
}

// Compares each record's GROUP_KEY with that of the last page only, so the records of a group must
// be adjacent; a key that comes back later opens a new group. A group of 23 pupils gives pages of
// 10, 10 and 3 rows. An empty table gives no pages, and the cursor is left at the end.
std::vector<P6Page> PLevelGraph6::paginate(dbf::Cursor &p6,
                                           const std::function<std::string(const dbf::Cursor &)> &groupName,
                                           bool groupBySex) const {
    std::vector<P6Page> pages;
    const std::size_t n = slots_.entries.size();
    std::size_t groupStart = 0;
    // The largest value is known only once the group's last row is read, so it is written back to
    // the group's pages from groupStart on.
    auto closeGroup = [&] {
        double largest = 0;
        for (std::size_t i = groupStart; i < pages.size(); ++i)
            for (const P6Row &r : pages[i].rows) largest = std::max(largest, r.maxValue);
        for (std::size_t i = groupStart; i < pages.size(); ++i) pages[i].groupMaximum = largest;
    };
    for (bool more = p6.first(); more && !p6.eof(); more = p6.next()) {
        const std::string key = core::fieldText(p6, "GROUP_KEY");
        const bool newGroup = pages.empty() || pages.back().groupKey != key;
        // The old group has to be closed before groupStart moves to the new one and before the new
        // page is added.
        if (newGroup && !pages.empty()) closeGroup();
        if (newGroup || static_cast<int>(pages.back().rows.size()) >= kP6RowsPerPage) {
            P6Page page;
            page.groupKey = key;
            page.firstOfGroup = newGroup;
            if (newGroup) {
                groupStart = pages.size();
                page.sex = groupBySex ? core::trimmedText(p6, "SEX") : std::string();
                // The heading is asked for while the cursor stands on the group's first record;
                // later pages copy it from the page before.
                page.groupName = groupName ? groupName(p6) : std::string();
            } else {
                page.pageInGroup = pages.back().pageInGroup + 1;
                page.sex = pages.back().sex;
                page.groupName = pages.back().groupName;
            }
            pages.push_back(std::move(page));
        }
        P6Row row;
        row.label = core::fieldText(p6, "FULLNAME");
        // Slot numbers in the field names start at 1. The three lists get one entry a slot, so
        // chart can read the count and expected value at a score's index.
        for (std::size_t k = 1; k <= n; ++k) {
            const std::string s = std::to_string(k);
            row.scores.push_back(number(p6, "SCORE" + s));
            row.expected.push_back(number(p6, "EXPECTED" + s));
            row.counts.push_back(static_cast<int>(std::trunc(number(p6, "COUNT" + s))));
        }
        row.target = number(p6, "TARGET");
        row.maxValue = number(p6, "MAX_VALUE");
        pages.back().rows.push_back(std::move(row));
    }
    // No change of key follows the last group, so it is closed here.
    if (!pages.empty()) closeGroup();
    return pages;
}

// The twelve series exist whatever the options are, and the unused ones are switched off, so an
// index means the same in every chart.
ChartSpec PLevelGraph6::chart(const P6Page &page, const core::LevelTable &levels) const {
    ChartSpec c;
    const int n = static_cast<int>(slots_.entries.size());
    const double t = barThickness();
    // Series: 0 the row labels, 1-5 the year bars, 6-10 expected progress, 11 the target.
    c.series.resize(12);
    // This series stays inactive; the names beside the rows come from the left axis' fixed labels.
    Series &labels = c.at(0);
    labels.name = "SeriesYLabels";
    labels.pointer.visible = false;
    labels.inLegend = false;
    labels.active = false;
    for (int k = 0; k < 5; ++k) {
        Series &bar = c.at(1 + k);
        bar.name = "SeriesResults" + std::to_string(k + 1);
        bar.kind = SeriesKind::HorizontalBar;
        bar.horizontalAxis = AxisSide::Bottom;
        bar.verticalAxis = AxisSide::Left;
        bar.barWidth = t;
        bar.marks.visible = true;
        bar.marks.fontPoints = 8;
        bar.marks.arrowLength = 4;
        // Zero values keep their marks, since a bar of no length may have to carry "N/A".
        bar.marks.hideZero = false;
        bar.active = k < n;
        if (k < n) {
            bar.colour = slots_.entries[static_cast<std::size_t>(k)].colour;
            bar.title = slots_.entries[static_cast<std::size_t>(k)].title;
        }
        Series &p = c.at(6 + k);
        p.name = "SeriesProgress" + std::to_string(k + 1);
        p.pointer = {true, PointerStyle::Rectangle, 2, 4, colours::Black, 1, colours::Black};
        p.inLegend = false;
        p.horizontalAxis = AxisSide::Bottom;
        p.active = slots_.showExpected && k < n;
    }
    Series &target = c.at(11);
    target.name = "SeriesTargets1";
    target.pointer = {true, PointerStyle::Diamond, 5, 5, colours::Black, 1, colours::Maroon};
    target.horizontalAxis = AxisSide::Bottom;
    target.active = slots_.targetSlot > 0;
    target.title = slots_.targetTitle;
    target.colour = slots_.targetColour;
    if (slots_.targetSlot > 0) target.pointer.fill = slots_.targetColour;

    // Rows stand at y = 0 to 9, and the range leaves 0.8 of a row free beyond the first and the
    // last.
    Axis &left = c.axis(AxisSide::Left);
    left.automatic = false;
    left.minimum = -0.8;
    left.maximum = 9.8;
    left.grid = false;
    left.title.clear();
    // Distance of slot k from the middle of its row, spreading the slots evenly around it. With
    // three slots the thickness is about 0.233 and the offsets are -0.233, 0 and 0.233; with two
    // they are -0.175 and 0.175.
    auto offset = [&](int k) { return t * (k - (n + 1) / 2.0); };  // k from 1
    for (std::size_t r = 0; r < page.rows.size(); ++r) {
        const P6Row &row = page.rows[r];
        const double y = static_cast<double>(r);
        labels.add(0, y, row.label);
        left.fixedLabels.push_back({y, p6RowLabel(row.label)});
        // Starts afresh for each row, as "N/A" depends on the earlier slots of the same pupil.
        bool hadData = false;
        for (int k = 0; k < n && k < static_cast<int>(row.scores.size()); ++k) {
            const std::string mark = p6MarkText(subject_, row.counts[static_cast<std::size_t>(k)], hadData);
            c.at(1 + k).points.push_back({row.scores[static_cast<std::size_t>(k)], y, {}, {}, mark});
            // An expected value of 0 stands for none, so no point is drawn at the axis for it.
            if (slots_.showExpected && row.expected[static_cast<std::size_t>(k)] > 0.1)
                c.at(6 + k).add(row.expected[static_cast<std::size_t>(k)], y + offset(k + 1));
        }
        // targetSlot counts from 1 as offset does, which puts the target level with the bar of its
        // slot.
        if (target.active && row.target > 0) target.add(row.target, y + offset(slots_.targetSlot));
    }
    // A page with fewer than ten rows keeps the rows of a full page.
    Axis &right = c.axis(AxisSide::Right);
    right.visible = false;
    right.automatic = false;
    right.minimum = -0.8;
    right.maximum = 10.8;

    // The group's maximum rather than the page's is used, so that bars on continued pages can be
    // compared with those on the first.
    const AxisScale s = p6AxisScale(page.groupMaximum, slots_.scaled);
    // Top and bottom have the same range and steps and differ only in the scale that names their
    // ticks.
    for (AxisSide side : {AxisSide::Top, AxisSide::Bottom}) {
        Axis &a = c.axis(side);
        a.visible = true;
        a.automatic = false;
        a.minimum = 0;
        a.maximum = s.maximum;
        a.increment = s.increment;
        a.title = side == AxisSide::Top ? "National Curriculum Levels" : "P Levels";
        const char *scale = side == AxisSide::Top ? "NC Levels" : "P Levels";
        nameTicks(c, side, [&levels, scale](double v, double inc) {
            std::string text = core::LevelTextForScore(levels, scale, tickNumberText(v, inc), inc);
            // Anything from the first point on is cut, so a text such as "3.5" would be shown as
            // "3".
            const std::size_t dot = text.find('.');
            return dot == std::string::npos ? text : text.substr(0, dot);
        });
    }
    c.legend.position = LegendPosition::Top;
    return c;
}

}  // namespace tarlo::graphs
