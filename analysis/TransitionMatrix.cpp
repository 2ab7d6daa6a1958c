/*
 * Builds two matrices of pupil counts by start and end result, and answers for their cells when
 * they are drawn, hinted, printed or drilled into. The constructor fixes sizes and captions,
 * LoadData adds a count and a text line per pupil, and CalculateGridCellColors works out both
 * colourings of one grid. The two grids share the count and list arrays, indexed by end and then
 * start, with the NC starts following the P starts. In the colour arrays the NC grid sits one row
 * further down, which leaves room for its own caption row.
 */
#include "analysis/TransitionMatrix.h"

#include <algorithm>
#include <cstdlib>

#include "core/base/Text.h"
#include "core/conversions/Calculate.h"
#include "core/LookupLists.h"
#include "core/modules/TableComponent.h"

namespace tarlo::analysis {

namespace {

using namespace matrix_colours;

// Without an '=' find gives npos, and substr then returns the whole entry as the name.
std::string nameOf(const std::string &entry) { return entry.substr(0, entry.find('=')); }
std::string valueOf(const std::string &entry) {
    const auto eq = entry.find('=');
    return eq == std::string::npos ? std::string() : entry.substr(eq + 1);
}

// The value of the first "name=value" entry with this name; -1 when none.
int lookupNumber(const std::vector<std::string> &list, const std::string &name) {
    for (const std::string &e : list)
        if (nameOf(e) == name) {
            // A blank value counts as missing and ends the search, so a later entry of the same
            // name is not consulted. Text that does not begin with a number gives 0 from atoi, not
            // -1.
            const std::string v = core::trimmed(valueOf(e));
            return v.empty() ? -1 : std::atoi(v.c_str());
        }
    return -1;
}

// A null result tells LoadData to leave the quartile out of the pupil's line altogether, unlike
// "X", which is printed as N/A.
const char *quartileWord(const std::string &status) {
    if (status == "A") return "UQ";
    if (status == "B") return "MED";
    if (status == "C") return "LQ";
    if (status == "D") return "<LQ";
    if (status == "X") return "N/A";
    return nullptr;
}

}  // namespace

// The lookups are kept by reference and must outlive the matrix. The body reads params_
// throughout, because params has already been moved from.
TransitionMatrix::TransitionMatrix(const core::LookupLists &lookups, TransitionParams params)
    : lookups_(lookups), params_(std::move(params)) {
    // The arrays start as zeros, which as 0xRRGGBB is black, so cells that are never coloured need
    // white set here.
    for (auto &column : progress_) column.fill(kWhite);
    for (auto &column : quartile_) column.fill(kWhite);

    // Row captions by start index: entry k - 1 is the result whose start index is k.
    const std::vector<std::string> &starts = params_.StartKeyStage == "KS1"   ? lookups.PgKs1Index
                                             : params_.StartKeyStage == "KS2" ? lookups.PgKs2Index
                                                                              : lookups.PgKs3Index;
    for (const std::string &e : starts) {
        // An entry with value 3 grows the list to three captions and fills position 2; indexes
        // that no entry names stay empty. When two names share an index, the first non-empty one
        // is kept. Values outside 1 to kStarts are dropped, including the 0 that atoi gives for
        // text.
        const int k = std::atoi(core::trimmed(valueOf(e)).c_str());
        if (k < 1 || k > kStarts) continue;
        if (static_cast<int>(rowCaptions_.size()) < k) rowCaptions_.resize(static_cast<std::size_t>(k));
        if (rowCaptions_[static_cast<std::size_t>(k - 1)].empty()) rowCaptions_[static_cast<std::size_t>(k - 1)] = nameOf(e);
    }
    levelCaptionsP_ = lookups.TransitionPResults;
    levelCaptionsNc_ = lookups.TransitionNcResults;
    // Only the shown captions change for a GCSE end. The level captions are kept beside them
    // because the colouring looks those up in PgResultLevelMap.
    const bool gcse = params_.EndKeyStage == "KS4" && (params_.Subject == "LL" || params_.Subject == "MA");
    captionsP_ = gcse ? lookups.TransitionPGcseResults : levelCaptionsP_;
    captionsNc_ = gcse ? lookups.TransitionNcGcseResults : levelCaptionsNc_;

    // Sizes include the caption row and column: 12 rows hold starts 1 to 11, and 7 NC rows hold
    // starts 12 to 17. The largest column count, 26, gives ends 1 to 25, which is kEnds.
    rows_[P] = 12;
    rows_[Nc] = params_.StartKeyStage == "KS1" ? 7 : params_.StartKeyStage == "KS2" ? 6 : 9;
    if (gcse)
        columns_ = {26, 22};
    else if (params_.EndKeyStage == "KS2")
        columns_ = {21, 17};
    else
        columns_ = {24, 20};

    // The caption row of each grid is teal in both colourings; so is every row caption.
    for (Grid g : {P, Nc}) {
        // Both loops begin at 1, so the corner cell of each grid stays white.
        for (int c = 1; c < columns_[g]; ++c) progress_[c][colourRow(g, 0)] = quartile_[c][colourRow(g, 0)] = kTeal;
        for (int r = 1; r < rows_[g]; ++r) progress_[0][colourRow(g, r)] = quartile_[0][colourRow(g, r)] = kTeal;
    }
}

// Counts and lists are added to and not cleared first, so the method is meant to run once on a
// newly made matrix.
void TransitionMatrix::LoadData(core::TableComponent &data) {
    const char *const headings[3][3] = {
        {"Pupils for whom KS4 result based on GCSE result", "Pupils for whom KS4 result based on P Level or NC Level",
         "Pupils for whom KS4 result basis undefined"},
        {"Pupils for whom KS4 target based on predicted GCSE grade",
         "Pupils for whom KS4 target based on P Level or NC Level", "Pupils for whom KS4 target basis undefined"}};
    const auto &h = headings[params_.endsAtTarget ? 1 : 0];
    const int recno = data.fieldIndex("RECNO"), school = data.fieldIndex("SCHOOL_NUM"),
              ld = data.fieldIndex("LEARN_DIFF"),
              on1 = data.fieldIndex("OTHERNEED1"), on2 = data.fieldIndex("OTHERNEED2"),
              start = data.fieldIndex("START_LVL"), end = data.fieldIndex("END_LVL"),
              prog = data.fieldIndex("PROGSTATUS"), qtl = data.fieldIndex("QTLSTATUS"),
              idx1 = data.fieldIndex("PG_IDX_1"), idx2 = data.fieldIndex("PG_IDX_2"),
              res1 = data.fieldIndex("PG_RES_1"), res2 = data.fieldIndex("PG_RES_2"),
              lvl1 = data.fieldIndex("PG_LVL_1"), lvl2 = data.fieldIndex("PG_LVL_2"),
              gcse = data.fieldIndex("USES_GCSE");
    auto text = [&data](int i) { return core::trimmed(data.field(i).asText()); };
    auto number = [&data](int i) { return static_cast<int>(data.field(i).asNumber()); };

    std::array<std::array<bool, kStarts + 1>, kEnds + 1> due{};
    // "$$" differs from "A", "B" and a blank, so a first row with one of these opens a run and
    // makes its heading due in each cell.
    std::string run = "$$", heading;
    CompDataNames names(params_.names);
    for (bool on = data.first(); on && !data.eof(); on = data.next()) {
        const std::string uses = text(gcse);
        // Each change of USES_GCSE makes the heading due again everywhere, so rows of one basis
        // must lie together or headings repeat within a cell. The test comes before the skips
        // below, so a skipped row can still open a run.
        if (uses != run) {
            run = uses;
            heading = uses == "A" ? h[0] : uses == "B" ? h[1] : h[2];
            for (auto &column : due) column.fill(true);
        }
        if (text(start).empty() || text(end).empty()) continue;
        // The colour mode at loading time picks the field tested, so a later setColourMode changes
        // the colours but not which pupils were counted.
        if (params_.OfstedFilter && text(quartileMode() ? qtl : prog) == "Y") continue;
        const int s = number(idx1), e = number(idx2);
        // Only a start and end inside one of the two grids is counted.
        const bool pRow = s >= 1 && s < rows_[P] && e >= 1 && e < columns_[P];
        // With 7 NC rows start 17 passes, as 17 - 11 = 6 is below 7, and start 18 is rejected.
        // These bounds also keep the indexes inside counts_ and lists_.
        const bool ncRow = s >= rows_[P] && s - 11 < rows_[Nc] && e >= 1 && e < columns_[Nc];
        if (!pRow && !ncRow) continue;
        ++counts_[e][s];
        std::vector<std::string> &list = lists_[e][s];
        // Only the higher ends are split by basis. The limit is 17 for P starts and 13 for NC
        // starts because NC end 14 is printed in table column 18, level with P end 18. A heading
        // is a list entry but not a pupil, so a split list is longer than its count.
        const bool split = params_.SplitByGcse && (e > 17 || (s > 11 && e > 13));
        if (split && due[e][s]) {
            list.push_back("ResultType=" + heading);
            due[e][s] = false;
        }
        // The part before the first '=' carries the record number, or "ResultType" for a heading;
        // cellHint cuts it off and shows the rest.
        std::string line = std::to_string(static_cast<long long>(data.field(recno).asNumber())) + "=";
        if (split) line += "    ";
        if (params_.laModule) line += text(school) + ", ";
        line += names.of(data) + " " + core::DescribePupilNeeds(text(ld), text(on1), text(on2)) + ":";
        const int levels = number(lvl2) - number(lvl1);
        // A difference of 1 or -1 takes the singular "Lvl"; 0 and larger steps take "Lvls".
        line += "     PM: " + text(res1) + " to " + text(res2) + ", " + core::WithPlusSign(std::to_string(levels)) +
                (std::abs(levels) == 1 ? " Lvl" : " Lvls");
        if (const char *word = quartileWord(text(qtl))) line += std::string(", ") + word;
        list.push_back(std::move(line));
    }
}

// The start caption of a row and the caption of each end are turned into level numbers, whose
// difference picks the progress colour. The quartile colour comes from a record sought for the
// start result; when the table is closed or has no such record, the row keeps the quartile colours
// it already had.
void TransitionMatrix::CalculateGridCellColors(Grid g, core::TableComponent &quartiles) {
    const std::string subject = core::padRight(params_.Subject, 10);
    const std::string keptOrder = quartiles.isOpen() ? quartiles.order() : std::string();
    // The seek in the loop relies on this order. The caller's order is noted first and set again
    // at the end, unless it was empty.
    if (quartiles.isOpen()) quartiles.setOrder("KSSUBJRES");
    const int lqField = quartiles.isOpen() ? quartiles.fieldIndex("PG_LQ_RES") : -1;
    const int medField = quartiles.isOpen() ? quartiles.fieldIndex("PG_MED_RES") : -1;
    const int uqField = quartiles.isOpen() ? quartiles.fieldIndex("PG_UQ_RES") : -1;
    for (int r = 1; r < rows_[g]; ++r) {
        const int start = startIndex(g, r);
        const std::string caption = start <= static_cast<int>(rowCaptions_.size())
                                        ? rowCaptions_[static_cast<std::size_t>(start - 1)]
                                        : std::string();
        const int level = lookupNumber(lookups_.PgResultLevelMap, caption);
        const bool nc = level >= 12;
        int lq = -1, med = -1, uq = -1;
        // The key is built from fixed widths: KS1 to KS2 in MA gives 6 characters of key stages,
        // 10 of subject and 4 of start result, 20 in all. An empty caption is not sought.
        if (quartiles.isOpen() && !caption.empty() &&
            quartiles.seek(params_.StartKeyStage + params_.EndKeyStage + subject + core::padRight(caption, 4))) {
            const std::vector<std::string> &ends = nc ? lookups_.PgNcIndex : lookups_.PgPIndex;
            // The quartile results are translated into end indexes, so that they can be compared
            // directly with the column number.
            lq = lookupNumber(ends, core::trimmed(quartiles.field(lqField).asText()));
            med = lookupNumber(ends, core::trimmed(quartiles.field(medField).asText()));
            uq = lookupNumber(ends, core::trimmed(quartiles.field(uqField).asText()));
        }
        const int row = colourRow(g, r);
        const std::vector<std::string> &endCaptions = nc ? levelCaptionsNc_ : levelCaptionsP_;
        for (int c = 1; c < columns_[g]; ++c) {
            const std::string endCaption =
                c - 1 < static_cast<int>(endCaptions.size()) ? endCaptions[static_cast<std::size_t>(c - 1)] : "";
            // From level 3 to level 5 the difference is 2, giving kLevel2. A difference of 4 has
            // its own colour only for KS2 to KS4 and otherwise counts as 3 or more; zero or a loss
            // stays white.
            const int d = lookupNumber(lookups_.PgResultLevelMap, endCaption) - level;
            Rgb24 p = kWhite;
            if (ks2ToKs4() && d >= 4)
                p = kLevel4;
            else if (d >= 3)
                p = kLevel3;
            else if (d == 2)
                p = kLevel2;
            else if (d == 1)
                p = kLevel1;
            progress_[c][row] = p;
            // One unresolved boundary leaves the whole row's quartile colours alone. Testing runs
            // from the highest band down: with lq 4, med 6 and uq 8, column 7 is median, column 4
            // lower quartile and column 3 white.
            if (lq >= 0 && med >= 0 && uq >= 0)
                quartile_[c][row] = c >= uq ? kUq : c >= med ? kMed : c >= lq ? kLq : kWhite;
        }
    }
    if (quartiles.isOpen() && !keptOrder.empty()) quartiles.setOrder(keptOrder);
}

std::string TransitionMatrix::cellText(Grid g, int column, int row) const {
    if (!inGrid(g, column, row) || (row == 0 && column == 0)) return {};
    if (row == 0) {
        const std::vector<std::string> &c = columnCaptions(g);
        // A caption list may be shorter than the grid, in which case the extra columns have blank
        // captions.
        return column - 1 < static_cast<int>(c.size()) ? c[static_cast<std::size_t>(column - 1)] : "";
    }
    if (column == 0) {
        const int s = startIndex(g, row);
        return s <= static_cast<int>(rowCaptions_.size()) ? rowCaptions_[static_cast<std::size_t>(s - 1)] : "";
    }
    const int n = count(g, column, row);
    return n > 0 ? std::to_string(n) : std::string();
}

// Answering 0 for captions and for positions outside the grid protects the array access.
// hasPupils, pupilLines and cellHint all rely on it for their own bounds.
int TransitionMatrix::count(Grid g, int column, int row) const {
    if (!inGrid(g, column, row) || column == 0 || row == 0) return 0;
    return counts_[static_cast<std::size_t>(column)][static_cast<std::size_t>(startIndex(g, row))];
}

bool TransitionMatrix::hasPupils(Grid g, int column, int row) const { return count(g, column, row) > 0; }

// LoadData adds each accepted row to exactly one cell, so the sum is the number of rows accepted.
int TransitionMatrix::total() const {
    int n = 0;
    for (const auto &column : counts_)
        for (int v : column) n += v;
    return n;
}

Rgb24 TransitionMatrix::colour(Grid g, int column, int row, bool quartiles) const {
    if (!inGrid(g, column, row)) return kWhite;
    const auto &a = quartiles ? quartile_ : progress_;
    return a[static_cast<std::size_t>(column)][static_cast<std::size_t>(colourRow(g, row))];
}

const std::vector<std::string> &TransitionMatrix::pupilLines(Grid g, int column, int row) const {
    // A reference is returned, so the empty answer needs an object that outlives the call.
    static const std::vector<std::string> none;
    if (!hasPupils(g, column, row)) return none;
    return lists_[static_cast<std::size_t>(column)][static_cast<std::size_t>(startIndex(g, row))];
}

std::string TransitionMatrix::cellHint(Grid g, int column, int row) const {
    if (!hasPupils(g, column, row)) return {};
    std::string text = "Double-click chart mark to drill down to pupil results\r" + std::string(31, '=');
    for (const std::string &line : pupilLines(g, column, row)) {
        // Only the first '=' separates, so a later one in the text is still shown.
        const auto eq = line.find('=');
        text += '\r';
        text += eq == std::string::npos ? line : line.substr(eq + 1);
    }
    return text;
}

std::string TransitionMatrix::cellCaption(Grid g, int column, int row) const {
    return cellText(g, 0, row) + " to " + cellText(g, column, 0);
}

std::string TransitionMatrix::dataWindowCaption(Grid g, int column, int row) const {
    std::string c = params_.PopupHeading + ", " + cellCaption(g, column, row);
    if (params_.OfstedFilter) c += quartileMode() ? ", prior P Levels only" : ", prior NC Levels only";
    return c + ": " + params_.PopupDescription;
}

table::ReportTable TransitionMatrix::table(bool quartiles) const {
    auto rgb = [](Rgb24 c) {
        return table::Rgb{std::uint8_t((c >> 16) & 0xFF), std::uint8_t((c >> 8) & 0xFF), std::uint8_t(c & 0xFF)};
    };
    table::ReportTable t;
    t.title = params_.transitionText + " for '" + params_.SubjectName + "'";
    // The P grid is the wider in each layout, so its columns make the table. With 26 of them, the
    // last NC column, 21, lands on table column 25.
    for (int c = 0; c < columns_[P]; ++c) {
        table::Column column = table::Column::text(c == 0 ? "Start" : "End " + std::to_string(c), 36, false);
        column.alignment = table::Align::Center;
        t.columns.push_back(column);
    }
    for (Grid g : {P, Nc}) {
        for (int r = 0; r < rows_[g]; ++r) {
            std::vector<table::Cell> cells(t.columns.size());
            for (int c = 0; c < columns_[g]; ++c) {
                const int at = g == P ? c : ncTableColumn(c);
                if (at >= static_cast<int>(cells.size())) continue;
                table::Cell cell;
                if (isCaption(c, r)) {
                    cell = table::Cell::text(cellText(g, c, r)).bold().coloured(rgb(kWhite));
                } else if (r > 0) {
                    const int n = count(g, c, r);
                    if (n > 0) cell = table::Cell::integer(n);
                }
                if (r > 0 || c > 0) cell = cell.on(rgb(colour(g, c, r, quartiles)));
                // NC columns 12, 13 and 14 start at table columns 12, 15 and 18, so the two spans
                // of three meet without a gap. The table cells beneath a span stay empty.
                if (g == Nc) cell = cell.spanning(ncTableSpan(c));
                cells[static_cast<std::size_t>(at)] = cell;
            }
            t.addRow(std::move(cells));
        }
    }
    return t;
}

// These captions restate the cut-offs in CalculateGridCellColors, so the two must change together.
std::vector<LegendItem> TransitionMatrix::legend(bool quartiles, bool printed) const {
    if (quartiles)
        return {{"Upper quartile", kUq}, {"Median", kMed}, {"Lower quartile", kLq}, {"Below lower quartile", kWhite}};
    if (ks2ToKs4())
        return {{"4 or more levels", kLevel4},
                {"3 levels", kLevel3},
                {"2 levels", kLevel2},
                {"1 level", kLevel1},
                {"Less than 1 level", kWhite}};
    // The printed legend of the shorter transitions reads "1 levels", as the printed matrix always has.
    return {{"3 or more levels", kLevel3},
            {"2 levels", kLevel2},
            {printed ? "1 levels" : "1 level", kLevel1},
            {"Less than 1 level", kWhite}};
}

std::string TransitionMatrix::colourCodingText() const {
    return quartileMode() ? "Colour-coding based on Progression Materials quartile band for outcome"
                          : "Colour-coding based on number of whole levels of progress";
}

std::string TransitionMatrix::dataExistsText() const {
    if (!params_.OfstedFilter) return "Pupils for whom progress can be calculated";
    return quartileMode() ? "Prior P Levels for which PM quartiles exist"
                          : "Prior NC Levels where progress can be calculated";
}

std::string TransitionMatrix::ofstedFilterText() const {
    // An empty text means that no filter applies, whatever the colour mode.
    if (!params_.OfstedFilter) return {};
    return quartileMode() ? "Transitions displayed only where prior attainment is a P Level"
                          : "Transitions displayed only where prior attainment is an NC Level";
}

}  // namespace tarlo::analysis
