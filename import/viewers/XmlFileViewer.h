#pragma once
// The XML file viewers: read-only windows that show what a CTF, B Squared or BAREonline file
// holds before it is imported. One logic class serves the four viewers; a configuration gives
// each its captions, mapping file and grids. A grid shows one record set: a top-level set whole,
// a nested set for the current record of its master's grid.
//
// Sorting follows the suite's grids: clicking a column title sorts by it ascending, again
// descending, then ascending again, through an index named "<field>__IdxA" or "<field>__IdxD";
// the sorted column's title is red with an arrow for the direction. "Remove indexing" drops every
// sort (file order), "Default indexing" puts each grid's default sort back.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "import/common/XmlRecordSets.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::imports {

struct ViewerColumn {
    std::string field;
    std::string title;  // empty: the field's name
};

struct ViewerGrid {
    std::string set;  // the record set in the mapping
    std::string box;  // the group box's caption; empty when it shares the box of the grid before
    std::vector<ViewerColumn> columns;
    std::string defaultSort;  // field, empty for none
    bool defaultDescending = false;
    bool titleClick = true;   // clicking a title sorts
    bool handCursor = true;   // the hand pointer over the title row
    std::vector<std::pair<std::string, std::string>> filter;  // field = value, always on
};

struct ViewerConfig {
    std::string action;  // the main window's action that opens it
    int helpContext = 0;  // the action's, carried by the viewer's message boxes
    std::string caption;
    std::string loadButton;
    std::string dialogTitle;
    std::string mappingFile;
    int width = 700, height = 700;
    bool fitWidthToResults = false;  // the window's width follows the results grid's titles
    int focusGrid = 1;               // the pupils grid
    std::string parseSeparator = "' - process ";
    std::string parseAdvice;  // the last paragraph of the parse message
    std::vector<ViewerGrid> grids;
};

// The four viewers.
const ViewerConfig &ctfPupilViewer();
const ViewerConfig &ctfResultsViewer();
const ViewerConfig &bSquaredViewer();
const ViewerConfig &bareOnlineViewer();
const std::vector<const ViewerConfig *> &allViewers();

inline constexpr const char *kPleaseSelectAFile = "Please select a file.";
inline constexpr const char *kRemoveIndexing = "Remove indexing";
inline constexpr const char *kDefaultIndexing = "Default indexing";
inline constexpr const char *kCannotSort = "This field cannot be used for sorting.";

enum class TitleArrow { None, Ascending, Descending };

class XmlFileViewer {
public:
    // `mappingFolder` holds the mapping files; `iniFolder` the TARLO.INI that may set the import
    // file limit (the same folder when not given).
    XmlFileViewer(const ViewerConfig &config, ui::UserInterface &ui, std::string mappingFolder,
                  std::string iniFolder = {});

    const ViewerConfig &config() const { return config_; }

    // The load button: the file dialog, then load(). Nothing changes when the dialog is cancelled
    // but the label and the emptied grids.
    void Button1Click(const CancelCheck &cancel = {});
    // Reads a file into the grids; false after showing the parse message (the grids stay empty).
    bool load(const std::string &path, const CancelCheck &cancel = {});
    // The label's full text: "Please select a file." or the chosen path (the window shortens it).
    const std::string &fileLabel() const { return fileLabel_; }
    bool loaded() const { return sets_.has_value(); }

    std::size_t gridCount() const { return grids_.size(); }
    // The view of a grid: its rows in their current order; null before a file is loaded.
    const RecordSetView *view(std::size_t grid) const;
    std::optional<std::size_t> currentRow(std::size_t grid) const;
    // Moves a grid to a row; the grids below it follow.
    void setCurrentRow(std::size_t grid, std::size_t row);

    // A column title clicked: sorts when the grid allows it and a file is loaded.
    void GridTitleButtonClick(std::size_t grid, std::size_t column);
    bool titleRed(std::size_t grid, std::size_t column) const;
    TitleArrow titleArrow(std::size_t grid, std::size_t column) const;

    void btnResetSortClick();
    const std::string &resetCaption() const { return resetCaption_; }

    // The suite's sort of a record set by a field: ascending, or descending when the set is
    // ascending by that field already. False when the field is unknown.
    static bool SortCustomClientDataSet(RecordSetView &view, const std::string &field);

private:
    struct Grid {
        int set = -1;
        int masterGrid = -1;
        std::vector<int> fields;  // column -> field index
        std::unique_ptr<RecordSetView> view;
        const XmlRecord *current = nullptr;
    };
    void close();
    void applyDefaultSorts();
    void removeSorts();
    void follow(std::size_t grid);  // refreshes the grids below `grid` from its current row

    const ViewerConfig &config_;
    ui::UserInterface &ui_;
    std::string mappingFolder_, iniFolder_;
    RecordMapping mapping_;
    std::optional<XmlRecordSets> sets_;
    std::vector<Grid> grids_;
    std::string fileLabel_ = kPleaseSelectAFile;
    std::string resetCaption_ = kRemoveIndexing;
};

}  // namespace tarlo::imports
