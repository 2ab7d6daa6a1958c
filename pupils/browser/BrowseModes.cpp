/*
 * Turns a browser mode into plain data that the browser can follow without knowing the modes
 * itself. The mode's number indexes the name table, and the same value picks a branch that
 * overwrites the defaults of a BrowseModeLook. The flags and year texts come in as arguments and
 * the functions share only the constant name table, so a call depends on nothing but its
 * arguments. The report tree is built separately and is meant for the print mode, whose look turns
 * on the report group.
 */
#include "pupils/browser/BrowseModes.h"

#include <array>

namespace tarlo::pupils {

namespace {

// Entries must stand in the order of the BrowseMode enumerators, since both lookups convert
// between index and enumerator by a cast. A name too many does not compile, but a missing one
// leaves an empty string at the end, which a search for an empty name would then match.
constexpr std::array<std::string_view, kBrowseModeCount> kNames = {"Browse",        "SelectForAssessment",
                                                                   "ToPrint",       "CustomFilter",
                                                                   "AddEvidence",   "SetExpectedLevels",
                                                                   "TransferPupil", "EditUpn",
                                                                   "Delete",        "Leavers"};

}  // namespace

// An enumerator's number is its index: BrowseMode::ToPrint is 2 and gives "ToPrint". A value
// outside the table makes at() throw std::out_of_range.
std::string_view browseModeName(BrowseMode mode) { return kNames.at(static_cast<std::size_t>(mode)); }

// The match is exact, including case: "Delete" gives index 8 and so BrowseMode::Delete, while
// "delete" or an empty name gives nullopt.
std::optional<BrowseMode> browseModeNamed(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<BrowseMode>(i);
    return std::nullopt;
}

BrowseModeLook browseModeLook(BrowseMode mode, bool administrator, bool vornModule, std::string_view yearMinus2Text,
                              std::string_view previousYear) {
    // Starts from the struct's defaults, so a branch sets just what differs: a double click
    // toggles the tick, and the cancel button reads "Close", unless the branch says otherwise.
    BrowseModeLook l;
    // The flag changes the heading alone; the column still reads FULLNAME.
    const BrowseColumn name{"FULLNAME", 30, vornModule ? "Vorn module Pupil ID" : "Name"};
    const BrowseColumn year{"NC_YEAR", 3, "Year"};
    const BrowseColumn cls{"CLASS", 7, "Class"};
    // Used by the modes that list the Pupils table. Its name heading does not depend on
    // `vornModule`.
    const std::vector<BrowseColumn> person = {
        {"FULLNAME", 30, "Name"}, {"SEX", 3, "Gender"}, {"DOB", 7, "Date of Birth"}, {"UPN", 10, "UPN"}};
    // Replaces the whole column list and turns on the tick column and select buttons together. The
    // double click is left at its ToggleTick default, which suits a list that is ticked.
    auto ticked = [&](std::string title, int width) {
        l.columns = {name, year, cls, {"TO_PRINT", width, std::move(title), true}};
        l.tickColumn = true;
        l.selectButtons = true;
    };
    const std::string selectOrDeselect = "Double-click a pupil to select or de-select";
    // There is no default branch, so a value without a case would return the bare defaults with no
    // columns; a new mode needs a case here and a name in kNames.
    switch (mode) {
    case BrowseMode::Browse:
        l.table = BrowseTable::Minus0Edit;
        l.caption = "Browse pupils selected for TARLO assessment";
        l.columns = {name, year, cls};
        l.doubleClick = BrowseAction::BasicData;
        l.helpContext = 5070;
        l.gridHint = administrator ? "Double-click a pupil to edit" : "Double-click a pupil to view";
        // Only the wording follows `administrator`; the double click stays BasicData for both
        // kinds of user.
        l.okCaption = administrator ? "Edit" : "View";
        l.okHint = administrator ? "Edit basic pupil data for the currently selected pupil"
                                 : "View basic pupil data for the currently selected pupil";
        l.customFilter = "SELECTED";
        break;
    case BrowseMode::SelectForAssessment:
        l.table = BrowseTable::Minus0;
        l.caption = "Select pupils for TARLO assessment";
        // Written out instead of calling ticked() because this list has an extra SEN column. No
        // "SELECTED" filter is preset either, as pupils not yet selected must be offered for
        // ticking.
        l.columns = {name, year, cls, {"SEN_STATUS", 3, "SEN"}, {"TO_PRINT", 7, "Assess?", true}};
        l.tickColumn = l.selectButtons = true;
        l.helpContext = 5040;
        l.gridHint = "Double-click a pupil to select or de-select for assessment";
        l.okCaption = "OK";
        l.okHint = "Accept all changes made to pupils selected for assessment and close form";
        l.cancelCaption = "Cancel";
        l.cancelHint = "Cancel any changes made to pupils selected for assessment and close form";
        break;
    case BrowseMode::ToPrint:
        l.table = BrowseTable::ToPrint;
        l.caption = "Reports and graphs about individual pupils";
        ticked("Select?", 6);
        l.helpContext = 5110;
        l.gridHint = selectOrDeselect;
        l.okCaption = "Report";
        l.okHint = "Display chosen report for selected pupils";
        l.reportGroup = l.basisNeedGroup = true;
        l.customFilter = "SELECTED";
        break;
    // customFilter stays empty here because the opener supplies it: selectCustomPupils sets its
    // base condition on the browser before showing it.
    case BrowseMode::CustomFilter:
        l.table = BrowseTable::ToPrint;
        l.caption = "Select pupils for inclusion in selected report";
        ticked("Select?", 6);
        l.helpContext = 5125;
        l.gridHint = selectOrDeselect;
        l.okCaption = "Apply";
        l.okHint = "Set a custom filter based on current selections";
        l.cancelCaption = "Cancel";
        l.cancelHint = "Cancel custom filter and return to 'All pupils' option";
        break;
    case BrowseMode::AddEvidence:
        l.table = BrowseTable::ToPrint;
        l.caption = "Select pupils for whom to add the same item of evidence";
        ticked("Select?", 6);
        l.helpContext = 5160;
        l.gridHint = "Double-click a pupil to select or de-select for adding evidence";
        l.okCaption = "Next";
        l.okHint = "Display dialog to select item of evidence to add";
        l.customFilter = "SELECTED";
        break;
    case BrowseMode::SetExpectedLevels:
        l.table = BrowseTable::ToPrint;
        l.caption = "Select pupils for generation of expected outcome levels";
        ticked("Select?", 6);
        l.helpContext = 4415;
        l.gridHint = "Double-click a pupil to select or de-select for setting expected levels";
        l.okCaption = "Next";
        l.okHint = "Display dialog to set options for generation of expected outcome levels";
        // The basis of need group appears here without the report group, so the two flags must
        // stay independent.
        l.basisNeedGroup = true;
        l.customFilter = "SELECTED";
        break;
    case BrowseMode::TransferPupil:
        l.table = BrowseTable::Minus0;
        l.caption = "Export TARLO data for transfer to a new school";
        l.columns = {name, year, cls};
        l.doubleClick = BrowseAction::ExportPupil;
        l.helpContext = 5370;
        l.gridHint = "Double-click a pupil to select or de-select for transfer";
        l.okCaption = "Export";
        l.okHint = "Export all TARLO data for currently-selected pupil for transfer to another school and close form";
        l.customFilter = "SELECTED";
        break;
    case BrowseMode::EditUpn:
        l.table = BrowseTable::Pupils;
        l.caption = "Select pupils for manual editing of UPN";
        l.columns = person;
        l.doubleClick = BrowseAction::EditUpn;
        l.helpContext = 4460;
        l.gridHint = "Double-click a pupil to edit UPN";
        l.okCaption = "Edit UPN";
        l.okHint = "Edit UPN for the currently selected pupil";
        // Both modes on the Pupils table disable the selection combo and preset no filter.
        l.selectionEnabled = false;
        break;
    case BrowseMode::Delete:
        l.table = BrowseTable::Pupils;
        l.caption = "Delete pupil records";
        l.columns = person;
        l.doubleClick = BrowseAction::DeletePupil;
        l.helpContext = 5220;
        l.gridHint = "Double-click a pupil to delete";
        l.okCaption = "Delete";
        l.okHint = "Delete all TARLO data for the currently selected pupil";
        l.selectionEnabled = false;
        break;
    case BrowseMode::Leavers:
        l.table = BrowseTable::Minus1Leavers;
        // With "2022" and "2023" the caption reads "Identify leavers at end of 2022/2023 academic
        // year". The views are copied into strings because a string_view cannot be joined to a
        // std::string with +.
        l.caption = "Identify leavers at end of " + std::string(yearMinus2Text) + "/" + std::string(previousYear) +
                    " academic year";
        ticked("Leaver?", 6);
        l.helpContext = 5230;
        l.gridHint = "Double-click a pupil to select or de-select as a leaver";
        l.okCaption = "Next";
        l.okHint = "Accept pupils identified as leavers and proceed to roll forward of pupil data";
        l.cancelCaption = "Cancel";
        l.cancelHint = "Cancel any changes made to pupils identified as leavers and cancel roll forward of pupil data";
        break;
    }
    return l;
}

std::vector<BrowseReportNode> browseReportTree(bool currentTargetsOn) {
    std::vector<BrowseReportNode> nodes = {
        {"TARLO data recording and checking sheets", kRecordingSheetReport},
        {"TARLO 'end of year' progress report", "IndividualPupilPLevelReport"},
        {"TARLO current-year progress report", "CurrentPupilTargetReport"},
        {"TARLO target versus actual report for last year", "IndividualPupilTargetReport"},
        {"TARLO current results and targets graph", "IndividualPupilPLevelGraph"},
        {"TARLO progress graph by aspect", "IndividualPupilHistoryGraph"},
        {"TARLO progress graph by subject", "IndividualPupilSubjectAverageHistoryGraph"},
        {"TARLO progress versus percentiles graph", "IndividualPupilPercentileGraph"}};
    // Removes by position: index 3 is the fourth entry, the target versus actual report for last
    // year, leaving seven. Adding or moving an entry above it means changing this index too.
    if (!currentTargetsOn) nodes.erase(nodes.begin() + 3);
    return nodes;
}

}  // namespace tarlo::pupils
