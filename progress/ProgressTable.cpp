/*
 * Works out a pupil's progress table for one of three views, and the names and places of the
 * labels that show it. buildProgressTable sets the title, notes, headings and column visibility,
 * then takes the rows from progressRows and fills each with the view's aspect or group routine.
 * Those routines read levels, scores and averages through a Calculator and write every cell by its
 * column number, counted from 1. That number ties together the name tables, headings, visibility
 * rules and layout bases, so a column change must be made in all of them. The layout functions at
 * the end depend only on their arguments and the fixed bases.
 */
#include "progress/ProgressTable.h"

#include <algorithm>
#include <cmath>

#include "core/base/Text.h"

namespace tarlo::progress {

namespace {

// Scores count as equal when they differ by less than half a hundredth: 3.504 equals 3.50, but
// 3.51 does not.
bool equalScores(double a, double b) { return std::fabs(a - b) < 0.005; }

// The label suffixes of a view's columns: for aspects and for groups (the group's suffix holds
// the "Avg" that follows the code), and whether the column is an expected-progress one, whose
// label takes the "Ca" prefix and the digit.
struct ColumnNames {
    // Comes after the row's code; may be empty, as for the column that carries the plain code.
    const char *aspect;
    const char *group;
    // The "Ca" goes between the view's prefix and the code, which keeps an expected column apart
    // from another column with the same suffix.
    bool expected;
};

// Entry 0 is a filler, as columns count from 1. Columns 7 and 9 both have the suffix "" for
// aspects and differ only by the expected flag: "lblPRepREADING" against "lblPRepCaREADING".
const ColumnNames kResultsNames[kMaxColumns + 1] = {
    {"", "", false},
    {"Minus2", "AvgMinus2", false},
    {"DiffMinus2", "AvgDiffMinus2", false},
    {"2", "Avg2", true},
    {"Minus1", "AvgMinus1", false},
    {"DiffMinus1", "AvgDiffMinus1", false},
    {"1", "Avg1", true},
    {"", "Avg", false},
    {"Diff", "AvgDiff", false},
    {"", "Avg", true},
    {"Plus1", "AvgPlus1", false},
};
// The view has seven columns; the empty entries after them only fill the array to the common size.
const ColumnNames kCurrentYearNames[kMaxColumns + 1] = {
    {"", "", false},
    {"Minus1", "AvgMinus1", false},
    {"PrgToDate", "AvgPrgToDate", false},
    {"", "Avg", false},
    {"ProgressToTarget", "AvgProgressToTarget", false},
    {"Target", "AvgTarget", false},
    {"DiffMinus1", "AvgDiffMinus1", false},
    {"1", "Avg1", true},
    {"", "", false},
    {"", "", false},
    {"", "", false},
};
// Column 4, the outcome, can also be reached by its tick image's name, see ProgressTable::cell.
const ColumnNames kTargetNames[kMaxColumns + 1] = {
    {"", "", false},
    {"Minus1", "AvgMinus1", false},
    {"Target", "AvgTarget", false},
    {"", "Avg", false},
    {"Outcome", "AvgOutcome", false},
    {"TargetProgress", "AvgTargetProgress", false},
    {"DiffMinus1", "AvgDiffMinus1", false},
    {"1", "Avg1", true},
    {"Diff", "AvgDiff", false},
    {"", "", false},
    {"", "", false},
};

// The column is not checked here, so it must lie between 0 and kMaxColumns.
const ColumnNames &namesOf(ProgressView view, int column) {
    switch (view) {
    case ProgressView::Results: return kResultsNames[column];
    case ProgressView::CurrentYear: return kCurrentYearNames[column];
    case ProgressView::Targets: return kTargetNames[column];
    }
    return kResultsNames[0];
}

// Each title ends in a space because the pupil's name is appended directly.
const char *titleOf(ProgressView view) {
    switch (view) {
    case ProgressView::Results: return "TARLO 'end of year' progress report for ";
    case ProgressView::CurrentYear: return "TARLO current-year progress report for ";
    case ProgressView::Targets: return "TARLO target vs actual progress report for ";
    }
    return "";
}

// Four codes have fixed captions; any other group is captioned from its own name.
std::string groupCaption(const core::SubjectGroupRow &g) {
    if (g.code == "COR") return "Average for core subjects";
    if (g.code == "FND") return "Average for foundation subjects";
    if (g.code == "ALL") return "Average for all subjects";
    if (g.code == "PS") return "Average for Personal and Social";
    return "Average for " + g.name;
}

std::string summer(int year) { return "Summer " + std::to_string(year); }

// One pupil's values as the cells of every row need them.
class Calculator {
public:
    // Only references are kept, so the sources and the pupil record must outlive the calculator.
    Calculator(const ProgressSources &s, const PupilProgressRecord &p) : s_(s), p_(p) {}

    // A year without a record and a negative code both give 0, which the row routines treat as no
    // result.
    int code(const PupilProgressRecord::Codes &year, const std::string &field) const {
        return year ? std::max(0, year(field)) : 0;
    }
    std::string name(int c) const { return core::LevelNameOfCode(*s_.levels, c); }
    // Code 0 scores 0 without a lookup in the level table.
    double score(int c) const { return c > 0 ? core::ScoreOfCode(*s_.levels, c) : 0.0; }
    std::string codeProgress(int from, int to) const { return core::CodeProgressText(*s_.levels, from, to); }
    // Gives 0 when there are no fitted values. The target view also expects -1 from here and turns
    // it into 0 before comparing.
    double expected(std::string_view subject, core::LevelType type, int yearGroup, int yearsAhead, double start) const {
        if (!s_.fitted) return 0;
        return core::ExpectedScore(s_.fitted, s_.basisNeedKey, subject, type, yearGroup, yearsAhead, start);
    }
    // Averages the group's values of the asked kind within one year's record, with negative codes
    // read as 0 as in code(). A missing year averages 0.
    double average(const PupilProgressRecord::Codes &year, core::AspectValueKind kind, const std::string &group) const {
        if (!year) return 0;
        const auto codeOf = [&](std::string_view field) { return std::max(0, year(field)); };
        return core::AverageAspectScore(*s_.levels, *s_.subjects, codeOf, kind, group).average;
    }

    const ProgressSources &s_;
    const PupilProgressRecord &p_;
};

using core::FormatProgress;

// Sets text and colour together, so a call without a colour resets the cell to Normal. Shown and
// tick are left alone.
void setText(ProgressRow &row, int column, std::string text, CellColour colour = CellColour::Normal) {
    row.cells[static_cast<std::size_t>(column)].text = std::move(text);
    row.cells[static_cast<std::size_t>(column)].colour = colour;
}

// ---- the 'end of year' view

void resultsAspect(const Calculator &k, ProgressRow &row, const core::AspectRow &a, int index) {
    // Columns 1 to 4 are filled whatever the settings; the later ones depend on the target flags.
    const ProgressSources &s = k.s_;
    const PupilProgressRecord &p = k.p_;
    const int y = p.yearGroup;
    const int c2 = k.code(p.minus2, a.resultField), c1 = k.code(p.minus1, a.resultField);
    const int c0 = k.code(p.minus0, a.resultField);
    // Both targets are stored in this year's record: _T1 for the current year, _T2 for the year
    // ahead.
    const int t1 = k.code(p.minus0, a.targetPrefix + "_T1"), t2 = k.code(p.minus0, a.targetPrefix + "_T2");
    const std::string &f = a.resultField;
    setText(row, 1, k.name(c2));
    setText(row, 2, k.codeProgress(c2, c1));
    // The year group passed is the one the starting result belongs to. For a pupil in year 6,
    // column 3 looks one year ahead from year 4, column 6 from year 5 and column 9 from year 6.
    setText(row, 3, FormatProgress(k.score(c2), k.expected(f, a.type, y - 2, 1, k.score(c2))));
    setText(row, 4, k.name(c1));
    if (s.currentTargetsOn) {
        setText(row, 5, k.codeProgress(c1, t1));
        setText(row, 6, FormatProgress(k.score(c1), k.expected(f, a.type, y - 1, 1, k.score(c1))));
        // Red marks a target flagged as automatic; index is the aspect's position in the subject
        // table.
        setText(row, 7, k.name(t1),
                p.autoTargets1[static_cast<std::size_t>(index)] ? CellColour::Red : CellColour::Normal);
    }
    if (s.yearAheadTargetsOn) {
        setText(row, 10, k.name(t2),
                p.autoTargets2[static_cast<std::size_t>(index)] ? CellColour::Red : CellColour::Normal);
        if (s.currentTargetsOn) {
            setText(row, 8, k.codeProgress(t1, t2));
            setText(row, 9, FormatProgress(k.score(t1), k.expected(f, a.type, y, 1, k.score(t1))));
        } else {
            // The current-year target is not shown: the target progress runs from last year's
            // result, and the year ahead is expected from the stored current-year target,
            // measured from this year's result.
            setText(row, 8, k.codeProgress(c1, t2));
            // With scores of 3.5 for this year's result and 4.0 for the target, and 4.5 expected
            // from 4.0, the text covers the change from 3.5 to 4.5.
            setText(row, 9, FormatProgress(k.score(c0), k.expected(f, a.type, y, 1, k.score(t1))));
        }
    }
}

// Follows the aspect routine column by column, but with average scores in place of level codes, so
// all progress goes through FormatProgress. The group's code stands in for the subject in the
// expected-score call.
void resultsGroup(const Calculator &k, ProgressRow &row, const core::SubjectGroupRow &g, const std::string &scale) {
    const ProgressSources &s = k.s_;
    const PupilProgressRecord &p = k.p_;
    const int y = p.yearGroup;
    const double a2 = k.average(p.minus2, core::AspectValueKind::Result, g.code);
    const double a1 = k.average(p.minus1, core::AspectValueKind::Result, g.code);
    // Averages are shown as level texts on the group's scale, while the progress columns use the
    // unrounded scores.
    const auto level = [&](double x) { return core::ScoreToLevelText(*s.levels, scale, x); };
    setText(row, 1, level(a2));
    setText(row, 2, FormatProgress(a2, a1));
    setText(row, 3, FormatProgress(a2, k.expected(g.code, g.type, y - 2, 1, a2)));
    setText(row, 4, level(a1));
    // Declared out here because the year-ahead block needs it too; it is read there only when
    // current targets are on, so the 0 is never shown as a target.
    double g1 = 0;
    if (s.currentTargetsOn) {
        g1 = k.average(p.minus0, core::AspectValueKind::CurrentTarget, g.code);
        setText(row, 5, FormatProgress(a1, g1));
        setText(row, 6, FormatProgress(a1, k.expected(g.code, g.type, y - 1, 1, a1)));
        setText(row, 7, level(g1));
    }
    if (s.yearAheadTargetsOn) {
        const double g2 = k.average(p.minus0, core::AspectValueKind::YearAheadTarget, g.code);
        setText(row, 10, level(g2));
        if (s.currentTargetsOn) {
            setText(row, 8, FormatProgress(g1, g2));
            setText(row, 9, FormatProgress(g1, k.expected(g.code, g.type, y, 1, g1)));
        } else {
            // As for the aspects: expected from the current-year targets' average, measured
            // from this year's average.
            const double t1 = k.average(p.minus0, core::AspectValueKind::CurrentTarget, g.code);
            const double a0 = k.average(p.minus0, core::AspectValueKind::Result, g.code);
            // Starts from last year's average, since column 7 with the current target is hidden in
            // this case.
            setText(row, 8, FormatProgress(a1, g2));
            setText(row, 9, FormatProgress(a0, k.expected(g.code, g.type, y, 1, t1)));
        }
    }
}

// ---- the current-year view

void currentYearAspect(const Calculator &k, ProgressRow &row, const core::AspectRow &a, int index) {
    // The three progress columns split one path: column 2 runs from last year's result to this
    // year's, column 4 from there to the target, and column 6 over the whole way.
    const PupilProgressRecord &p = k.p_;
    const int c1 = k.code(p.minus1, a.resultField), c0 = k.code(p.minus0, a.resultField);
    const int t1 = k.code(p.minus0, a.targetPrefix + "_T1");
    setText(row, 1, k.name(c1));
    setText(row, 2, k.codeProgress(c1, c0));
    setText(row, 3, k.name(c0));
    if (k.s_.currentTargetsOn) {
        setText(row, 4, k.codeProgress(c0, t1));
        setText(row, 5, k.name(t1),
                p.autoTargets1[static_cast<std::size_t>(index)] ? CellColour::Red : CellColour::Normal);
        setText(row, 6, k.codeProgress(c1, t1));
    }
    // Outside the flag, because the expected progress needs only last year's result and stays
    // visible without targets.
    setText(row, 7, FormatProgress(k.score(c1), k.expected(a.resultField, a.type, p.yearGroup - 1, 1, k.score(c1))));
}

// With averages of 3.0 last year and 3.4 now and a target of 4.0, columns 2, 4 and 6 cover changes
// of 0.4, 0.6 and 1.0.
void currentYearGroup(const Calculator &k, ProgressRow &row, const core::SubjectGroupRow &g, const std::string &scale) {
    const PupilProgressRecord &p = k.p_;
    const double a1 = k.average(p.minus1, core::AspectValueKind::Result, g.code);
    const double a0 = k.average(p.minus0, core::AspectValueKind::Result, g.code);
    const auto level = [&](double x) { return core::ScoreToLevelText(*k.s_.levels, scale, x); };
    setText(row, 1, level(a1));
    setText(row, 2, FormatProgress(a1, a0));
    setText(row, 3, level(a0));
    if (k.s_.currentTargetsOn) {
        const double g1 = k.average(p.minus0, core::AspectValueKind::CurrentTarget, g.code);
        setText(row, 4, FormatProgress(a0, g1));
        setText(row, 5, level(g1));
        setText(row, 6, FormatProgress(a1, g1));
    }
    setText(row, 7, FormatProgress(a1, k.expected(g.code, g.type, p.yearGroup - 1, 1, a1)));
}

// ---- the target view

// Green above, normal when equal, red below; left as it was when either side is missing.
void compareColour(ProgressCell &cell, double actual, double expected) {
    // Equality is tested first, so that a difference too small to count does not colour the cell.
    if (equalScores(actual, expected))
        cell.colour = CellColour::Normal;
    else
        cell.colour = actual > expected ? CellColour::Green : CellColour::Red;
}

// No target flag is tested, because all eight columns of this view are shown under any setting.
void targetAspect(const Calculator &k, ProgressRow &row, const core::AspectRow &a) {
    const PupilProgressRecord &p = k.p_;
    const int c1 = k.code(p.minus1, a.resultField), c0 = k.code(p.minus0, a.resultField);
    const int t1 = k.code(p.minus0, a.targetPrefix + "_T1");
    setText(row, 1, k.name(c1));
    setText(row, 2, k.name(t1));
    setText(row, 3, k.name(c0));
    setText(row, 5, k.codeProgress(c1, t1));
    setText(row, 6, k.codeProgress(c1, c0));
    double expected = k.expected(a.resultField, a.type, p.yearGroup - 1, 1, k.score(c1));
    setText(row, 7, FormatProgress(k.score(c1), expected));
    // Column 7 has been written with the value as it came; from here on -1 counts as no expected
    // score, so that column 8 and its colour do not use it as a real one.
    if (expected == -1) expected = 0;
    setText(row, 8, FormatProgress(expected, k.score(c0)));
    // Coloured only when both sides exist. A result of 3.5 against an expected 3.0 turns green,
    // 2.5 turns red.
    if (c0 > 0 && expected > 0.1) compareColour(row.cells[8], k.score(c0), expected);

    ProgressCell &outcome = row.cells[4];
    outcome.shown = false;
    // Without a result or a named target there is nothing to judge, and the cell stays hidden.
    if (c0 != 0 && !k.name(t1).empty()) {
        outcome.shown = true;
        // Level names are compared, not codes, so two codes that share a name count as the target
        // met.
        if (k.name(c0) == k.name(t1)) {
            outcome.tick = true;
        } else {
            outcome.text = k.codeProgress(t1, c0);
            // Here the text runs from target to result, so a result above the target reads as a
            // gain.
            outcome.colour = k.score(c0) > k.score(t1) ? CellColour::Green : CellColour::Red;
        }
    }
}

// As for the aspects, but averages are real numbers, so "missing" is tested with a small threshold
// instead of code 0.
void targetGroup(const Calculator &k, ProgressRow &row, const core::SubjectGroupRow &g, const std::string &scale) {
    const PupilProgressRecord &p = k.p_;
    const double a1 = k.average(p.minus1, core::AspectValueKind::Result, g.code);
    const double a0 = k.average(p.minus0, core::AspectValueKind::Result, g.code);
    const double g1 = k.average(p.minus0, core::AspectValueKind::CurrentTarget, g.code);
    const auto level = [&](double x) { return core::ScoreToLevelText(*k.s_.levels, scale, x); };
    setText(row, 1, level(a1));
    setText(row, 2, level(g1));
    setText(row, 3, level(a0));
    setText(row, 5, FormatProgress(a1, g1));
    setText(row, 6, FormatProgress(a1, a0));
    double expected = k.expected(g.code, g.type, p.yearGroup - 1, 1, a1);
    setText(row, 7, FormatProgress(a1, expected));
    if (expected == -1) expected = 0;
    setText(row, 8, FormatProgress(expected, a0));
    if (a0 > 0.1 && expected > 0.1) compareColour(row.cells[8], a0, expected);

    ProgressCell &outcome = row.cells[4];
    // Either average below 0.1 counts as missing and hides the outcome.
    outcome.shown = !(a0 < 0.1 || g1 < 0.1);
    if (!outcome.shown) return;
    // Averages have no level name to compare, so a tick needs them within 0.01: 3.505 meets 3.50,
    // while 3.60 gives a green change of 0.10.
    if (std::fabs(a0 - g1) < 0.01) {
        outcome.tick = true;
    } else {
        outcome.text = FormatProgress(g1, a0);
        outcome.colour = a0 > g1 ? CellColour::Green : CellColour::Red;
    }
}

}  // namespace

// Bounds the label search, the visibility test and the layout, and must match the filled entries
// of the view's name table.
int columnCount(ProgressView view) {
    switch (view) {
    case ProgressView::Results: return 10;
    case ProgressView::CurrentYear: return 7;
    case ProgressView::Targets: return 8;
    }
    return 0;
}

const char *labelPrefix(ProgressView view) {
    switch (view) {
    case ProgressView::Results: return "lblPRep";
    case ProgressView::CurrentYear: return "lblPrgRep";
    case ProgressView::Targets: return "lblTgtRep";
    }
    return "";
}

// Joins prefix, optional "Ca", code and suffix: for the COR group, column 3 of the Results view
// gives "lblPRepCaCORAvg2".
std::string cellLabelName(ProgressView view, const ProgressRow &row, int column) {
    const ColumnNames &n = namesOf(view, column);
    std::string name = labelPrefix(view);
    if (n.expected) name += "Ca";
    name += row.code;
    name += row.group ? n.group : n.aspect;
    return name;
}

// Built on the key, not the code, so a group's image name includes "Avg".
std::string tickImageName(const ProgressRow &row) { return "imgTgtRep" + row.key; }

// Ignores case and returns null for an unknown key. The pointer goes into rows, so it is lost when
// rows is changed.
const ProgressRow *ProgressTable::row(std::string_view key) const {
    const std::string k = core::lowerAscii(key);
    for (const ProgressRow &r : rows)
        if (core::lowerAscii(r.key) == k) return &r;
    return nullptr;
}

// Rebuilds every label name until one matches, ignoring case. In the target view the tick image's
// name leads to cell 4, the same cell as the outcome label.
const ProgressCell *ProgressTable::cell(std::string_view labelName) const {
    const std::string wanted = core::lowerAscii(labelName);
    for (const ProgressRow &r : rows) {
        if (view == ProgressView::Targets && core::lowerAscii(tickImageName(r)) == wanted) return &r.cells[4];
        for (int c = 1; c <= columnCount(view); ++c)
            if (core::lowerAscii(cellLabelName(view, r, c)) == wanted) return &r.cells[static_cast<std::size_t>(c)];
    }
    return nullptr;
}

// The list starts at year group -2, so year group 4 reads index 6. Anything outside the list gives
// an empty text.
std::string ncYearOf(const std::vector<std::string> &ncYears, int yearGroup) {
    const int index = yearGroup + 2;
    if (index < 0 || index >= static_cast<int>(ncYears.size())) return {};
    return ncYears[static_cast<std::size_t>(index)];
}

bool columnShown(ProgressView view, int column, bool currentTargetsOn, bool yearAheadTargetsOn) {
    if (column < 1 || column > columnCount(view)) return false;
    switch (view) {
    case ProgressView::Results:
        // Columns 5 to 7 end at the current target and 8 to 10 at the year-ahead one, so each flag
        // governs its own block.
        if (column >= 5 && column <= 7) return currentTargetsOn;
        if (column >= 8) return yearAheadTargetsOn;
        return true;
    // Columns 4 to 6 need the current target; column 7, the expected progress, does not.
    case ProgressView::CurrentYear: return column < 4 || column > 6 || currentTargetsOn;
    case ProgressView::Targets: return true;
    }
    return false;
}

std::array<ColumnHeading, kMaxColumns + 1> progressHeadings(const ProgressSources &s, ProgressView view, int y) {
    std::array<ColumnHeading, kMaxColumns + 1> h;
    const int e = s.effectiveYear;
    const auto progressSpan = [](int from, int to) { return "Progress " + summer(from) + " to " + summer(to); };
    switch (view) {
    case ProgressView::Results:
        // e is the effective year and y the pupil's year group, and they move together: two
        // summers back pairs e - 2 with y - 2. NC years are set in this view only.
        h[1] = {"Result for " + summer(e - 2), "", ncYearOf(s.ncYears, y - 2)};
        h[2] = {"Actual progress", progressSpan(e - 2, e - 1), ""};
        h[3] = {"Expected progress", progressSpan(e - 2, e - 1), ""};
        h[4] = {"Result for " + summer(e - 1), "", ncYearOf(s.ncYears, y - 1)};
        h[5] = {"Target progress", progressSpan(e - 1, e), ""};
        h[6] = {"Expected progress", progressSpan(e - 1, e), ""};
        h[7] = {"Current target for " + summer(e), "", ncYearOf(s.ncYears, y)};
        h[8] = {"Target progress", progressSpan(e, e + 1), ""};
        // Column 9 takes its span from h[8], so h[8] has to be set first.
        h[9] = {"Expected progress", h[8].span, ""};
        h[10] = {"Current target for " + summer(e + 1), "", ncYearOf(s.ncYears, y + 1)};
        break;
    case ProgressView::CurrentYear:
        h[1] = {"Result for " + summer(e - 1), "", ""};
        h[2] = {"Progress to date", "", ""};
        h[3] = {"Current result", "", ""};
        h[4] = {"Residual progress to meet target", "", ""};
        h[5] = {"Current target for " + summer(e), "", ""};
        h[6] = {"Target progress for year", "", ""};
        h[7] = {"Expected progress for year", "", ""};
        break;
    case ProgressView::Targets:
        h[1] = {"Result for " + summer(e - 1), "", ""};
        h[2] = {" Target for " + summer(e), "", ""};
        h[3] = {"Result for " + summer(e), "", ""};
        h[4] = {"Target met or exceeded?", "", ""};
        h[5] = {"Target progress", "", ""};
        h[6] = {"Actual progress", "", ""};
        h[7] = {"Expected progress", "", ""};
        h[8] = {"Expected progress met or exceeded?", "", ""};
        break;
    }
    return h;
}

ProgressTable buildProgressTable(const ProgressSources &s, const PupilProgressRecord &p, ProgressView view) {
    ProgressTable t;
    t.view = view;
    t.title = titleOf(view) + p.forename + " " + p.surname;
    if (s.basisNeedIgnored) {
        t.basisLine = "Expected progress values ignore category of need";
        t.basisNote = s.ignoredNote;
    } else {
        t.basisLine = "Expected progress values are based on category of need " + s.basisNeedChoice;
        t.basisNote = s.specifiedNote;
    }
    switch (view) {
    // Both targets must be verified to drop the note, whichever target columns are shown.
    case ProgressView::Results: t.unverifiedNote = !(p.target1Verified && p.target2Verified); break;
    case ProgressView::CurrentYear: t.unverifiedNote = !p.target1Verified; break;
    case ProgressView::Targets: t.unverifiedNote = false; break;
    }
    t.headings = progressHeadings(s, view, p.yearGroup);
    // Runs to kMaxColumns, so columns the view does not have are marked as not shown too.
    for (int c = 1; c <= kMaxColumns; ++c)
        t.columnShown[static_cast<std::size_t>(c)] = columnShown(view, c, s.currentTargetsOn, s.yearAheadTargetsOn);
    // The row routines dereference both pointers. Without them the table still has its title,
    // notes and headings, but no rows.
    if (!s.levels || !s.subjects) return t;

    // The target view reads no automatic-target marks.
    PupilProgressRecord pupil = p;
    if (view == ProgressView::Targets) {
        pupil.autoTargets1 = {};
        pupil.autoTargets2 = {};
    }
    // The current-year view has no year-ahead column, so those marks are cleared as well.
    if (view == ProgressView::CurrentYear) pupil.autoTargets2 = {};
    // Refers to the local copy with the cleared marks, not to p.
    const Calculator k(s, pupil);

    // Must come last for a row: it replaces the cells of hidden columns with blank ones, dropping
    // text, tick and colour, and then moves the row into the table.
    const auto finish = [&](ProgressRow &row) {
        for (int c = 1; c <= kMaxColumns; ++c)
            if (!t.columnShown[static_cast<std::size_t>(c)]) {
                row.cells[static_cast<std::size_t>(c)] = ProgressCell{};
                row.cells[static_cast<std::size_t>(c)].shown = false;
            }
        t.rows.push_back(std::move(row));
    };
    // These counters walk the subject table in step with progressRows, which emits aspects and
    // then groups in table order. Changing that order there would pair rows with the wrong
    // subjects.
    int aspect = 0;
    std::size_t group = 0;
    for (ProgressRow &row : progressRows(*s.subjects)) {
        if (!row.group) {
            const core::AspectRow &a = s.subjects->aspects[static_cast<std::size_t>(aspect)];
            switch (view) {
            case ProgressView::Results: resultsAspect(k, row, a, aspect); break;
            case ProgressView::CurrentYear: currentYearAspect(k, row, a, aspect); break;
            case ProgressView::Targets: targetAspect(k, row, a); break;
            }
            ++aspect;
        } else {
            const core::SubjectGroupRow &g = s.subjects->groups[group++];
            // Personal and social averages are put into words on their own scale, all other groups
            // on "NC".
            const std::string scale = g.code == "PS" ? "PS" : "NC";
            switch (view) {
            case ProgressView::Results: resultsGroup(k, row, g, scale); break;
            case ProgressView::CurrentYear: currentYearGroup(k, row, g, scale); break;
            case ProgressView::Targets: targetGroup(k, row, g, scale); break;
            }
        }
        finish(row);
    }
    return t;
}

// Makes the rows with captions and keys but untouched cells, so a layout can be built before any
// pupil is read.
std::vector<ProgressRow> progressRows(const core::SubjectTable &subjects) {
    std::vector<ProgressRow> rows;
    // The cap keeps the aspect index, also used for the automatic-target marks, below
    // kAspectCount.
    const std::size_t aspects = std::min<std::size_t>(subjects.aspects.size(), core::kAspectCount);
    for (std::size_t i = 0; i < aspects; ++i) {
        ProgressRow row;
        row.key = row.code = subjects.aspects[i].resultField;
        row.caption = subjects.aspects[i].name;
        rows.push_back(std::move(row));
    }
    // At most seven groups are taken; a shorter table simply gives fewer rows.
    const std::size_t groups = std::min<std::size_t>(subjects.groups.size(), 7);
    for (std::size_t i = 0; i < groups; ++i) {
        const core::SubjectGroupRow &g = subjects.groups[i];
        ProgressRow row;
        row.group = true;
        row.code = g.code;
        // The suffix keeps a group's key apart from an aspect field with the same code: "COR"
        // becomes "CORAvg".
        row.key = g.code + "Avg";
        row.caption = groupCaption(g);
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---- layout

namespace {

struct Base {
    // Left edges of a column's heading and of its cells, which differ by a few units in some
    // columns.
    double header, cells;
};
// Places with both kinds of target shown; columnLeft shifts them when a block is hidden.
const Base kResultsBases[kMaxColumns + 1] = {{0, 0},     {224, 232}, {282, 282}, {330, 330}, {370, 378}, {428, 428},
                                             {476, 476}, {518, 524}, {572, 574}, {622, 622}, {665, 670}};
const Base kCurrentYearBases[kMaxColumns + 1] = {{0, 0},     {258, 266}, {320, 332}, {384, 392}, {448, 460}, {516, 522},
                                                 {580, 592}, {648, 660}, {0, 0},     {0, 0},     {0, 0}};
// The target view's columns do not move; the outcome column's tick stands at 456.
const Base kTargetBases[kMaxColumns + 1] = {{0, 0},     {232, 232}, {296, 296}, {360, 360}, {426, 426}, {500, 500},
                                            {560, 560}, {620, 620}, {680, 680}, {0, 0},     {0, 0}};

}  // namespace

// Gives the left edge of a heading or cell, moving the remaining columns together when target
// columns are hidden. A column outside the view gives 0.
double columnLeft(ProgressView view, int column, bool header, bool ct, bool ya) {
    if (column < 1 || column > columnCount(view)) return 0;
    const auto pick = [&](const Base &b) { return header ? b.header : b.cells; };
    switch (view) {
    case ProgressView::Results: {
        double d = 0, c = 0;
        if (ct && !ya)
            d = c = 45;
        else if (!ct && ya)
            d = 70, c = -70;
        else if (!ct && !ya)
            d = 75, c = 0;
        // d moves the four result columns and c the target columns. With only year-ahead targets,
        // the cells of column 4 go from 378 to 448 and those of column 8 from 574 to 504, closing
        // the space left by columns 5 to 7.
        return pick(kResultsBases[column]) + (column <= 4 ? d : c);
    }
    case ProgressView::CurrentYear: {
        const double b = ct ? 0 : 66, h = ct ? 0 : 33;
        // Without targets the shifts are 66, 99, 132 and 3 * 33 - 2 * 66 = -33, which puts the
        // cells of columns 1, 2, 3 and 7 at 332, 431, 524 and 627. Columns 4 to 6 are hidden then
        // and need no shift.
        const double shift[] = {0, b, b + h, b + 2 * h, 0, 0, 0, 3 * h - 2 * b};
        return pick(kCurrentYearBases[column]) + shift[column];
    }
    case ProgressView::Targets: return pick(kTargetBases[column]);
    }
    return 0;
}

// Matches the panel's shifts for columns 1 to 3, but column 7 moves by -39 where columnLeft uses
// -33, so the two cannot be swapped.
double currentYearReportShift(int column, bool currentTargetsOn) {
    if (currentTargetsOn) return 0;
    switch (column) {
    case 1: return 66;
    case 2: return 99;
    case 3: return 132;
    case 7: return -39;
    default: return 0;
    }
}

// Without targets, the cells of column 7 stand at 660 - 39 = 621.
double currentYearReportColumnLeft(int column, bool header, bool currentTargetsOn) {
    if (column < 1 || column > 7) return 0;
    const Base &b = kCurrentYearBases[column];
    return (header ? b.header : b.cells) + currentYearReportShift(column, currentTargetsOn);
}

// Gives each shown column a heading box of up to maxWidth around its centre, cut back where a
// neighbour is near. Centres must rise with the column number.
std::array<HeadingBox, kMaxColumns + 1> headingBoxes(const std::array<double, kMaxColumns + 1> &centres,
                                                     const std::array<bool, kMaxColumns + 1> &shown, double gap,
                                                     double maxWidth) {
    std::array<HeadingBox, kMaxColumns + 1> boxes{};
    // Holds shown columns only, so neighbours are the nearest visible ones and hidden columns
    // leave their space free; their own boxes stay zero.
    std::vector<int> columns;
    for (int c = 1; c <= kMaxColumns; ++c)
        if (shown[static_cast<std::size_t>(c)]) columns.push_back(c);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const double centre = centres[static_cast<std::size_t>(columns[i])];
        double left = centre - maxWidth / 2, right = centre + maxWidth / 2;
        // Neighbours meet at the midpoint, each giving up half the gap. With centres 100 and 160,
        // gap 4 and maxWidth 80, the first box runs from 60 to 128 and the second from 132 to 200.
        if (i > 0) left = std::max(left, (centre + centres[static_cast<std::size_t>(columns[i - 1])] + gap) / 2);
        if (i + 1 < columns.size())
            right = std::min(right, (centre + centres[static_cast<std::size_t>(columns[i + 1])] - gap) / 2);
        // When centres are closer than the gap, right can fall left of left; the width is then 0,
        // not negative.
        boxes[static_cast<std::size_t>(columns[i])] = {left, std::max(0.0, right - left)};
    }
    return boxes;
}

}  // namespace tarlo::progress
