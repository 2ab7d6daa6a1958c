#pragma once
// `TfmTransferImportPupilDlg` without its controls: the pupil of a transfer file beside the pupil
// held here, so that the user confirms they are one pupil before anything is merged, and the
// choices of what the merge takes (the previous school's needs, the results, the verified
// targets, the notes, and whether current values are overwritten).
//
// Two modes: the current year (the file holds this academic year's record: needs, results and
// targets of this year) and the previous year (the file's latest record is last year's: its
// results and year-ahead targets become this year's).

#include <array>
#include <string>

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::imports::pupils {

inline constexpr const char *kTransferMatchIntro =
    "Before importing data, check that the pupil information in the transfer file matches the data held in TARLO for "
    "the pupil and then click the 'Pupil is a match with record found in TARLO' checkbox to enable the 'Import' "
    "button.";
inline constexpr const char *kTransferCurrentYearIntro =
    "If you wish to import the TARLO results and targets for the current academic year then tick the appropriate "
    "checkboxes.  TARLO needs, results and verified targets will always be imported for historic years.";
inline constexpr const char *kTransferPreviousYearIntro =
    "If you wish to import TARLO results and targets for the current academic year then tick the appropriate "
    "checkboxes.  TARLO needs, results and verified targets will always be imported for historic years.";
inline constexpr const char *kTransferButtonsIntro =
    "Click on the \"Import\" button to import the data with the selected options or the \"Cancel\" button to cancel "
    "the import.";
inline constexpr const char *kTransferNoNeedChosen =
    "You have selected to import the TARLO categories of need defined by the previous school but have not specified "
    "which of the needs you wish to import - please either specify at least one need, or deselect the option to "
    "import TARLO categories of need.";
inline constexpr const char *kPupilMatchCaption = "Pupil is a match with record found in TARLO";

// What the merges take. They belong to one import run: a run starts with every choice false.
struct TransferChoices {
    bool ImportConfirmed = false;
    bool IncludeNeeds = false;
    bool IncludeLearnDiff = false;
    bool IncludeOtherNeed1 = false;
    bool IncludeOtherNeed2 = false;
    bool IncludeResults = false;
    bool IncludeTargets = false;
    bool IncludeNotes = false;
    bool OverwriteCurrent = false;
};

// One side of the comparison, as shown.
struct TransferPupilFacts {
    std::string upn;
    std::string surname;
    std::string forename;
    std::string sex;           // held side: "M", "F" or anything else
    std::string dob;           // held side: dd/MM/yyyy
    std::string schoolNumber;  // transfer side: SCHOOL_NUM of its record (LA number and school)
    std::string learnDiff;
    std::string otherNeed1;
    std::string otherNeed2;
};

class TransferImportPupilDlg {
public:
    TransferImportPupilDlg(ui::UserInterface &ui, TransferChoices &choices) : ui_(ui), choices_(choices) {}

    // The inputs the merge sets before each showing: `TransferUpn` is the archive name's UPN.
    TransferPupilFacts held;
    TransferPupilFacts transfer;
    std::string TransferUpn;
    bool TransferIsCurrentYear = true;
    int effectiveYear = 0;

    // Every choice but OverwriteCurrent is cleared; the boxes start as the dialog opens.
    void FormShow();

    // ---- what the view shows
    std::string caption() const;
    std::string modeIntroduction() const;
    static std::string sexText(const std::string &sex);
    std::string laNumber() const { return transfer.schoolNumber.substr(0, 3); }
    std::string schoolNumber() const {
        return transfer.schoolNumber.size() > 3 ? transfer.schoolNumber.substr(3, 4) : "";
    }
    // The warning picture beside the transfer UPN, surname and forename: the values differ
    // without regard to letter case.
    bool upnDiffers() const;
    bool surnameDiffers() const;
    bool forenameDiffers() const;
    bool needsGroupVisible() const { return TransferIsCurrentYear; }
    std::string resultsCaption() const;
    std::string targetsCaption() const;
    std::array<std::string, 2> overwriteItems() const;

    // ---- the controls' state
    bool pupilMatch() const { return match_; }
    bool includeNeeds() const { return needs_; }
    // 0 learning difficulty, 1 other need 1, 2 other need 2.
    bool needBox(int i) const { return needBoxes_.at(static_cast<std::size_t>(i)); }
    bool needBoxesEnabled() const { return needs_; }
    bool includeResults() const { return results_; }
    bool includeTargets() const { return targets_; }
    bool includeNotes() const { return notes_; }
    bool overwriteEnabled() const { return results_ || targets_; }
    int overwriteIndex() const { return overwrite_; }
    bool importEnabled() const { return match_; }

    // ---- the user's clicks
    void setPupilMatch(bool on) { match_ = on; }
    // The label beside the match box only re-applies the rules; it never ticks the box.
    void pupilMatchLabelClicked() {}
    void setIncludeNeeds(bool on) { needs_ = on; }
    void setNeedBox(int i, bool on) { needBoxes_.at(static_cast<std::size_t>(i)) = on; }
    void setIncludeResults(bool on) { results_ = on; }
    void setIncludeTargets(bool on) { targets_ = on; }
    void setIncludeNotes(bool on) { notes_ = on; }
    void setOverwriteIndex(int i) { overwrite_ = i == 1 ? 1 : 0; }

    // Import: false while the needs box is ticked without a need chosen (warned, the dialog
    // stays open) or the match box is clear; otherwise the choices are stored and the dialog
    // closes.
    bool ImportClick();
    // Cancel, or the dialog closed any other way.
    void CancelClick() { choices_.ImportConfirmed = false; }

    const TransferChoices &choices() const { return choices_; }

private:
    ui::UserInterface &ui_;
    TransferChoices &choices_;
    bool match_ = false;
    bool needs_ = false;
    std::array<bool, 3> needBoxes_{true, true, true};
    bool results_ = false;
    bool targets_ = false;
    bool notes_ = false;
    int overwrite_ = 0;
};

}  // namespace tarlo::imports::pupils
