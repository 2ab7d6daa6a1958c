#pragma once
// The validation error list: one line per failed category ("ERROR - ..." or "INFO - ..."), the
// caption, description and layout its mode gives, whether the requested action may go on, and
// the detailed report of each line. One list lives for the whole run; the validation and the
// importers fill it and show it modally through its view.

#include <string>
#include <string_view>
#include <vector>

#include "core/ui/Message.h"
#include "reports/dispatch/GroupReportRequest.h"

namespace tarlo::core {
class TdmImport;
struct ImportRun;
struct YearGlobals;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::validation {

class ValidationDataSet;

inline constexpr std::string_view kDuplicateUpnLine = "ERROR - Records with duplicate unique pupil number found";
inline constexpr std::string_view kMismatchedUpn = "MismatchedUPN";
inline constexpr std::string_view kDuplicateUpn = "DuplicateUPN";
inline constexpr int kErrorListHelpContext = 3950;

// The report of a per-year line: the group report over one year table.
struct YearLineReport {
    std::string reportName;  // "InvalidScores", "IncompleteTargets", ...
    std::string year;
    std::string mode;
    std::string yearTable;      // component name ("taMinus2")
    bool returnTables = false;  // the year table of the school data returns, not of the pupil data
    std::string title;
    reports::GroupReportRequest group;  // the list's reportGroup
};

// The import's own data report listing invalid scores, over its whole staging table.
struct ImportScoreReport {
    std::string formClass;     // "TfmPivatsReport", "TfmBSquaredReport", "TfmBareOnlineReport"
    std::string stagingTable;  // component of the import data module
    std::string reportName = "InvalidScores";
    std::string variant;  // PIVATS: "PIVATS 4" or "PIVATS 5" of the running import
};

// The pupil imports' error report of one category.
struct CategoryErrorReport {
    std::string categoryKey;  // "school_num", "surname", ...
    std::string detail;
    std::string mode;
    std::string sourceKind;
    std::string direction;
    std::string title;        // the list's description + " error"
    std::string reportTitle;  // title + " - " + detail
    std::string filterText;   // the list's reportGroup's
    // The data set the validation walked: the pupils a SIMS or CTF file gave, which lie in no
    // table before they are staged; null when the list was filled otherwise.
    ValidationDataSet *dataSet = nullptr;
};

// The report of duplicate and mismatched UPNs.
struct DuplicateUpnRequest {
    std::string mode;
    std::string sourceKind;
    std::string direction;
    std::string title;  // the list's description + " error"
    std::string kind;   // kMismatchedUpn or kDuplicateUpn
    // The data set the validation walked; null when an importer filled the list itself.
    ValidationDataSet *dataSet = nullptr;
    std::string pivatsVariant;  // of the running import's file ("PIVATS 4" or "PIVATS 5")
};

// Opens the report of a line: action "Preview" or "Print". `line` is the list's line, for a
// plain message where a report is not built yet.
class ErrorCategoryReports {
public:
    virtual ~ErrorCategoryReports() = default;
    virtual void yearLineReport(const YearLineReport &r, std::string_view action, std::string_view line) = 0;
    virtual void importScoreReport(const ImportScoreReport &r, std::string_view action, std::string_view line) = 0;
    virtual void categoryErrorReport(const CategoryErrorReport &r, std::string_view action, std::string_view line) = 0;
    virtual void duplicateUpnReport(const DuplicateUpnRequest &r, std::string_view action, std::string_view line) = 0;
};

// The geometry and texts of the two layouts.
struct ErrorListLayout {
    std::string introText1;
    std::string introText2;
    std::string introText3;
    bool introText3Visible = false;
    int listTop = 0;
    int buttonsTop = 0;
    int clientHeight = 0;
    bool okVisible = false;
    bool cancelVisible = false;
    bool closeVisible = false;
    int closeLeft = 0;
};

class ErrorList;

// Shows the list modally: OK means Continue, anything else Cancel.
class ErrorListView {
public:
    virtual ~ErrorListView() = default;
    virtual ui::Button showErrorList(ErrorList &list) = 0;
};

class ErrorList {
public:
    // `years` names a line's year table; `imports` holds the staging tables the score lines report.
    ErrorList(const core::YearGlobals &years, core::TdmImport &imports, ui::UserInterface &ui)
        : years_(years), imports_(imports), ui_(ui) {}

    void setView(ErrorListView *view) { view_ = view; }
    void setReports(ErrorCategoryReports *reports) { reports_ = reports; }

    // ---- what the caller sets before showing the list
    std::string ErrorListMode;
    std::string ErrorListSourceKind;
    std::string ErrorListDirection;
    bool ErrorListBlocking = false;
    std::vector<std::string> lines;
    // What the validation leaves for the duplicate report.
    std::string duplicateUpnKind;
    ValidationDataSet *validatedDataSet = nullptr;
    // The running import, whose file the captions and the PIVATS line name; null outside one.
    const core::ImportRun *importRun = nullptr;
    // The pupils the line reports name in their headings and how those reports group them.
    reports::GroupReportRequest reportGroup;

    // Lines and the validation's leavings cleared; the parameters stay until set again.
    void clear();

    // Sets the caption, description and layout for the mode and selects the first line, then
    // shows the list through the view. True when it closed with Continue.
    bool showModal();

    // ---- the form's events
    void FormShow();
    void btViewSelectedClick();
    void btPrintAllClick();
    ui::Button bbOKClick() { return ui::Button::Ok; }
    ui::Button bbCancelClick() { return ui::Button::Cancel; }
    ui::Button bbCloseClick() { return ui::Button::Cancel; }

    // Opens the report of line `index` ("Preview" or "Print").
    void ShowErrorCategoryReport(std::string_view action, int index);

    // ---- what the form shows
    const std::string &caption() const { return caption_; }
    const std::string &ErrorListDescription() const { return description_; }
    const ErrorListLayout &layout() const { return layout_; }
    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int index) { selected_ = index; }

private:
    const core::YearGlobals &years_;
    core::TdmImport &imports_;
    ui::UserInterface &ui_;
    ErrorListView *view_ = nullptr;
    ErrorCategoryReports *reports_ = nullptr;
    std::string caption_;
    std::string description_;
    ErrorListLayout layout_;
    int selected_ = -1;
};

// The caption and description of a mode (with the PIVATS variant and, for "PreInterimData", the
// source kind).
struct ErrorListTexts {
    std::string description;
    std::string blockingCaption;
    std::string warningCaption;
};
ErrorListTexts errorListTexts(std::string_view mode, std::string_view sourceKind, std::string_view pivatsVariant);
ErrorListLayout errorListLayout(bool blocking);

}  // namespace tarlo::validation
