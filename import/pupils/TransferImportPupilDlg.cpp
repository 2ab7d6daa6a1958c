/*
 * Keeps the state behind the transfer import dialog and turns it into the choices the merge reads.
 * FormShow resets that state, the setters record the user's ticks, and the captions are built from
 * the mode, the effective year and the ticks. ImportClick is the only place where the ticks reach
 * the shared TransferChoices; until then they live in this object alone. FormShow therefore has to
 * run before each showing, or ticks from the previous pupil would carry over.
 */
#include "import/pupils/TransferImportPupilDlg.h"

#include "core/base/Text.h"
#include "core/dbf/expr/Expression.h"
#include "core/ui/UserInterface.h"

namespace tarlo::imports::pupils {

namespace {

// Blanks at either end are ignored as well as letter case, so "Smith " and "SMITH" count as equal.
bool differs(const std::string &a, const std::string &b) {
    return !core::equalsIgnoringCase(core::trimmed(a), core::trimmed(b));
}

}  // namespace

void TransferImportPupilDlg::FormShow() {
    // The stored overwrite choice is carried across the reset, while the radio buttons go back to
    // the first item. The old value therefore lasts only until an accepted ImportClick writes it
    // anew.
    const bool overwrite = choices_.OverwriteCurrent;
    choices_ = TransferChoices{};
    choices_.OverwriteCurrent = overwrite;
    match_ = needs_ = results_ = targets_ = notes_ = false;
    needBoxes_ = {true, true, true};
    overwrite_ = 0;
}

std::string TransferImportPupilDlg::caption() const {
    return "Importing data for " + transfer.surname + ", " + transfer.forename + " from pupil export file";
}

std::string TransferImportPupilDlg::modeIntroduction() const {
    return TransferIsCurrentYear ? kTransferCurrentYearIntro : kTransferPreviousYearIntro;
}

std::string TransferImportPupilDlg::sexText(const std::string &sex) {
    if (sex == "M") return "Male";
    if (sex == "F") return "Female";
    return "Undefined";
}

bool TransferImportPupilDlg::upnDiffers() const { return differs(TransferUpn, held.upn); }
bool TransferImportPupilDlg::surnameDiffers() const { return differs(transfer.surname, held.surname); }
bool TransferImportPupilDlg::forenameDiffers() const { return differs(transfer.forename, held.forename); }

std::string TransferImportPupilDlg::resultsCaption() const {
    if (TransferIsCurrentYear) return "Import results for current academic year";
    // With an effective year of 2013 the text reads "summer 2012 as current results for
    // 2012/2013".
    const std::string y = std::to_string(effectiveYear), before = std::to_string(effectiveYear - 1);
    return "Import results for summer " + before + " as current results for " + before + "/" + y;
}

std::string TransferImportPupilDlg::targetsCaption() const {
    if (TransferIsCurrentYear) return "Import verified targets for current academic year";
    const std::string y = std::to_string(effectiveYear), before = std::to_string(effectiveYear - 1);
    return "Import verified targets for summer " + y + " set in summer " + before + " as current targets for summer " +
           y;
}

std::array<std::string, 2> TransferImportPupilDlg::overwriteItems() const {
    if (results_ && targets_)
        return {"Do not overwrite any existing current results or targets",
                "Overwite all existing current results and targets"};
    if (results_) return {"Do not overwrite any existing current results", "Overwite all existing current results"};
    if (targets_) return {"Do not overwrite any existing current targets", "Overwite all existing current targets"};
    return {"Do not overwrite any existing current results or targets",
            "Overwite all existing current results and/or targets"};
}

bool TransferImportPupilDlg::ImportClick() {
    // An unconfirmed match is refused without a message and leaves the stored choices untouched.
    if (!match_) return false;
    // The needs group is only there in the current-year mode.
    if (TransferIsCurrentYear && needs_ && !needBoxes_[0] && !needBoxes_[1] && !needBoxes_[2]) {
        ui_.inform(ui::MessageKind::Warning, kTransferNoNeedChosen);
        return false;
    }
    // A needs tick counts only in the current-year mode, so one left set in the other mode cannot
    // reach the merge.
    const bool needs = TransferIsCurrentYear && needs_;
    choices_.ImportConfirmed = true;
    choices_.IncludeNeeds = needs;
    choices_.IncludeLearnDiff = needs && needBoxes_[0];
    choices_.IncludeOtherNeed1 = needs && needBoxes_[1];
    choices_.IncludeOtherNeed2 = needs && needBoxes_[2];
    choices_.IncludeResults = results_;
    choices_.IncludeTargets = targets_;
    choices_.IncludeNotes = notes_;
    // Item 1 means overwrite, and it counts only while results or targets are being imported.
    choices_.OverwriteCurrent = overwriteEnabled() && overwrite_ == 1;
    return true;
}

}  // namespace tarlo::imports::pupils
