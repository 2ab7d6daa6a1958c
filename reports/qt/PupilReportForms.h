#pragma once
// The pupil report forms of this folder as the named-report dispatcher creates them:
// "IndividualPupilDataRecordingSheet" (`TfmPupilRep2`, previewed or printed over the pupils
// chosen to print) and its long-lived options dialog.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QPointer>

#include "reports/defs/TfmPupilRep2.h"

class QWidget;

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::reports {

class ReportDispatcher;
class TfmPupilRep2Dialog;

class PupilReportForms : public std::enable_shared_from_this<PupilReportForms> {
public:
    // `input` gives the sheet's texts when a run starts (footer, system title, action captions).
    // `optionsDialog` asks for the sheet's options; empty: the long-lived TfmPupilRep2Dialog.
    PupilReportForms(const PupilReportParts &parts, ui::UserInterface &ui, std::function<QWidget *()> parent,
                     std::function<PupilRep2Input()> input, std::function<bool(PupilRep2Options &)> optionsDialog = {});
    ~PupilReportForms();

    // Registers TfmPupilRep2 with the dispatcher, which keeps these forms (and the options they
    // remember between runs) for as long as it lives. Its preparation asks for the options when
    // there is a history year to show.
    void registerForms(ReportDispatcher &dispatcher);
    PupilRep2Options &pupilRep2Options() { return rep2Options_; }

private:
    bool showPupilRep2Dialog();

    PupilReportParts parts_;
    ui::UserInterface &ui_;
    std::function<QWidget *()> parent_;
    std::function<PupilRep2Input()> input_;
    std::function<bool(PupilRep2Options &)> optionsDialog_;
    PupilRep2Options rep2Options_;
    // Made on first use over the main window and kept for the run. The window owns it and takes it
    // along when it goes, which at the program's end is before these forms go.
    QPointer<TfmPupilRep2Dialog> rep2Dialog_;
};

// The pupil reports of the running program: the sheet names the main window's import actions by
// their captions, which `actionCaption` gives.
void registerPupilReports(ReportDispatcher &dispatcher, const PupilReportParts &parts, ui::UserInterface &ui,
                          std::function<QWidget *()> parent,
                          std::function<std::string(std::string_view action)> actionCaption);

}  // namespace tarlo::reports
