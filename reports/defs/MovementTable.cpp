/*
 * Turns the comparison rows under a cursor into a report table, one row per pupil, with a summary
 * closing each group. Builder sets up the columns and group levels, then hands callbacks to
 * walkGroupedRows, which drives the rest. Each pupil row is formatted by addPupil, which also adds
 * it to the running counts; endGroup prints those counts and clears them for the next group. Two
 * one-letter status codes per row, one for percentiles and one for results, decide which cells are
 * filled, how they are coloured and where the pupil is counted.
 */
#include "reports/defs/MovementTable.h"

#include <cmath>

#include "analysis/GroupedRows.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/cursor/Cursor.h"

namespace tarlo::reports {

using namespace tarlo::table;
// The rows come from the comparison data (CompData.dbf).
namespace comp = tarlo::fields::CompData;

namespace {

// Matched by position with the values array in endGroup, so a caption added or moved here must be
// added or moved there too. The entries from index 4 on are the ones printed with a share.
const char *const kSummaryCaptions[] = {"Number of pupils in group",
                                        "Pupils missing specific start and/or end result",
                                        "Pupils with one or more results out of range",
                                        "Pupils for whom TARLO comparison possible",
                                        "Actual progress matches or exceeds expectations",
                                        "Actual progress is below expectations",
                                        "Percentile change above high threshold",
                                        "Percentile change within thresholds",
                                        "Percentile change below low threshold"};

std::string text(const dbf::Cursor &c, std::string_view field) { return core::trimmedRight(c.field(field).asText()); }
double number(const dbf::Cursor &c, std::string_view field) { return c.field(field).asNumber(); }

// A percentile as printed: blank without a result, "OOR" outside 3 to 97.
Cell percentile(const dbf::Cursor &c, std::string_view result, std::string_view field) {
    if (core::trimmed(c.field(result).asText()).empty()) return {};
    // Rounding comes before the range test, so 2.5 becomes 3 and is printed, while 97.5 becomes 98
    // and shows as "OOR".
    const long p = std::lround(number(c, field));
    if (p < 3 || p >= 98) return Cell::text("OOR");
    return Cell::integer(p);
}

// Good for one table: build() moves the result out, and the request and cursor are held by
// reference, so both must outlive the builder.
class Builder {
public:
    Builder(const MovementTableRequest &r, dbf::Cursor &c) : r_(r), c_(c), names_(r.names) {}

    ReportTable build() {
        t_.title = "Progress analysis report";
        t_.columns = {Column::text("Name", 256),
                      Column::text("Class", 66),
                      Column::text("NC Year", 46),
                      Column::text("Degree of learning difficulty", 56),
                      Column::text("Other need 1", 56),
                      Column::text("Other need 2", 56),
                      Column::level("Start result", 56),
                      Column::level("End result", 56),
                      Column::decimal("Actual progress in TARLO points", 66, 2),
                      Column::decimal("Expected progress in TARLO points", 66, 2),
                      Column::decimal("Difference in TARLO points", 66, 2),
                      Column::integer("Start percentile", 56),
                      Column::integer("End percentile", 56),
                      Column::integer("Percentile change", 56)};
        // Every group starts a page of its own, numbered from 1; its header row is the line over its pages.
        t_.levels = {GroupLevel{.name = r_.groupCaption.empty() ? "Group" : r_.groupCaption,
                                .newPage = true,
                                .restartPageNumbers = true,
                                .footer = false}};
        // The second level exists only when banding is on, the same condition under which the walk
        // gets its band callback below; the two must stay in step.
        if (byBand()) t_.levels.push_back(GroupLevel{.name = "Comparison band", .footer = false});
        // Ungrouped, the group callback gives the same empty string for each row, so the rows stay
        // together as one group.
        analysis::GroupedRowsWalk walk{
            .group = [this] { return r_.reportGroupField.empty() ? std::string() : text(c_, comp::GROUP_VAL.name); },
            .beginGroup = [this](const std::string &g) { t_.beginGroup(g, groupLine(g)); },
            .beginBand = [this](const std::string &b) { beginBand(b); },
            .endBand = [this] { t_.endGroup(); },
            .endGroup = [this] { endGroup(); },
            .row = [this] { addPupil(); }};
        if (byBand()) walk.band = [this] { return core::trimmed(c_.field(bandField()).asText()); };
        analysis::walkGroupedRows(c_, walk);
        // A member is not moved implicitly on return, so without std::move the whole table would
        // be copied.
        return std::move(t_);
    }

private:
    bool byBand() const { return r_.groupByPercentileBand || r_.groupByResultBand; }
    // If both band flags are set the percentile band wins, here as in the caption and the group
    // line.
    std::string_view bandField() const {
        return r_.groupByPercentileBand ? comp::PCTLSTATUS.name : comp::RESSTATUS.name;
    }

    void beginBand(const std::string &status) {
        // A blank status is passed as a space, which matches no case in movementBandCaption and so
        // gives an empty caption.
        t_.beginGroup(status, movementBandCaption(status.empty() ? ' ' : status[0], r_.groupByPercentileBand));
    }

    // Grouped by Class with value 4A and percentile bands this gives "Class: 4A - grouped by
    // percentile comparison band"; a blank value reads "Class: Null".
    std::string groupLine(const std::string &value) const {
        const char *byBandText = r_.groupByPercentileBand ? "percentile" : r_.groupByResultBand ? "points" : nullptr;
        if (r_.reportGroupField.empty())
            return byBandText ? std::string("Grouped by ") + byBandText + " comparison band" : std::string("No grouping");
        std::string line = r_.groupCaption + ": " + (value.empty() ? std::string("Null") : value);
        if (byBandText) line += std::string(" - grouped by ") + byBandText + " comparison band";
        return line;
    }

    void addPupil() {
        const std::string pctl = core::trimmed(c_.field(comp::PCTLSTATUS.name).asText());
        const std::string res = core::trimmed(c_.field(comp::RESSTATUS.name).asText());
        const double start = number(c_, comp::START.name), end = number(c_, comp::END.name),
                     expected = number(c_, comp::EXPECTED.name);
        // One cell per column: the size must match both the column list in build() and the
        // MovementColumn enum that indexes it. Cells not assigned below stay empty.
        std::vector<Cell> cells(14);

        std::string name = names_.of(c_);
        if (r_.schoolNumberBeforeName) name = text(c_, comp::SCHOOL_NUM.name) + ", " + name;
        cells[mcName] = Cell::text(name);
        // The colour of a name says why a pupil has no comparison; grouped by band, the band says it.
        if (!byBand()) {
            // Z is tested before X, the same precedence as in MovementGroupCounts::count, so a
            // pupil with one of each is shown, as well as counted, as missing a result.
            if (pctl == "Z" || res == "Z")
                cells[mcName] = cells[mcName].coloured(kMovementBlue);
            else if (pctl == "X" || res == "X")
                cells[mcName] = cells[mcName].coloured(kRed);
        }
        cells[mcClass] = Cell::text(text(c_, comp::CLASS.name));
        cells[mcNcYear] = Cell::text(text(c_, comp::NC_YEAR.name));
        cells[mcLearnDiff] = Cell::text(text(c_, comp::LEARN_DIFF.name));
        cells[mcOtherNeed1] = Cell::text(text(c_, comp::OTHERNEED1.name));
        cells[mcOtherNeed2] = Cell::text(text(c_, comp::OTHERNEED2.name));
        cells[mcStartLevel] = Cell::text(text(c_, comp::START_LVL.name));
        cells[mcEndLevel] = Cell::text(text(c_, comp::END_LVL.name));
        // Blank texts become truly empty cells. This runs before the score columns are filled, so
        // it touches only the text columns above.
        for (Cell &cell : cells)
            if (cell.type() == CellType::Text && cell.textValue().empty()) cell = {};

        // An X status is let through here, so that a score of -1 shows as "OOR" in the actual
        // progress column.
        if (pctl != "Z" && res != "Z") cells[mcActual] = progressCell(start, end);
        if (res != "Z" && res != "X") {
            // Expected progress and difference are left blank where progressCell would give "OOR";
            // numeric cells pass unchanged.
            const auto known = [](Cell c) { return c.type() == CellType::Text ? Cell() : c; };
            cells[mcExpected] = known(progressCell(start, expected));
            // Measured from the expected score to the end score: start 21, expected 27 and end 29
            // give actual +8.00, expected +6.00 and difference +2.00.
            cells[mcDifference] = known(progressCell(expected, end));
            if (res == "A") cells[mcDifference] = cells[mcDifference].coloured(kGreen);
            if (res == "B") cells[mcDifference] = cells[mcDifference].coloured(kRed);
        }
        cells[mcStartPercentile] = percentile(c_, comp::PG_RES_1.name, comp::START_PCTL.name);
        cells[mcEndPercentile] = percentile(c_, comp::PG_RES_2.name, comp::END_PCTL.name);
        if (pctl != "Z" && pctl != "X") {
            // Each percentile is rounded before subtracting, so the change agrees with the two
            // printed figures: 40.4 and 45.5 print as 40 and 46, giving +6, where rounding the raw
            // difference of 5.1 would give 5.
            const long change =
                std::lround(number(c_, comp::END_PCTL.name)) - std::lround(number(c_, comp::START_PCTL.name));
            Cell c = Cell::integer(change).withSign(true);
            if (pctl == "A") c = c.coloured(kGreen);
            if (pctl == "B") c = c.coloured(kMovementOrange);
            if (pctl == "C") c = c.coloured(kRed);
            cells[mcPercentileChange] = c;
        }
        counts_.count(pctl, res);
        // Remembered from the row so that endGroup can name the group without relying on where the
        // cursor stands by then.
        lastGroupValue_ = text(c_, comp::GROUP_VAL.name);
        t_.addRow(std::move(cells));
    }

    // Closes the open group with its summary.
    void endGroup() {
        const std::string title = r_.reportGroupField.empty()
                                      ? "Summary for " + r_.scope
                                      : "Summary for " + r_.groupCaption + " " + lastGroupValue_;
        // An empty row sets the summary apart from the pupils above it.
        summary({});
        summary({Cell::text(title)}).style.bold = true;
        const MovementGroupCounts &c = counts_;
        // Same order as kSummaryCaptions; the loop below relies on nine entries in both.
        const int values[] = {c.all, c.missing, c.outOfRange, c.comparable, c.resultMeets,
                              c.resultBelow, c.percentileAbove, c.percentileWithin, c.percentileBelow};
        for (int i = 0; i < 9; ++i) {
            std::vector<Cell> cells = {Cell::text(kSummaryCaptions[i]), Cell::integer(values[i])};
            // The first four lines are plain head counts; the later ones are shares of the
            // comparable pupils, not of the whole group.
            if (i >= 4) cells.push_back(movementShare(values[i], c.comparable));
            summary(std::move(cells));
        }
        t_.endGroup();
        // Without this reset the next group's summary would include the pupils of this one.
        counts_ = {};
    }

    // Returns the stored row so the caller can style it; use the reference at once, before another
    // row is added.
    TableRow &summary(std::vector<Cell> cells) {
        TableRow row;
        row.kind = RowKind::Summary;
        row.cells = std::move(cells);
        return t_.addRow(std::move(row));
    }

    const MovementTableRequest &r_;
    dbf::Cursor &c_;
    analysis::CompDataNames names_;
    ReportTable t_;
    MovementGroupCounts counts_;
    std::string lastGroupValue_;
};

}  // namespace

// A pupil lands in exactly one of missing, outOfRange or comparable, so those three add up to all.
// A comparable pupil is then counted separately by result and by percentile: res "A" with pctl "C"
// raises both resultMeets and percentileBelow.
void MovementGroupCounts::count(const std::string &pctl, const std::string &res) {
    ++all;
    if (pctl == "Z" || res == "Z") {
        ++missing;
        return;
    }
    if (pctl == "X" || res == "X") {
        ++outOfRange;
        return;
    }
    ++comparable;
    if (res == "A") ++resultMeets;
    if (res == "B") ++resultBelow;
    if (pctl == "A") ++percentileAbove;
    if (pctl == "B") ++percentileWithin;
    if (pctl == "C") ++percentileBelow;
}

// A score of -1 outranks a missing one: 0 and 27 give an empty cell, but 0 and -1 give "OOR".
Cell progressCell(double startScore, double endScore) {
    if (startScore > 0 && endScore > 0) return Cell::decimal(endScore - startScore, 2).withSign();
    if (startScore != -1 && endScore != -1) return {};
    return Cell::text("OOR");
}

Cell movementShare(int count, int comparable) {
    if (comparable <= 0) return {};
    // The 100.0 keeps the division in floating point: 2 of 3 is 66.67, where whole-number division
    // would cut it to 66.
    return Cell::percentage(count * 100.0 / comparable, 0);
}

// Only percentiles have a C band, so C by result gives an empty caption, as does an unknown
// status. X and Z read the same for both kinds.
std::string movementBandCaption(char status, bool byPercentile) {
    switch (status) {
    case 'A': return byPercentile ? "Percentile change above high threshold" : "Actual progress matches or exceeds expectations";
    case 'B': return byPercentile ? "Percentile change within thresholds" : "Actual progress is below expectations";
    case 'C': return byPercentile ? "Percentile change below low threshold" : std::string();
    case 'X': return "Pupils with one or more results out of range";
    case 'Z': return "Pupils missing specific start and/or end result";
    default: return {};
    }
}

ReportTable movementTable(const MovementTableRequest &request, dbf::Cursor &compData) {
    return Builder(request, compData).build();
}

}  // namespace tarlo::reports
