#pragma once
// `TfmTransitionMatrix` without its widgets: the pupils behind one bar of the key stage transition
// window counted by start result (rows) and end result (columns), in two grids (P-scale starts,
// NC starts), each cell coloured by the whole levels of progress or by the Progression Materials
// quartile band of the outcome, with the pupil list behind it for hints and drill-downs.
//
// The caller leaves CompData.dbf in GRPGCSENAM order, restricted to the bar's group, and fills
// TransitionParams; the quartile table is sought by its KSSUBJRES index.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/CompDataNames.h"
#include "core/table/ReportTable.h"

namespace tarlo::core {
class TableComponent;
struct LookupLists;
}  // namespace tarlo::core

namespace tarlo::analysis {

// What the caller sets before the matrix is made.
struct TransitionParams {
    std::string ColourMode = "Progress";  // "Progress" or "Quartiles": the colouring shown first
    std::string Subject;                  // code the quartile table is keyed by
    std::string SubjectName;              // shown and printed
    bool OfstedFilter = false;
    bool SplitByGcse = false;             // a KS4 end of "LL" or "MA": cells list by result basis
    std::string QuartileWarningText;
    std::string PopupHeading, PopupDescription;
    std::string ScopeText;
    int LearnerCount = 0;
    std::string StartKeyStage = "KS1", EndKeyStage = "KS2";
    bool endsAtTarget = false;
    bool laModule = false;
    // Where the pupil lines' whole names are read.
    CompDataNameSource names;

    // The window's texts and actions as the caller sets them.
    std::string caption;
    std::string header;
    std::string leftAxisInfo, topAxisInfo;
    bool progressEnabled = true, quartilesEnabled = true;
    std::string progressHint = "Colour-code transition matrix by number of levels of progress";
    std::string quartilesHint = "Colour-code transition matrix by Progression Materials quartile band for outcome";
    // The drill-down's pupil filter and the basis need put back after it.
    std::string pupilFilter;
    std::string basisNeed;
    // The printed title's parts.
    std::string transitionText, ncYearText, periodText;
    // The analysis note of each colouring (whole levels, quartile comparison).
    std::string progressNote, quartileNote;
};

using Rgb24 = std::uint32_t;  // 0xRRGGBB
namespace matrix_colours {
inline constexpr Rgb24 kLevel4 = 0xD3ED87, kLevel3 = 0xF493A4, kLevel2 = 0xC6A2F2, kLevel1 = 0xA2CBFD;
inline constexpr Rgb24 kWhite = 0xFFFFFF, kUq = 0x8AB5B4, kMed = 0xB1C199, kLq = 0x8288D2, kTeal = 0x008080;
}  // namespace matrix_colours

struct LegendItem {
    std::string caption;
    Rgb24 colour;
};

class TransitionMatrix {
public:
    static constexpr int kEnds = 25, kStarts = 22, kColumns = 26, kRows = 23;
    enum Grid { P = 0, Nc = 1 };

    // FormCreate: captions and grid sizes chosen from the lookups; everything counted empty.
    TransitionMatrix(const core::LookupLists &lookups, TransitionParams params);

    const TransitionParams &params() const { return params_; }
    bool quartileMode() const { return params_.ColourMode == "Quartiles"; }
    void setColourMode(bool quartiles) { params_.ColourMode = quartiles ? "Quartiles" : "Progress"; }
    bool ks2ToKs4() const { return params_.StartKeyStage == "KS2" && params_.EndKeyStage == "KS4"; }

    // Counts the rows of CompData.dbf from its first one (it stays where the walk leaves it).
    void LoadData(core::TableComponent &compData);
    // Colours one grid; the quartile table is sought in KSSUBJRES order (its order is put back).
    void CalculateGridCellColors(Grid grid, core::TableComponent &quartiles);

    int rowCount(Grid g) const { return rows_[g]; }
    int columnCount(Grid g) const { return columns_[g]; }
    // DrawGrid: captions in row 0 and column 0, counts elsewhere ("" for none).
    std::string cellText(Grid g, int column, int row) const;
    bool isCaption(int column, int row) const { return (row == 0) != (column == 0); }
    // A data cell with pupils: selectable, hinted, drilled down.
    bool hasPupils(Grid g, int column, int row) const;
    int count(Grid g, int column, int row) const;
    int total() const;
    Rgb24 colour(Grid g, int column, int row, bool quartiles) const;
    Rgb24 colour(Grid g, int column, int row) const { return colour(g, column, row, quartileMode()); }

    const std::vector<std::string> &pupilLines(Grid g, int column, int row) const;
    // The hover hint: the lead, 31 "=", the value part of each line.
    std::string cellHint(Grid g, int column, int row) const;
    // The drill-down list's caption ("P03 to 14") and the per-pupil window's caption.
    std::string cellCaption(Grid g, int column, int row) const;
    std::string dataWindowCaption(Grid g, int column, int row) const;

    // Both grids as one report table, as they print: the P grid's caption row and rows, then the
    // NC grid's, whose levels 1 and 2 each span three columns under the P sub-levels; captions
    // bold white on teal, counts as integers (none: an empty cell) on their colouring's colour.
    table::ReportTable table(bool quartiles) const;
    // The table column an NC grid column starts at, and how many it spans.
    static int ncTableColumn(int column) { return column <= 12 ? column : column == 13 ? 15 : column + 4; }
    static int ncTableSpan(int column) { return column == 12 || column == 13 ? 3 : 1; }

    // The legend of a colouring, top row first (`printed`: the report's wording).
    std::vector<LegendItem> legend(bool quartiles, bool printed = false) const;
    std::vector<LegendItem> legend() const { return legend(quartileMode()); }
    std::string colourCodingText() const;
    std::string quartileWarningText() const { return quartileMode() ? params_.QuartileWarningText : std::string(); }
    // The count line's caption of the printed matrix.
    std::string dataExistsText() const;
    std::string ofstedFilterText() const;

    // Start index of a grid row.
    int startIndex(Grid g, int row) const { return g == P ? row : row + 11; }

    // Everything a start or end caption maps to (exposed for tests).
    const std::vector<std::string> &rowCaptions() const { return rowCaptions_; }
    const std::vector<std::string> &columnCaptions(Grid g) const { return g == P ? captionsP_ : captionsNc_; }

private:
    int colourRow(Grid g, int row) const { return g == P ? row : row + 12; }
    bool inGrid(Grid g, int column, int row) const {
        return column >= 0 && row >= 0 && column < columns_[g] && row < rows_[g];
    }

    const core::LookupLists &lookups_;
    TransitionParams params_;
    std::array<int, 2> rows_{}, columns_{};
    std::vector<std::string> rowCaptions_;             // by start index - 1
    std::vector<std::string> captionsP_, captionsNc_;  // shown column captions, by end index - 1
    std::vector<std::string> levelCaptionsP_, levelCaptionsNc_;  // the results the colours are worked from
    std::array<std::array<int, kStarts + 1>, kEnds + 1> counts_{};
    std::array<std::array<std::vector<std::string>, kStarts + 1>, kEnds + 1> lists_{};
    std::array<std::array<Rgb24, kRows>, kColumns> progress_{}, quartile_{};
};

}  // namespace tarlo::analysis
