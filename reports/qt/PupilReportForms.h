#pragma once
// The pupil report forms of this folder as the named-report dispatcher creates them:
// "IndividualPupilDataRecordingSheet" (`TfmPupilRep2`, previewed or printed over the pupils
// chosen to print) and its long-lived options dialog.

#include <functional>
#include <memory>

#include "reports/defs/TfmPupilRep2.h"

class QWidget;

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::reports {

class ReportDispatcher;
class TfmPupilRep2Dialog;

class PupilReportForms {
public:
    // `input` gives the sheet's texts when a run starts (footer, system title, action captions).
    PupilReportForms(core::AppContext &ctx, ui::UserInterface &ui, std::function<QWidget *()> parent,
                     std::function<PupilRep2Input()> input);
    ~PupilReportForms();

    // Registers TfmPupilRep2 with the dispatcher.
    void registerForms(ReportDispatcher &dispatcher);
    // The dispatcher's preparation of row 27: the options dialog; true on "Report".
    bool showPupilRep2Dialog();
    PupilRep2Options &pupilRep2Options() { return rep2Options_; }

private:
    core::AppContext &ctx_;
    ui::UserInterface &ui_;
    std::function<QWidget *()> parent_;
    std::function<PupilRep2Input()> input_;
    PupilRep2Options rep2Options_;
    std::unique_ptr<TfmPupilRep2Dialog> rep2Dialog_;
};

}  // namespace tarlo::reports
