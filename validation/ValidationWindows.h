#pragma once
// The validation's windows in the running program, made once at start-up: the error list with
// its window and its reports (previewed or printed), and the confirmation dialog of the UPN
// matching. Imports, exports and reports validate and match through it.

#include <functional>
#include <string_view>

#include "validation/ErrorList.h"
#include "validation/ErrorReports.h"
#include "validation/TfmErrorList.h"
#include "validation/UpnMatching.h"
#include "validation/Validate.h"

class QWidget;

namespace tarlo::validation {

class ValidationWindows : public MatchServices {
public:
    // `parent` gives the window the dialogs open over.
    ValidationWindows(ValidationWindowParts parts, ui::UserInterface &ui, std::function<QWidget *()> parent);

    ErrorList &errorList() { return list_; }
    // What ValidatePupilData needs, with the running import's year choice when there is one.
    ValidationServices services(const core::ImportRun *run = nullptr);

    // Previews the matching report through what the assessment imports register.
    void previewMatchReport(std::string_view fileText) override;
    bool confirmMatches(MatchUpnConfirmation &dialog) override;
    // Runs the report "MatchPupilsToScoreReport" for a file text (set where the report is
    // registered).
    void setMatchReport(std::function<void(std::string_view fileText)> preview) { matchReport_ = std::move(preview); }

private:
    ValidationWindowParts parts_;
    ui::UserInterface &ui_;
    std::function<QWidget *()> parent_;
    ErrorList list_;
    QtErrorListView view_;
    ErrorReportService reports_;
    std::function<void(std::string_view)> matchReport_;
};

}  // namespace tarlo::validation
