#pragma once
// The two dialogs of expected-level generation, without Qt: the options (which years, whether
// every target may be overwritten) and the summary shown afterwards, with its log report.

#include <functional>
#include <string>
#include <vector>

#include "analysis/ExpectedLevels.h"

namespace tarlo::core {
struct YearGlobals;
struct TargetFlags;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::analysis {

inline constexpr int kExpectedLevelsHelpContext = 4415;
extern const char *const kOverwriteAllQuestion;

// `TfmExpectedLevelDialog`'s choices.
class ExpectedLevelDialog {
public:
    enum class Years { Both, CurrentOnly, YearAheadOnly };

    ExpectedLevelDialog(ui::UserInterface &ui, const core::YearGlobals &years, const core::TargetFlags &targets);

    static constexpr const char *caption() { return "Set options for generation of expected levels"; }
    std::string caption(Years y) const;
    bool enabled(Years y) const;
    // The first enabled choice, in the order Both, CurrentOnly, YearAheadOnly; nothing when none is.
    bool hasChoice() const { return chosen_ >= 0; }
    Years years() const { return static_cast<Years>(chosen_); }
    void setYears(Years y) {
        if (enabled(y)) chosen_ = static_cast<int>(y);
    }
    bool overwriteAll() const { return overwriteAll_; }
    void setOverwriteAll(bool all) { overwriteAll_ = all; }

    // Next: overwriting all targets is asked first (No keeps the dialog open). True: the options
    // are set and the generation is to run.
    bool bbNextClick();
    const ExpectedLevelOptions &options() const { return options_; }

private:
    ui::UserInterface &ui_;
    std::string currentYear_, nextYear_;
    bool current_ = false, yearAhead_ = false;
    int chosen_ = -1;
    bool overwriteAll_ = false;
    ExpectedLevelOptions options_;
};

// `TfmExpectedLevelsReportDlg`'s logic: the summary, the log report to view or print, and the
// choice to generate more.
class ExpectedLevelsReportDlg {
public:
    static constexpr int kLogLinesPerPage = 52;
    static constexpr int kPagesBeforeAsking = 25;

    // `logReport` shows ("Preview") or prints ("Print") the log.
    ExpectedLevelsReportDlg(ui::UserInterface &ui, ExpectedLevelResult result,
                            std::function<void(const std::string &mode)> logReport);

    static constexpr const char *caption() { return "Generation of expected outcome levels complete..."; }
    const std::vector<std::string> &summary() const { return result_.ExpectedLevelSummary; }
    const std::vector<std::string> &log() const { return result_.ExpectedLevelLog; }

    // The pages the log will print: a pupil a page (without typed rows, 52 lines a page).
    int estimatedPages() const;
    void btViewLogClick();
    // Above 25 pages the user is asked first; No explains how to save or print some pages instead.
    void btPrintLogClick();
    void bbOKClick() { GenerateMoreLevels = true; }
    void bbCloseClick() { GenerateMoreLevels = false; }

    bool GenerateMoreLevels = false;

private:
    ui::UserInterface &ui_;
    ExpectedLevelResult result_;
    std::function<void(const std::string &mode)> logReport_;
};

}  // namespace tarlo::analysis
