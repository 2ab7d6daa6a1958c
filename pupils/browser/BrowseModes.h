#pragma once
// The pupil browser's modes: the one vocabulary with which the program lists pupils and picks
// some of them. Each mode decides the table listed, its columns, captions, hints and buttons,
// what a double click does and what OK does.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo::pupils {

enum class BrowseMode {
    Browse,
    SelectForAssessment,
    ToPrint,
    CustomFilter,
    AddEvidence,
    SetExpectedLevels,
    TransferPupil,
    EditUpn,
    Delete,
    Leavers,
};
inline constexpr int kBrowseModeCount = 10;

// The mode's name as openers write it ("SelectForAssessment").
std::string_view browseModeName(BrowseMode mode);
std::optional<BrowseMode> browseModeNamed(std::string_view name);

// The table a mode lists.
enum class BrowseTable {
    ToPrint,        // the working list ToPrint.dbf, refilled from the current year
    Minus0Edit,     // the current year's editing copy
    Pupils,         // Pupils.dbf
    Minus1Leavers,  // the previous year's table
    Minus0,         // the current year's table
};

// What a double click (and, in most modes, OK) does.
enum class BrowseAction { BasicData, ToggleTick, ExportPupil, EditUpn, DeletePupil };

struct BrowseColumn {
    std::string field;
    int width = 0;  // in characters
    std::string title;
    bool tick = false;  // shown as a check box, the one column the user edits
};

// What the mode shows; `administrator` and `vornModule` decide the few entries that differ.
struct BrowseModeLook {
    BrowseTable table = BrowseTable::Minus0;
    std::string caption;
    std::vector<BrowseColumn> columns;
    BrowseAction doubleClick = BrowseAction::ToggleTick;
    int helpContext = 5070;
    std::string gridHint;
    std::string okCaption, okHint;
    std::string cancelCaption = "Close", cancelHint = "Close this form";
    bool tickColumn = false;
    bool selectButtons = false;    // sbSelectAll / sbDeselectAll
    bool selectionEnabled = true;  // the selection combo
    bool reportGroup = false;      // "ToPrint" only
    bool basisNeedGroup = false;
    // The custom filter the mode starts with ("SELECTED": only pupils selected for assessment).
    std::string customFilter;
};

BrowseModeLook browseModeLook(BrowseMode mode, bool administrator, bool vornModule, std::string_view yearMinus2Text,
                              std::string_view previousYear);

// The report tree of mode "ToPrint": node captions and the reports they produce. Without
// current-year targets the last-year target report is left out.
struct BrowseReportNode {
    std::string caption;
    std::string report;
};
std::vector<BrowseReportNode> browseReportTree(bool currentTargetsOn);

inline constexpr const char *kRecordingSheetReport = "IndividualPupilDataRecordingSheet";

}  // namespace tarlo::pupils
