#pragma once
// A pupil's progress table: one row per aspect (26) and per subject-group average (7), one
// cell per column, as the three report panels of the per-pupil window and the printed progress
// reports show it. Every cell is worked out here once - its text, its colour and whether it is
// a tick - and the panels and reports only place it. Cells are found by their label names
// ("lblPRepREADINGMinus2", "lblPrgRepCaLLAvg1"), without regard to case.
//
// Three views of the same pupil:
//   Results      'end of year' progress: results two and one years back, the two targets and the
//                progress between them (10 columns)
//   CurrentYear  current-year progress: last year's result, this result, the current-year target
//                (7 columns)
//   Targets      target versus actual: targets met, progress against target and expectation
//                (8 columns)
//
// Progress texts are always the later value minus the earlier one.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/conversions/Calculate.h"

namespace tarlo::progress {

enum class ProgressView { Results, CurrentYear, Targets };
inline constexpr int kMaxColumns = 10;
int columnCount(ProgressView view);

enum class CellColour { Normal, Red, Green };

struct ProgressCell {
    std::string text;
    CellColour colour = CellColour::Normal;
    bool tick = false;  // the target panel's tick instead of a text
    bool shown = true;  // false: nothing at all (a hidden column, or no outcome)
};

struct ProgressRow {
    std::string key;      // the aspect's result field ("READING") or the group code + "Avg" ("LLAvg")
    std::string code;     // the result field or the group code ("LL")
    std::string caption;  // the aspect's or the group's display name
    bool group = false;
    std::array<ProgressCell, kMaxColumns + 1> cells;  // 1..columnCount(view)
};

// The settings and tables a table is worked out with.
struct ProgressSources {
    const core::LevelTable *levels = nullptr;
    const core::SubjectTable *subjects = nullptr;
    // PercentilesFITTED rows by NEEDSUBJYR key; empty: no expected progress.
    core::FittedPercentileLookup fitted;
    std::string basisNeedKey = "ANY  ";
    bool basisNeedIgnored = true;  // BasisNeedChoice "Ignore" or the key is "ANY"
    std::string basisNeedChoice = "Ignore";
    std::string ignoredNote;  // the expected-progress notes of the two forms
    std::string specifiedNote;
    std::vector<std::string> ncYears;  // NcYearList: entry YG + 2 names year group YG
    int effectiveYear = 0;
    bool currentTargetsOn = false;
    bool yearAheadTargetsOn = false;
};

// What the table reads of one pupil: level codes by field of each year's record (0 when the
// pupil has no record or the field is blank), and the pupil's details of the current year.
struct PupilProgressRecord {
    using Codes = std::function<int(std::string_view field)>;
    Codes minus2, minus1, minus0;  // null: no record that year
    int yearGroup = 0;
    std::string forename, surname, className;
    bool target1Verified = false, target2Verified = false;
    // Which targets are unverified automatic ones (the target session's marks).
    core::PerAspect<bool> autoTargets1{}, autoTargets2{};
};

// The headings of one column.
struct ColumnHeading {
    std::string caption;  // "Result for Summer 2010", "Actual progress", "Expected progress" ...
    std::string span;     // over a progress pair: "Progress Summer 2009 to Summer 2010"; else empty
    std::string ncYear;   // the NC year of a result or target column; empty when none
};

struct ProgressTable {
    ProgressView view = ProgressView::Results;
    std::string title;      // "TARLO 'end of year' progress report for Ann Smith"
    std::string basisLine;  // "Expected progress values ignore category of need"
    std::string basisNote;
    bool unverifiedNote = false;
    std::array<ColumnHeading, kMaxColumns + 1> headings;
    std::array<bool, kMaxColumns + 1> columnShown{};
    std::vector<ProgressRow> rows;  // aspects in aspect order, then the seven groups

    // The cell of a label name ("lblPRepREADINGMinus2"), any case; null when none has it. The
    // target panel's ticks are found by their image names ("imgTgtRepREADING"), as the
    // outcome cell.
    const ProgressCell *cell(std::string_view labelName) const;
    const ProgressRow *row(std::string_view key) const;
};

// The label name of a cell: prefix + row key + suffix, or the expected-progress prefix + key +
// digit for the expected columns.
std::string cellLabelName(ProgressView view, const ProgressRow &row, int column);
std::string tickImageName(const ProgressRow &row);  // "imgTgtRep" + key
const char *labelPrefix(ProgressView view);         // "lblPRep", "lblPrgRep", "lblTgtRep"

// The headings and visible columns of a view, for a pupil in year group `yearGroup`.
std::array<ColumnHeading, kMaxColumns + 1> progressHeadings(const ProgressSources &sources, ProgressView view,
                                                            int yearGroup);
bool columnShown(ProgressView view, int column, bool currentTargetsOn, bool yearAheadTargetsOn);

// The NC year named for year group `yearGroup` (entry yearGroup + 2 of the list); empty when
// the entry is outside the list.
std::string ncYearOf(const std::vector<std::string> &ncYears, int yearGroup);

ProgressTable buildProgressTable(const ProgressSources &sources, const PupilProgressRecord &pupil, ProgressView view);
// The rows of every table, without cells: the 26 aspects, then the first seven subject groups.
std::vector<ProgressRow> progressRows(const core::SubjectTable &subjects);

// ---- layout: where each column stands

// The left edge of a column's heading (`header`) or cells, in the design units of the panels
// and reports, for the target settings; the position includes the shift the settings give.
double columnLeft(ProgressView view, int column, bool header, bool currentTargetsOn, bool yearAheadTargetsOn);
// The same for the printed current-year report, whose columns close up by other amounts.
double currentYearReportColumnLeft(int column, bool header, bool currentTargetsOn);
// The shift of the printed current-year report's columns when current-year targets are off.
double currentYearReportShift(int column, bool currentTargetsOn);

// Where the headings of the shown columns go: a heading reaches from half-way to its shown
// neighbour's centre on either side (less half of `gap`), but no further than half of `maxWidth`
// from its own column's centre; the outer side of the outermost columns takes that half width.
// So no heading reaches over its neighbour's. Hidden columns get an empty box.
struct HeadingBox {
    double left = 0, width = 0;
    double right() const { return left + width; }
};
std::array<HeadingBox, kMaxColumns + 1> headingBoxes(const std::array<double, kMaxColumns + 1> &centres,
                                                     const std::array<bool, kMaxColumns + 1> &shown, double gap,
                                                     double maxWidth);

// ---- the end-of-key-stage target summary

struct KeyStageCounts {
    int cohort = 0;
    int englishTargets = 0, englishHits = 0;
    int mathsTargets = 0, mathsHits = 0;
};

}  // namespace tarlo::progress
