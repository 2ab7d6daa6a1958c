#pragma once
// The pupil browser without its widgets (`TfmBrowse`): the school choice of an LA module, the
// selection of pupils by school and condition, the ticks, and what OK does in each mode. The
// Qt dialog TfmBrowse renders it; tests drive it over real tables with scripted answers.
//
// What the browser starts elsewhere (the basic data dialog, validation, reports, restore points,
// evidence, expected levels, transfer, the leaving dates of the roll forward) it reaches through
// BrowseServices, so that each comes from the folder that owns it.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/maintenance/RestorePoint.h"
#include "core/modules/TableComponent.h"
#include "pupils/PupilFilter.h"
#include "pupils/PupilListPanel.h"
#include "pupils/browser/BrowseModes.h"
#include "pupils/browser/BrowserParts.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils {

// The basic data dialog's modes.
enum class BasicDataMode { Add, Edit, Display, EditUpn };

// The browser's pupil filter as the basic data dialog opened from it reads it: its caption names
// the pupils listed, and a pupil added under a class, NC year or learning difficulty gets it.
struct BrowseFilterChoice {
    std::string text;     // in report words ("for all pupils", "for Class 5A")
    std::string caption;  // the filter chosen ("Class equals"); empty for "All pupils"
    std::string value;    // its value ("5A")
};

struct BrowseServices {
    // Shows the basic data dialog on the current row, under the browser's filter; true when it
    // saved (mrOk).
    std::function<bool(BasicDataMode, const BrowseFilterChoice &)> basicData;
    // ValidatePupilData over the current year in mode "Report"; false when it refused.
    std::function<bool(const std::string &report)> validateForReport;
    // The report the print mode opens on, which the user then cannot change (the pupil import's
    // follow-up presets one); empty: the first, and the user chooses.
    std::string presetReport;
    // RunNamedReport with the action "Preview", handing the basis need chosen in the browser.
    std::function<void(const std::string &report, const std::string &basisNeed)> runReport;
    // The restore point of pupil data and audit taken before the first deletion of an opening
    // (kind "BCK_PUPDEL") and put back when a deletion fails; none: nothing can be deleted.
    std::shared_ptr<core::RestorePoint> deletionRestorePoint;
    // Adds one item of evidence for the pupils selected; true when the evidence form closed OK,
    // nothing when no file was chosen.
    std::function<std::optional<bool>()> addEvidence;
    // The expected-level dialog for the pupils selected; true when the browser may close.
    // Required in mode SetExpectedLevels (the browser refuses to open without it). Given the basis
    // need chosen in the browser.
    std::function<bool(const std::string &basisNeed)> setExpectedLevels;
    // Exports the current pupil of the current year for transfer.
    std::function<void()> exportPupilTransfer;
    // Writes last year's leaving dates: ticked pupils (by id) without one get 31 July of the
    // previous year, unticked ones lose theirs.
    std::function<void(const std::set<double> &ticked)> writeLeavingDates;
};

// A column of a listed table: a field, or a calculated or looked-up one of the component.
dbf::Value browseColumnValue(const core::TableComponent &t, const std::string &field);

// What the dialog does after OK, a double click or a button.
enum class BrowseOutcome { Stay, CloseOk, CloseCancel };

inline const char *const kStartPastEnd = "Start point for range cannot be greater than end point for range";
inline const char *const kEndBeforeStartOfRange = "End point for range cannot be lower than start point for range";
inline const char *const kNoneForAssessment = "You must select at least one pupil for assessment in TARLO";
inline const char *const kNoneToPrint = "You have not selected any pupils for whom to print the chosen report";
inline const char *const kNoneForEvidence =
    "You have not selected any pupils for whom to add the same item of evidence";
inline const char *const kNoneForExpectedLevels =
    "You have not selected any pupils for whom to generate expected outcome levels";
inline const char *const kEvidenceAdded = "Evidence successfully added for selected pupils";
// The pupil list for printing could not take a pupil (this computer's working copy of the list
// is damaged or its disk is full): the pupils before it are listed, and the user is told what to do.
inline std::string workingListFailureText(const std::string &pupil) {
    return "TARLO could not add " + pupil +
           " to the list of pupils for printing, so the list stops before this pupil.\r\rPlease close TARLO and "
           "start it again: the list is made afresh when TARLO starts. If this message appears again, please "
           "check that this computer's disk is not full, then contact your support provider.";
}

class Browse {
public:
    Browse(const BrowserParts &parts, ui::UserInterface &ui, BrowseMode mode, BrowseServices services = {});
    ~Browse();
    Browse(const Browse &) = delete;
    Browse &operator=(const Browse &) = delete;

    // The opener's condition in mode "CustomFilter" (joined to the selection); before show().
    void setCustomFilter(std::string filter);

    BrowseMode mode() const { return mode_; }
    const BrowserParts &parts() const { return parts_; }
    const BrowseModeLook &look() const { return look_; }
    core::TableComponent &table() const { return *table_; }

    // ---- visibility of the parts that depend on more than the mode
    bool schoolGroupVisible() const;
    bool addVisible() const;       // sbAdd
    bool addMenuVisible() const;   // miAdd and its separator, miEdit
    bool viewMenuVisible() const;  // miView
    // sbAdd/miAdd: a school is chosen and the selection allows adding.
    bool addEnabled() const;
    // OK, the select buttons, miEdit, miView, miDelete: something is listed.
    bool listEnabled() const { return schoolChosen_ && listed_; }
    bool schoolChosen() const { return schoolChosen_; }

    // ---- showing: the first selection applied, the report and basis-need lists filled.
    void show();

    // ---- school choice (LA module)
    // The school-number edit changed; seven characters look the school up. False when the number
    // is unknown (the edit is to be cleared and the name list dropped down).
    bool schoolNumberEdited(const std::string &text);
    // A school picked in the name list.
    bool chooseSchool(const std::string &schoolNumber);
    // The user entered the name list or typed in it: no school is chosen.
    void clearSchool();

    // ---- selection
    const std::vector<std::string> &filterItems() const { return filterItems_; }
    int filterIndex() const { return filterIndex_; }
    void filterChanged(int index);
    const std::vector<std::string> &condition1Items() const { return condition1Items_; }
    const std::vector<std::string> &condition2Items() const { return condition2Items_; }
    int condition1Index() const { return condition1_; }
    int condition2Index() const { return condition2_; }
    bool condition1Visible() const { return filterIndex_ > 0; }
    bool condition2Visible() const { return filterIndex_ > 0 && isRangeFilter(kind()); }
    void condition1Changed(int index);
    void condition2Changed(int index);
    const std::string &selectionText() const { return selectionText_; }  // "all pupils"
    std::string selectAllCaption() const { return "Select " + selectionText_; }
    std::string deselectAllCaption() const { return "Deselect " + selectionText_; }

    // ---- report tree and basis need
    const std::vector<BrowseReportNode> &reportNodes() const { return reportNodes_; }
    int reportIndex() const { return reportIndex_; }
    bool reportEnabled() const { return reportEnabled_; }
    void reportChanged(int index);
    bool validateBeforeReport = false;  // chkValidate
    const std::vector<std::string> &basisNeeds() const { return basisNeeds_; }
    int basisNeedIndex() const { return basisNeedIndex_; }
    // The basis need chosen ("Default", a need code, "Ignore"); empty when the mode offers none.
    const std::string &basisNeed() const { return basisNeed_; }
    // The pupils listed in report words ("for all pupils", "for Class 5A").
    const std::string &filterText() const { return filter_.text; }
    // The report the print mode runs.
    const std::string &reportName() const { return reportName_; }
    bool basisNeedEditable() const;
    bool basisNeedGroupEnabled() const;
    void basisNeedChanged(int index);

    // ---- ticks
    bool tick() const;  // the current row's
    void toggleTick();
    // Every listed row; in "SelectForAssessment" after the user agrees.
    void setAllTicks(bool on);
    // Record numbers of the current-year table ticked in ToPrint.dbf, now the selection.
    void ApplyTicksAsSelection();

    // ---- the buttons
    BrowseOutcome doubleClick();
    BrowseOutcome ok();
    BrowseOutcome cancel();
    // sbAdd / miAdd.
    void addPupil();
    // The navigator: the first, previous, next or last listed row (nothing when none is listed).
    void move(PagingKey key);

    // Deletes the current pupil of Pupils.dbf everywhere, after the user agrees (mode "Delete").
    BrowseOutcome deleteCurrentPupil();

private:
    PupilFilterKind kind() const { return static_cast<PupilFilterKind>(filterIndex_ < 0 ? 0 : filterIndex_); }
    void configureConditions();
    void buildSelection();
    void applySelection();
    void applyView();
    void refillToPrint();
    void fillBasisNeeds();
    std::string conditionText(int which) const;
    core::TableComponent &viewTable() const;
    void clearView();
    // Visits every record of the table (no order, scope, filter or selection), then puts the
    // browser's view back, also after an error.
    void forAllRows(core::TableComponent &t, const std::function<void()> &visit);
    void setAllTicksQuietly(bool on);
    bool anyTicked();
    void copyTicksToSelected();
    BrowseOutcome leaversOk();
    BrowseOutcome basicDataOk();
    void setFilterCaptionAndValue();
    std::string misName() const;
    void deleteEverywhere(double pupilId);

    BrowserParts parts_;
    ui::UserInterface &ui_;
    BrowseMode mode_;
    BrowseServices services_;
    BrowseModeLook look_;
    core::TableComponent *table_ = nullptr;
    bool administrator_ = false;

    bool schoolChosen_ = false;
    bool listed_ = false;
    std::vector<std::string> filterItems_;
    int filterIndex_ = -1;
    std::vector<std::string> condition1Items_, condition2Items_;
    int condition1_ = -1, condition2_ = -1;
    std::string selectionFilter_;
    std::string selectionText_ = "all pupils";
    std::string customFilter_;

    std::vector<BrowseReportNode> reportNodes_;
    int reportIndex_ = -1;
    bool reportEnabled_ = true;
    std::vector<std::string> basisNeeds_;
    int basisNeedIndex_ = -1;
    std::string basisNeed_;
    std::string reportName_;
    // The xBase condition applied to the list: the school and selection, then the custom filter.
    std::string listFilter_;
    BrowseFilterChoice filter_;

    bool viewApplied_ = false;
    std::vector<std::string> deletedNames_;  // the pupils deleted in this opening
};

}  // namespace tarlo::pupils
