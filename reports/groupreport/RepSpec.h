#pragma once
// `TfmRepSpec` without its controls: the window in which a report or graph for a group of pupils
// is specified (report, subject, school on an LA module, pupil filter, basis of need, grouping,
// ordering, page break, boys and girls apart, validation). It keeps the current-year table
// `taMinus0` filtered to the chosen pupils while it is open, so that the report forms read
// exactly those records; its Report button builds the group report index (GroupReportIndex.h)
// and runs the report.
//
// The methods named after the form's handlers are what the user does; a handler that the form
// runs only while its control has the focus is never run by the logic itself. Lists set from
// code run their change handlers when their text changes, as the user's choice would.
//
// Call order: FormCreate (the preset report name), FormShow, any choices, FormClose.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reports/dispatch/GroupReportRequest.h"
#include "reports/groupreport/GroupReportParts.h"
#include "reports/groupreport/ReportTree.h"

namespace tarlo::core {
class TableComponent;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::reports::groupreport {

// What the window leaves for its next opening and for the index and the report forms.
struct RepSpecChoices {
    std::string SelectedReportName;
    int SelectedReportKind = 1;
    std::string SelectedSubject;
    std::string PupilFilterExpression;
    std::string PupilQueryExpression;   // the filter and the exclusion of unselected pupils
    std::string UnselectedExclusion;    // "SELECTED" or empty
    std::string SelectedKeyExpression;  // "IIF(SELECTED,'A','B')" or empty
    std::string SexKeyField;            // "SEX" or empty
    std::string OrderKeyPrefix;
    std::string OrderKeyExpression;
    std::string KeptBasisNeedChoice;
    // What the window chose for the report forms: the filter's description, the group field, the
    // data year and the target comparison (the rest is set as the report runs).
    GroupReportRequest request;
};

struct RepSpecServices {
    // The pupil browser in mode "CustomFilter" with this base condition, shown modally; the ticks
    // come back in the pupil selection.
    std::function<void(const std::string &baseCondition)> selectPupils;
    // ValidatePupilData over the current year in mode "Report", its error reports headed for
    // the pupils of `request`; false stops the report.
    std::function<bool(const std::string &reportName, const GroupReportRequest &request)> validate;
    // RunNamedReport(report, subject, ScaledAxes, request, "Preview").
    std::function<void(const std::string &reportName, const std::string &subject, const GroupReportRequest &request)>
        runReport;
    // Refills the school's key-stage, NC-year and class lists; empty: core's loader.
    std::function<void()> loadSchoolGroupLists;
};

inline constexpr const char *kRepSpecCaption = "Reports and graphs for groups of pupils";
inline constexpr int kRepSpecHelpContext = 5120;
inline constexpr const char *kStartAfterEnd = "Start point for range cannot be greater than end point for range";
inline constexpr const char *kEndBeforeStart = "End point for range cannot be lower than start point for range";

class RepSpec {
public:
    RepSpec(const GroupReportParts &parts, ui::UserInterface &ui, RepSpecChoices &choices,
            RepSpecServices services = {});
    RepSpec(const RepSpec &) = delete;
    RepSpec &operator=(const RepSpec &) = delete;

    void FormCreate(const std::string &presetReportName);
    void FormShow();
    void FormClose();

    const RepSpecChoices &choices() const { return choices_; }

    // ---- the report tree
    const std::vector<ReportNode> &reportNodes() const { return nodes_; }
    int reportIndex() const { return reportIndex_; }  // position among the nodes shown
    const std::string &reportText() const;
    bool reportChangeable() const { return !presetLocked_; }
    // A heading cannot be chosen: nothing happens.
    void cbReportSelectionChange(int shownIndex);

    // ---- the subject tree
    bool subjectEnabled() const { return !subjects_.empty(); }
    const std::vector<SubjectNode> &subjectNodes() const { return subjects_; }
    int subjectIndex() const { return subjectIndex_; }
    // A node that cannot be chosen: nothing happens.
    void cbSubjectSelectionChange(int index);

    // ---- the school (LA module only)
    bool schoolVisible() const;
    // The LA's schools the window lists.
    core::TableComponent &schools();
    const std::string &schoolNumberText() const { return schoolNumberText_; }  // edSchoolNum
    const std::string &schoolComboText() const { return schoolComboText_; }    // cbSchool
    // The user typed in the number box. True when the number is no school's: the box was
    // cleared and the name list is to take the focus and drop down.
    bool edSchoolNumChange(const std::string &text);
    void cbSchoolDropDown();
    void cbSchoolEnter();
    void cbSchoolChange();
    // The list closed; with the record of Schools.dbf the user picked, or without a choice.
    void cbSchoolCloseUp(std::optional<std::uint32_t> schoolRecno);

    // ---- pupils
    bool filteringEnabled() const { return filteringEnabled_; }
    const std::vector<std::string> &filterItems() const { return filterItems_; }
    int filterIndex() const { return filterKind_; }
    void cbFilterDescriptionChange(int kind);
    bool selectButtonVisible() const { return filterKind_ == kFilterCustom; }
    bool condition1Visible() const { return filterKind_ > kFilterCustom; }
    bool condition2Visible() const { return isRange(); }
    int condition1Width() const { return isRange() ? 67 : 155; }
    const std::vector<std::string> &condition1Items() const { return condition1Items_; }
    const std::vector<std::string> &condition2Items() const { return condition2Items_; }
    int condition1Index() const { return condition1_; }
    int condition2Index() const { return condition2_; }
    void cbCondition1Change(int index);
    void cbCondition2Change(int index);
    // cbSelected: 0 "Exclude", 1 "Include" pupils not selected for assessment.
    int selectedIndex() const { return selectedIndex_; }
    bool selectedEditable() const { return selectedEditable_; }
    void cbSelectedChange(int index);
    void bbSelectClick();
    bool recordCountVisible() const { return recordCountVisible_; }
    const std::string &recordCountText() const { return recordCountText_; }

    // ---- basis of need
    bool basisNeedLabelEnabled() const;
    bool basisNeedEditable() const;
    const std::vector<std::string> &basisNeedItems() const { return basisNeeds_; }
    int basisNeedIndex() const { return basisNeedIndex_; }
    void cbBasisNeedChange(int index);

    // ---- grouping and ordering
    bool groupingEnabled() const { return groupingEnabled_; }
    std::vector<std::string> groupItems() const;
    int groupIndex() const { return groupIndex_; }
    void cbGroupConditionChange(int index);
    bool pageBreakEnabled() const { return groupingEnabled_ && groupIndex_ > 0; }
    int pageBreakIndex() const { return pageBreak_; }  // 0 "with a group heading", 1 "on a new page"
    void cbPageBreakChange(int index);
    bool groupBySex() const { return !choices_.SexKeyField.empty(); }
    bool groupBySexEnabled() const;
    void chkGroupBySexClick(bool ticked);
    bool orderingEnabled() const { return orderingEnabled_; }
    std::vector<std::string> orderItems() const;
    int orderIndex() const { return orderIndex_; }
    void cbOrderingChange(int index);

    bool validate = false;  // chkValidate
    bool reportEnabled() const { return reportEnabled_; }
    // The Report button.
    void bbReportClick();

private:
    bool isRange() const { return filterKind_ == kFilterKeyStageRange || filterKind_ == kFilterNcYearRange; }
    std::string condition(int which) const;
    void setFilterKind(int kind);
    void filterLayout();
    void buildFilter();
    void applyFilter();
    void applyCustomSelection();
    void showCount();
    void setSelected(int index);
    void rebuildBasisNeeds();
    void rebuildGroupConditions();
    void applyGroupCondition();
    void rebuildOrderings();
    void applyOrdering();
    void resetGrouping();
    void disableChoices();
    void chooseCurrentSchool(bool byNumber);
    bool groupingAllowed() const;
    // An LA module before a school is chosen: nothing can be chosen or reported.
    bool choicesDisabledForSchool() const;
    void loadGroupLists();

    GroupReportParts parts_;
    ui::UserInterface &ui_;
    RepSpecChoices &choices_;
    RepSpecServices services_;

    std::vector<ReportNode> nodes_;
    int reportIndex_ = -1;
    bool presetLocked_ = false;
    std::vector<SubjectNode> subjects_;
    int subjectIndex_ = -1;

    std::string schoolNumberText_, schoolComboText_;

    bool filteringEnabled_ = true;
    std::vector<std::string> filterItems_;
    int filterKind_ = -1;
    std::vector<std::string> condition1Items_, condition2Items_;
    int condition1_ = -1, condition2_ = -1;
    int selectedIndex_ = -1;
    bool selectedEditable_ = true;
    bool recordCountVisible_ = false;
    std::string recordCountText_;

    std::vector<std::string> basisNeeds_;
    int basisNeedIndex_ = -1;

    bool groupingEnabled_ = true;
    std::vector<GroupCondition> groups_;
    int groupIndex_ = 0;
    int pageBreak_ = 0;
    bool orderingEnabled_ = true;
    std::vector<Ordering> orders_;
    int orderIndex_ = 0;
    bool reportEnabled_ = true;
};

}  // namespace tarlo::reports::groupreport
