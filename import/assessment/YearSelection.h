#pragma once
// The two year dialogs of the assessment imports, without Qt: the choice of academic years before
// an import (TfmSelectYears) and the overwrite confirmation of years already imported
// (TfmModifySelectYears, the ConfirmOverwrite of core::ConfirmYearsAlreadyImported). The Qt
// dialogs render these and pass their clicks on; tests drive them directly.
//
// Year index 0 is the effective year, n the year n years earlier down to LowestYear; an academic
// year is labelled "2009/2010". Item texts of the overwrite list begin with that label and ": ",
// so the year is read back from characters 6-9 and the reason from character 12 on.

#include <functional>
#include <string>
#include <vector>

#include "core/ImportRun.h"
#include "core/audit/ImportLog.h"

namespace tarlo::core {
struct YearGlobals;
}
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::reports {
struct MemoReportRequest;
}

namespace tarlo::imports::assessment {

struct YearItem {
    std::string text;
    bool checked = false;
    int index = 0;  // year index
};

// "2009/2010" for the year index whose calendar year is 2010; empty beyond LowestYear.
std::string academicYearLabel(const core::YearGlobals &years, int index);
// The indexes from 0 down to LowestYear (at most the slots the program keeps).
int yearIndexCount(const core::YearGlobals &years);

class SelectYears {
public:
    static constexpr const char *kCaption = "Select the academic year(s) to import";
    static constexpr const char *kText1 =
        "Select the academic year(s) for which you wish to import data by clicking the appropriate checkbox.";
    static constexpr const char *kText2 =
        "To select or deselect all years, use the 'Select all' or 'Deselect all' buttons below.";

    // `sourceName` names the source being imported ("PIVATS"); the run receives the choice.
    SelectYears(const core::YearGlobals &years, core::ImportRun &run, std::string sourceName);

    // Empties the list and the choice; one unticked item per year, latest first.
    void FormShow();
    void selectAll(bool checked);
    void setChecked(std::size_t item, bool checked);
    // True when the dialog closes: with a year chosen, or after Cancel in the question box.
    bool btNextClick(ui::UserInterface &ui);
    bool btCancelClick(ui::UserInterface &ui);

    const std::vector<YearItem> &items() const { return items_; }
    // The question when nothing may be imported.
    std::string noYearText() const;

private:
    const core::YearGlobals &years_;
    core::ImportRun &run_;
    std::string source_;
    std::vector<YearItem> items_;
};

// What the overwrite dialog reads of the import log and the users list.
struct OverwriteLookups {
    std::function<core::PreviousImport(const core::TLogImportRecord &)> findPrevious;
    std::function<std::string(int userId)> userName;
};

class ModifySelectYears {
public:
    static constexpr const char *kCaption = "Confirm the overwritting of academic year(s) already imported";
    static constexpr const char *kNoneChosen =
        "At least one year must be selected for importing.\rCheck at least one of the academic years or click "
        "\"Cancel\" to cancel the import.";
    enum class Result { Cancel, Ok, Abort };

    ModifySelectYears(const core::YearGlobals &years, core::ImportRun &run, core::TLogImportRecord record,
                      OverwriteLookups lookups);

    // Fills the list of conflicting chosen years (ticked), the memo and the texts.
    void FormShow();
    // A tick changed: the choice follows every item; the message when nothing is chosen.
    void setChecked(std::size_t item, bool checked, ui::UserInterface &ui);
    // "View warning selected academic year" or a double click.
    void viewWarning(std::size_t item, ui::UserInterface &ui) const;
    // The memo report the print button previews.
    reports::MemoReportRequest printRequest() const;
    // "Continue": the final question; Ok or Abort.
    Result btContinueClick(ui::UserInterface &ui) const;

    const std::vector<YearItem> &items() const { return items_; }
    const std::string &intro() const { return intro_; }
    const std::string &reportIntro() const { return reportIntro_; }
    const std::string &printCaption() const { return printCaption_; }
    const std::vector<std::string> &memo() const { return memo_; }
    bool continueEnabled() const { return continueEnabled_; }
    // " assessment results " for "RES", " current-year targets ", " year-ahead targets ", else " ".
    const std::string &kind() const { return kind_; }

private:
    std::string reasonOf(int index, const core::PreviousImport &p) const;
    std::string timeText(double dayNumber) const;

    const core::YearGlobals &years_;
    core::ImportRun &run_;
    core::TLogImportRecord record_;
    OverwriteLookups lookups_;
    std::vector<YearItem> items_;
    std::vector<std::string> memo_;
    std::string kind_, intro_, reportIntro_, printCaption_;
    bool continueEnabled_ = true;
};

}  // namespace tarlo::imports::assessment
