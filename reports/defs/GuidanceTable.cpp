/*
 * Turns a cursor over comparison data into a grouped table with one row per pupil and a summary at
 * the foot of each group. GuidanceBuilder sets up columns and levels, then gives walkGroupedRows
 * callbacks that open and close groups and bands and add pupils. Four status codes on the record
 * steer a pupil's cells and colours and are passed to GuidanceGroupCounts, so rows and summary
 * rest on the same codes. Closing a group prints the tallies and clears them for the next one.
 * Cells are addressed by column constants, which must follow the order in which build() adds the
 * columns.
 */
#include "reports/defs/GuidanceTable.h"

#include <cmath>
#include <cstdlib>

#include "analysis/GroupedRows.h"
#include "analysis/TransitionMatrix.h"
#include "core/base/CursorReading.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/cursor/Cursor.h"
#include "reports/defs/MovementTable.h"

namespace tarlo::reports {

using namespace tarlo::table;
// The rows come from the comparison data (CompData.dbf).
namespace comp = tarlo::fields::CompData;

namespace {

// The colour is packed as 0xRRGGBB and the casts keep the low eight bits: 0xF0A010 becomes 240,
// 160, 16.
Rgb rgbOf(analysis::Rgb24 c) {
    return Rgb{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)};
}

// A start or end percentile: empty without the result, "OOR" below 3 or from 98, else the whole
// percentile.
Cell guidancePercentile(const dbf::Cursor &c, std::string_view result, std::string_view field) {
    // The result field decides whether anything is shown, so a percentile stored beside a blank
    // result does not appear.
    if (core::trimmedText(c, result).empty()) return {};
    const double p = core::numberField(c, field);
    // The limits are tested before rounding: 2.9 prints "OOR", while 97.6 is still in range and
    // prints 98.
    if (p < 3 || p >= 98) return Cell::text("OOR");
    return Cell::integer(std::lround(p));
}

// The window's own grey, behind a whole-levels cell whose start is no NC level.
constexpr Rgb kGuidanceWindowGrey{240, 240, 240};

// Takes the column by value and returns it, so it can wrap a factory call inside the column list.
Column centredColumn(Column c) {
    c.alignment = Align::Center;
    return c;
}

// Where the two sides of a summary line stand: the caption spans its columns from the first, the
// count and the share stand in the two after them.
struct GuidanceSummarySide {
    std::size_t from, span;
};
// In build()'s column order the left caption covers columns 0 to 3, with its count in 4 and share
// in 5. The right caption covers 10 to 16, with 17 and 18 after it, which exist only when the
// TARLO columns are added.
constexpr GuidanceSummarySide kLeftSide{gcName, 4}, kRightSide{gcMedian, 7};

// One side of a summary line: a caption with its count and share (base < 0: no share; a heading
// is its caption alone, bold; an empty caption leaves the side empty).
struct GuidanceSummaryPart {
    // A base of 0 is not the same as a negative one: 0 still prints a share, as "N/A", while the
    // default -1 leaves the share cell empty.
    std::string caption;
    int count = 0, base = -1;
    bool heading = false;
};

// Builds one table. It holds references to the request and the cursor, so both must outlive it,
// and the group line and counts belong to the group open at the moment.
class GuidanceBuilder {
    using Part = GuidanceSummaryPart;

public:
    GuidanceBuilder(const GuidanceTableRequest &r, dbf::Cursor &c) : r_(r), c_(c), names_(r.names) {}

    // To be called once, since it moves the finished table out of the builder.
    ReportTable build() {
        t_.title = "Key Stage transition progress analysis report";
        // Widths as the band report had them, each with its gap.
        t_.columns = {Column::text("Name", 193),
                      Column::text("Class", 53),
                      centredColumn(Column::text("Degree of\nlearning difficulty", 39)),
                      centredColumn(Column::text("Other need 1", 35)),
                      centredColumn(Column::text("Other need 2", 35)),
                      centredColumn(Column::text("Current NC Year", 35)),
                      centredColumn(Column::text("Start Level", 39)),
                      centredColumn(Column::text("End Level", 39)),
                      centredColumn(Column::integer("Levels progress", 39)),
                      centredColumn(Column::text("Lower quartile", 39)),
                      centredColumn(Column::text("Median", 39)),
                      centredColumn(Column::text("Upper quartile", 39)),
                      centredColumn(Column::text("Progress achieved", 43))};
        // The optional columns come last, so the constants of the columns before them hold with or
        // without TARLO. The last eight constants are valid indexes only when showTarlo is set.
        if (r_.showTarlo) {
            t_.columns.push_back(centredColumn(Column::text("Start result", 39)));
            t_.columns.push_back(centredColumn(Column::text("End result", 39)));
            t_.columns.push_back(Column::decimal("Actual progress\nin TARLO points", 47, 2));
            t_.columns.push_back(Column::decimal("Expected progress\nin TARLO points", 47, 2));
            t_.columns.push_back(Column::decimal("Difference\nin TARLO points", 47, 2));
            t_.columns.push_back(Column::integer("Start percentile", 39));
            t_.columns.push_back(Column::integer("End percentile", 39));
            t_.columns.push_back(Column::integer("Percentile change", 39));
        }
        // Names and classes wrap between words; the short values keep to one line.
        for (std::size_t i = gcLearnDiff; i < t_.columns.size(); ++i) t_.columns[i].wrap = false;
        // The group level is there even when the report is ungrouped; the key is then an empty
        // string and the caption falls back to "Group".
        t_.levels = {GroupLevel{.name = r_.groupCaption.empty() ? "Group" : r_.groupCaption,
                                .newPage = true,
                                .restartPageNumbers = true,
                                .footer = false}};
        // Declared after the group level because bands are nested inside groups.
        if (r_.band != GuidanceBand::None) t_.levels.push_back(GroupLevel{.name = "Comparison band", .footer = false});
        analysis::GroupedRowsWalk walk{.group =
                                           [this] {
                                               // Without a grouping field the key is the same for
                                               // all rows, so they fall into one group.
                                               return r_.reportGroupField.empty()
                                                          ? std::string()
                                                          : core::trimmedText(c_, comp::GROUP_VAL.name);
                                           },
                                       .beginGroup =
                                           [this](const std::string &g) {
                                               // Kept in a member because endGroup() repeats it in
                                               // the summary heading without reading the cursor
                                               // again.
                                               groupLine_ = groupLine(g);
                                               t_.beginGroup(g, groupLine_, title());
                                           },
                                       .beginBand = [this](const std::string &b) { beginBand(b); },
                                       .endBand = [this] { t_.endGroup(); },
                                       .endGroup = [this] { endGroup(); },
                                       .row = [this] { addPupil(); }};
        // The band callback is left unset when there is no band, matching the level left out
        // above.
        if (banded()) walk.band = [this] { return core::trimmedText(c_, bandField()); };
        analysis::walkGroupedRows(c_, walk);
        return std::move(t_);
    }

private:
    bool banded() const { return r_.band != GuidanceBand::None; }
    std::string_view bandField() const {
        static constexpr std::string_view statusFields[] = {"", comp::PROGSTATUS.name, comp::QTLSTATUS.name,
                                                            comp::PCTLSTATUS.name, comp::RESSTATUS.name};
        // Indexed by the enum's value, so the order None, Progress, Quartile, Percentile, Points
        // has to hold both here and in GuidanceBand. The empty first entry stands for None, which
        // build() does not ask for.
        return statusFields[static_cast<int>(r_.band)];
    }

    void beginBand(const std::string &status) {
        // The caption is chosen by the first letter of the status. A blank status is passed as a
        // space, which matches no case and gives an empty caption.
        t_.beginGroup(status, guidanceBandCaption(r_.band, status.empty() ? ' ' : status[0], r_.ks2ToKs4, r_.startKeyStage));
    }

    // Plotted by subject or aspect, each group is one subject's.
    std::string title() const {
        std::string x = r_.groupSubject;
        if (!r_.byGroup) {
            // Reads the cursor, so the title must be built while it stands on a row of the group.
            // A blank or non-numeric key becomes 0 and takes the first name; a negative key or one
            // past the end gives an empty subject.
            const int key = std::atoi(core::trimmedText(c_, comp::GROUP_KEY.name).c_str());
            x = key >= 0 && key < static_cast<int>(r_.subjectNames.size()) ? r_.subjectNames[std::size_t(key)]
                                                                          : std::string();
        }
        return r_.titlePrefix + x + r_.titleSuffix;
    }

    // With caption "Class" and value "3A", the filter "Girls" gives "Girls; Class: 3A" and "All
    // pupils" gives "Class: 3A"; an empty value prints "Null". Ungrouped, or plotted by subject or
    // aspect, the line is the filter description alone.
    std::string groupLine(const std::string &value) const {
        if (r_.reportGroupField.empty() || !r_.byGroup) return r_.filterDescription;
        std::string out = r_.filterDescription == "All pupils" ? std::string() : r_.filterDescription + "; ";
        return out + r_.groupCaption + ": " + (value.empty() ? "Null" : value);
    }

    // Fills one pupil's row from the cursor's current record. The status codes are read once at
    // the top because cells, colours and the tally at the end all depend on them.
    void addPupil() {
        const std::string prog = core::trimmedText(c_, comp::PROGSTATUS.name),
                          qtl = core::trimmedText(c_, comp::QTLSTATUS.name),
                          pctl = core::trimmedText(c_, comp::PCTLSTATUS.name),
                          res = core::trimmedText(c_, comp::RESSTATUS.name);
        // Sized to the columns actually declared, so cells that are not filled below stay blank
        // and the TARLO cells may be written only under showTarlo.
        std::vector<Cell> cells(t_.columns.size());
        auto put = [&cells](GuidanceColumn column, const std::string &value) {
            if (!value.empty()) cells[column] = Cell::text(value);
        };
        std::string name = names_.of(c_);
        if (r_.schoolNumberBeforeName) name = core::trimmedText(c_, comp::SCHOOL_NUM.name) + ", " + name;
        cells[gcName] = Cell::text(name);
        // The colour of a name says why a pupil has no comparison; banded, the band says it.
        if ((pctl == "Z" || res == "Z") && !banded())
            cells[gcName] = cells[gcName].coloured(kMovementBlue);
        else if (r_.showTarlo && (pctl == "X" || res == "X") && r_.band != GuidanceBand::Percentile &&
                 r_.band != GuidanceBand::Points)
            cells[gcName] = cells[gcName].coloured(kRed);
        put(gcClass, core::trimmedText(c_, comp::CLASS.name));
        put(gcLearnDiff, core::trimmedText(c_, comp::LEARN_DIFF.name));
        put(gcOtherNeed1, core::trimmedText(c_, comp::OTHERNEED1.name));
        put(gcOtherNeed2, core::trimmedText(c_, comp::OTHERNEED2.name));
        put(gcNcYear, core::trimmedText(c_, comp::NC_YEAR.name));
        put(gcStartLevel, core::trimmedText(c_, comp::PG_RES_1.name));
        put(gcEndLevel, core::trimmedText(c_, comp::PG_RES_2.name));
        put(gcLowerQuartile, core::trimmedText(c_, comp::PG_LQ_RES.name));
        put(gcMedian, core::trimmedText(c_, comp::PG_MED_RES.name));
        put(gcUpperQuartile, core::trimmedText(c_, comp::PG_UQ_RES.name));

        namespace mc = analysis::matrix_colours;
        // The levels are subtracted before rounding, so 4.4 less 2.0 shows as +2. Status "Z"
        // leaves the cell empty, as there is no pair of results to subtract.
        if (prog != "Z") {
            Cell levels = Cell::integer(std::lround(core::numberField(c_, comp::PG_LVL_2.name) -
                                                    core::numberField(c_, comp::PG_LVL_1.name)))
                              .withSign(true);
            const char s = prog.empty() ? ' ' : prog[0];
            static const analysis::Rgb24 bands[] = {mc::kLevel4, mc::kLevel3, mc::kLevel2, mc::kLevel1};
            // The colours run from the highest band down: "A" takes kLevel4 and "D" takes kLevel1.
            // A status outside A to E and Y keeps the number without a background.
            if (s >= 'A' && s <= 'D') levels = levels.on(rgbOf(bands[s - 'A']));
            if (s == 'E') levels = levels.on(rgbOf(mc::kWhite));
            if (s == 'Y') levels = levels.on(kGuidanceWindowGrey);
            cells[gcLevelsProgress] = levels;
        }
        // Other quartile codes, such as "X", "Y" and "Z", match none of these four lines and leave
        // the cell blank.
        if (qtl == "A") cells[gcQuartileBand] = Cell::text("UQ").on(rgbOf(mc::kUq));
        if (qtl == "B") cells[gcQuartileBand] = Cell::text("MED").on(rgbOf(mc::kMed));
        if (qtl == "C") cells[gcQuartileBand] = Cell::text("LQ").on(rgbOf(mc::kLq));
        if (qtl == "D") cells[gcQuartileBand] = Cell::text("<LQ").on(rgbOf(mc::kWhite));

        if (r_.showTarlo) {
            const double start = core::numberField(c_, comp::START.name), end = core::numberField(c_, comp::END.name),
                         expected = core::numberField(c_, comp::EXPECTED.name);
            put(gcStartResult, core::trimmedText(c_, comp::START_LVL.name));
            put(gcEndResult, core::trimmedText(c_, comp::END_LVL.name));
            // Actual progress needs no expectation, so it is filled for status "X" too; the
            // expected progress and the difference below also require res to be in range.
            if (pctl != "Z" && res != "Z") cells[gcActual] = progressCell(start, end);
            if (res != "Z" && res != "X") {
                // Out of range, the expected progress and the difference print empty.
                const auto known = [](Cell c) { return c.type() == CellType::Text ? Cell() : c; };
                cells[gcExpected] = known(progressCell(start, expected));
                cells[gcDifference] = known(progressCell(expected, end));
                if (res == "A") cells[gcDifference] = cells[gcDifference].coloured(kGreen);
                if (res == "B") cells[gcDifference] = cells[gcDifference].coloured(kRed);
            }
            // Start and end are judged separately, each by its own level result, so one percentile
            // can show while the other is blank.
            cells[gcStartPercentile] = guidancePercentile(c_, comp::PG_RES_1.name, comp::START_PCTL.name);
            cells[gcEndPercentile] = guidancePercentile(c_, comp::PG_RES_2.name, comp::END_PCTL.name);
            if (pctl != "Z" && pctl != "X") {
                // Each percentile is rounded before subtracting, so the change agrees with the two
                // whole numbers printed: 40.4 and 45.6 show as 40 and 46 with a change of +6,
                // where the raw difference would round to 5.
                const long change = std::lround(core::numberField(c_, comp::END_PCTL.name)) -
                                    std::lround(core::numberField(c_, comp::START_PCTL.name));
                Cell c = Cell::integer(change).withSign(true);
                if (pctl == "A") c = c.coloured(kGreen);
                if (pctl == "B") c = c.coloured(kMovementOrange);
                if (pctl == "C") c = c.coloured(kRed);
                cells[gcPercentileChange] = c;
            }
        }
        // Counted here, once per row, so the number of pupils in the summary equals the rows added
        // to the group.
        counts_.count(prog, qtl, pctl, res, r_.showTarlo);
        t_.addRow(std::move(cells));
    }

    // One line of the summary: at the left and, with the comparison, at the right a caption with
    // its count and share.
    void summaryLine(const Part &left, const Part &right) {
        // Left and right share one row as wide as the table; the part of a side that is not filled
        // stays blank.
        TableRow row;
        row.kind = RowKind::Summary;
        row.cells.resize(t_.columns.size());
        auto fill = [&row](GuidanceSummarySide side, const Part &p) {
            // Skips a side whose share column would lie outside the row. With the 13 basic columns
            // the right side would need column 18 and is left out; with all 21 it fits.
            if (p.caption.empty() || side.from + side.span + 1 >= row.cells.size()) return;
            row.cells[side.from] = Cell::text(p.caption).spanning(int(side.span));
            // Returns before the count, so a heading does not print its default 0.
            if (p.heading) {
                row.cells[side.from] = row.cells[side.from].bold();
                return;
            }
            row.cells[side.from + side.span] = Cell::integer(p.count);
            if (p.base >= 0) row.cells[side.from + side.span + 1] = guidanceShare(p.count, p.base);
        };
        fill(kLeftSide, left);
        fill(kRightSide, right);
        t_.addRow(std::move(row));
    }

    // Closes the open group with its summary.
    void endGroup() {
        // Adds a blank line, a heading and the paired lines while the group is still open, which
        // places them inside it and after its last pupil.
        const GuidanceGroupCounts &c = counts_;
        TableRow gap;
        gap.kind = RowKind::Summary;
        t_.addRow(std::move(gap));
        TableRow title;
        title.kind = RowKind::Summary;
        // Spans the columns before the levels progress, eight of them in build()'s order.
        title.cells = {Cell::text("Summary for " + groupLine_).spanning(int(gcLevelsProgress))};
        title.style.bold = true;
        t_.addRow(std::move(title));

        // The order of these lines is the printed order, and the right-hand lines are paired with
        // them by position. A line added here shifts which left line stands beside which right
        // one.
        std::vector<Part> left = {{"Number of pupils in group", c.pupils},
                                  {"Pupils missing specific start and/or end result", c.missing},
                                  {r_.ofstedFilter ? "Prior NC Level and end result exists"
                                                   : "Pupils for whom progress can be calculated",
                                   c.progress},
                                  {r_.ofstedFilter ? "Prior P Level and PM quartile exists"
                                                   : "Pupils for whom PM quartiles exist",
                                   c.quartiles}};
        if (r_.showTarlo) {
            left.push_back({"Pupils with one or more results out of range", c.outOfRange});
            left.push_back({"Pupils for whom TARLO comparison possible", c.comparable});
        }
        left.push_back({});
        left.push_back({"Number of levels of progress", 0, -1, true});
        // Only Key Stage 2 to Key Stage 4 has a fourth band.
        if (r_.ks2ToKs4) left.push_back({"4 or more levels", c.progressBands[0], c.progress});
        // The shares in this block are of the pupils whose progress can be calculated, not of the
        // whole group: 3 of 12 such pupils gives 25% even in a group of 20.
        left.push_back({r_.ks2ToKs4 ? "3 levels" : "3 or more levels", c.progressBands[1], c.progress});
        left.push_back({"2 levels", c.progressBands[2], c.progress});
        left.push_back({"1 levels", c.progressBands[3], c.progress});
        left.push_back({"less than 1 levels", c.progressBands[4], c.progress});
        left.push_back({});
        left.push_back({"Progression Materials quartiles", 0, -1, true});
        // Listed in the order of quartileBands, where index 0 is status "A" and index 3 is status
        // "D".
        const char *quartiles[] = {"Upper quartile", "Median", "Lower quartile", "Below lower quartile"};
        for (int i = 0; i < 4; ++i) left.push_back({quartiles[i], c.quartileBands[i], c.quartiles});

        std::vector<Part> right;
        if (r_.showTarlo)
            right = {{"TARLO points and percentiles", 0, -1, true},
                     {"Actual progress matches or exceeds expectations", c.resultAbove, c.comparable},
                     {"Actual progress is below expectations", c.resultBelow, c.comparable},
                     {"Percentile change above high threshold", c.pctlAbove, c.comparable},
                     {"Percentile change within thresholds", c.pctlWithin, c.comparable},
                     {"Percentile change below low threshold", c.pctlBelow, c.comparable}};
        // The loop runs over the left side, so a right side longer than the left would be cut
        // short. With TARLO there are at least 18 left lines against 6 on the right, and empty
        // parts fill the rest.
        for (std::size_t i = 0; i < left.size(); ++i) summaryLine(left[i], i < right.size() ? right[i] : Part{});
        t_.endGroup();
        // Without this reset the next group's summary would include this group's pupils.
        counts_ = {};
    }

    const GuidanceTableRequest &r_;
    dbf::Cursor &c_;
    analysis::CompDataNames names_;
    ReportTable t_;
    GuidanceGroupCounts counts_;
    std::string groupLine_;
};

}  // namespace

Cell guidanceShare(int count, int base) {
    if (base <= 0) return Cell::text("N/A");
    return Cell::percentage(count * 100.0 / base, 0);
}

// The same letter means different things in different bands, so the band is chosen first and the
// letter within it. A letter the band does not list gives an empty string.
std::string guidanceBandCaption(GuidanceBand band, char s, bool ks2ToKs4, const std::string &startKeyStage) {
    const char *missing = "Pupils missing specific start and/or end result";
    const char *outOfRange = "Pupils with one or more results out of range";
    switch (band) {
    case GuidanceBand::Progress:
        switch (s) {
        case 'A': return "Four or more whole levels of progress";
        case 'B': return ks2ToKs4 ? "Three whole levels of progress" : "Three or more whole levels of progress";
        case 'C': return "Two whole levels of progress";
        case 'D': return "One whole level of progress";
        case 'E': return "Less than one whole level of progress";
        case 'Y': return "Results exist but prior attainment not an NC Level";
        case 'Z': return missing;
        }
        // Ends the outer case for letters not matched above. Without it an "X" here would run on
        // into the quartile captions and take the one about unpublished quartiles.
        break;
    case GuidanceBand::Quartile:
        switch (s) {
        case 'A': return "Progress meets or exceeds Upper Quartile";
        case 'B': return "Progress meets or exceeds Median but is below Upper Quartile";
        case 'C': return "Progress meets or exceeds Lower Quartile but is below Median";
        case 'D': return "Progress below Lower Quartile";
        case 'X':
            return "Pupils for whose attainment at " + startKeyStage + " Progression Materials quartiles are not published";
        case 'Y': return "Results exist but prior attainment not an P Level";
        case 'Z': return missing;
        }
        break;
    case GuidanceBand::Percentile:
        switch (s) {
        case 'A': return "Percentile change above high threshold";
        case 'B': return "Percentile change within thresholds";
        case 'C': return "Percentile change below low threshold";
        case 'X': return outOfRange;
        case 'Z': return missing;
        }
        break;
    case GuidanceBand::Points:
        switch (s) {
        case 'A': return "Actual progress matches or exceeds expectations";
        case 'B': return "Actual progress below expectations";
        case 'X': return outOfRange;
        case 'Z': return missing;
        }
        break;
    case GuidanceBand::None: break;
    }
    return {};
}

// Tallies one pupil, narrowing step by step. With TARLO shown, the codes "B", "Y", "A", "X" add to
// pupils, progress, progressBands[1] and outOfRange, but not to quartiles or comparable.
void GuidanceGroupCounts::count(const std::string &prog, const std::string &qtl, const std::string &pctl,
                                const std::string &res, bool showTarlo) {
    ++pupils;
    // One "Z" among the four codes is enough to count the pupil as missing and nothing else, even
    // if another comparison could be made and its cell is filled in the row.
    if (prog == "Z" || qtl == "Z" || pctl == "Z" || res == "Z") {
        ++missing;
        return;
    }
    // A blank status still raises the base but no band, so the bands can add up to less than
    // progress.
    if (prog != "Y") {
        ++progress;
        if (!prog.empty() && prog[0] >= 'A' && prog[0] <= 'E') ++progressBands[prog[0] - 'A'];
    }
    // Independent of the progress test above: a pupil may count in both bases, in one or in
    // neither.
    if (qtl != "X" && qtl != "Y") {
        ++quartiles;
        if (!qtl.empty() && qtl[0] >= 'A' && qtl[0] <= 'D') ++quartileBands[qtl[0] - 'A'];
    }
    if (!showTarlo) return;
    // With TARLO shown, a pupil ends up in exactly one of missing, outOfRange and comparable, so
    // these three add up to pupils.
    if (pctl == "X" || res == "X") {
        ++outOfRange;
        return;
    }
    // Points and percentile tallies share this base, which is why the summary divides both sets by
    // comparable.
    ++comparable;
    if (res == "A") ++resultAbove;
    if (res == "B") ++resultBelow;
    if (pctl == "A") ++pctlAbove;
    if (pctl == "B") ++pctlWithin;
    if (pctl == "C") ++pctlBelow;
}

// The builder lives just for this call, and the table is returned by value.
ReportTable guidanceTable(const GuidanceTableRequest &request, dbf::Cursor &compData) {
    return GuidanceBuilder(request, compData).build();
}

}  // namespace tarlo::reports
