/*
 * Holds the decisions behind the two dialogs that stand before and after expected-level
 * generation. The first offers the target years that the automatic-target flags allow and fills
 * the options once Next is accepted. The second keeps the generation's result, estimates the
 * length of its log and passes viewing or printing to a callback. Questions and notices go through
 * the user interface object, which must outlive both dialogs because they keep a reference to it.
 */
#include "analysis/ExpectedLevelDialog.h"

#include "core/GlobalVariables.h"
#include "core/ui/UserInterface.h"

namespace tarlo::analysis {

const char *const kOverwriteAllQuestion =
    "You have selected to overwrite all existing target\r\rPlease note that every existing target value for the "
    "selected years for the selected pupils will be over-written with a TARLO-generated expected outcome level "
    "(where one can be generated), including any targets you have entered by hand, any targets you have imported "
    "from another system, or any TARLO-generated expected outcome levels that you have already verified as being "
    "appropriate target levels.\r\rAre you sure you wish to proceed?";

ExpectedLevelDialog::ExpectedLevelDialog(ui::UserInterface &ui, const core::YearGlobals &years,
                                         const core::TargetFlags &targets)
    : ui_(ui), currentYear_(years.yearText()), nextYear_(years.yearText(1)), current_(targets.AutoTargets1On),
      yearAhead_(targets.AutoTargets2On) {
    // Takes the widest choice allowed: with both flags on it is Both, with one flag on it is that
    // year alone. With neither, the choice stays at -1 and Next does nothing.
    for (Years y : {Years::Both, Years::CurrentOnly, Years::YearAheadOnly})
        if (enabled(y)) {
            chosen_ = static_cast<int>(y);
            break;
        }
}

std::string ExpectedLevelDialog::caption(Years y) const {
    switch (y) {
    case Years::Both: return "Summer " + currentYear_ + " and Summer " + nextYear_;
    case Years::CurrentOnly: return "Summer " + currentYear_ + " only";
    case Years::YearAheadOnly: return "Summer " + nextYear_ + " only";
    }
    return {};
}

bool ExpectedLevelDialog::enabled(Years y) const {
    switch (y) {
    case Years::Both: return current_ && yearAhead_;
    case Years::CurrentOnly: return current_;
    case Years::YearAheadOnly: return yearAhead_;
    }
    return false;
}

bool ExpectedLevelDialog::bbNextClick() {
    // Must come first, because years() casts the stored number and -1 is no member of the
    // enumeration.
    if (!hasChoice()) return false;
    if (overwriteAll_ && ui_.ask(ui::MessageKind::Warning, kOverwriteAllQuestion, ui::Button::Yes | ui::Button::No) !=
                             ui::Button::Yes)
        return false;
    // The options are written only past the question, so answering No leaves them as they were and
    // the user's choices still stand.
    options_.GenerateCurrentTargets = years() == Years::Both || years() == Years::CurrentOnly;
    options_.GenerateYearAheadTargets = years() == Years::Both || years() == Years::YearAheadOnly;
    options_.OverwriteAllTargets = overwriteAll_;
    return true;
}

ExpectedLevelsReportDlg::ExpectedLevelsReportDlg(ui::UserInterface &ui, ExpectedLevelResult result,
                                                 std::function<void(const std::string &mode)> logReport)
    : ui_(ui), result_(std::move(result)), logReport_(std::move(logReport)) {}

// Returns 0 for an empty log, which then prints without a question.
int ExpectedLevelsReportDlg::estimatedPages() const {
    // The log report keeps a pupil's line with its aspects on one page, a pupil a page.
    if (!result_.pupilLogs.empty()) return static_cast<int>(result_.pupilLogs.size());
    const int lines = static_cast<int>(result_.ExpectedLevelLog.size());
    // Rounds up to whole pages: 52 lines make 1 page and 53 make 2.
    return (lines + kLogLinesPerPage - 1) / kLogLinesPerPage;
}

void ExpectedLevelsReportDlg::btViewLogClick() {
    // The callback may be empty, in which case the button does nothing.
    if (logReport_) logReport_("Preview");
}

void ExpectedLevelsReportDlg::btPrintLogClick() {
    const int pages = estimatedPages();
    // Exactly 25 pages still print unasked; 26 is the first length that brings up the question.
    if (pages > kPagesBeforeAsking &&
        ui_.ask(ui::MessageKind::Warning,
                "The estimated length of this report is " + std::to_string(pages) +
                    "\r\rAre you sure you wish to proceed?",
                ui::Button::Yes | ui::Button::No) != ui::Button::Yes) {
        ui_.inform(ui::MessageKind::Information,
                   "You can save a copy of the log report by viewing the log report and then clicking the 'Save' "
                   "button to save the report to your chosen electronic format, or you can select to print a "
                   "selection of pages by viewing the log report and then clicking the 'Print Setup' button.");
        // Leaves before the callback, so any answer but Yes prints nothing.
        return;
    }
    if (logReport_) logReport_("Print");
}

}  // namespace tarlo::analysis
