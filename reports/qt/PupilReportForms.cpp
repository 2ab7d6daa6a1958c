/*
 * Registers the pupil data sheet with the dispatcher as two steps: one that may ask for options
 * and one that builds the sheet. Both work on one shared PupilReportForms, so the options the
 * first step leaves in rep2Options_ are those the second reads, and they carry over to the next
 * run.
 */
#include "reports/qt/PupilReportForms.h"

#include "reports/dispatch/ReportDispatcher.h"
#include "reports/qt/PreviewedReportForm.h"
#include "reports/qt/TfmPupilRep2Dialog.h"

namespace tarlo::reports {

PupilReportForms::PupilReportForms(const PupilReportParts &parts, ui::UserInterface &ui,
                                   std::function<QWidget *()> parent, std::function<PupilRep2Input()> input,
                                   std::function<bool(PupilRep2Options &)> optionsDialog)
    : parts_(parts), ui_(ui), parent_(std::move(parent)), input_(std::move(input)),
      optionsDialog_(std::move(optionsDialog)) {}

// A dialog still here had no window above it, or outlived it: it goes with these forms.
PupilReportForms::~PupilReportForms() { delete rep2Dialog_.data(); }

void PupilReportForms::registerForms(ReportDispatcher &dispatcher) {
    // shared_from_this() needs the object to be owned by a shared_ptr already; otherwise it throws
    // std::bad_weak_ptr.
    dispatcher.registerForm<PupilReportRequest>(
        "TfmPupilRep2", {.prepare =
                             [self = shared_from_this()](PupilReportRequest &) {
                                 // Without a history year the dialog is skipped and the options
                                 // are used as they stand.
                                 if (self->parts_.years.HistoryYearCount > 0 && !self->showPupilRep2Dialog())
                                     return Prepared::stop();
                                 return Prepared{};
                             },
                         .make =
                             [self = shared_from_this()](const PupilReportRequest &) {
                                 return previewedReportForm(
                                     self->ui_, self->parts_.folders.SavedReportsFolder,
                                     self->parent_ ? self->parent_() : nullptr,
                                     std::make_shared<TfmPupilRep2>(self->parts_, self->rep2Options_,
                                                                    self->input_ ? self->input_() : PupilRep2Input{}));
                             }});
}

bool PupilReportForms::showPupilRep2Dialog() {
    if (optionsDialog_) return optionsDialog_(rep2Options_);
    // The QPointer turns null when the parent window deletes the dialog, so the next run makes a
    // new one instead of calling a dead object.
    if (!rep2Dialog_) rep2Dialog_ = new TfmPupilRep2Dialog(rep2Options_, parts_.years, parent_ ? parent_() : nullptr);
    return rep2Dialog_->execute();
}

void registerPupilReports(ReportDispatcher &dispatcher, const PupilReportParts &parts, ui::UserInterface &ui,
                          std::function<QWidget *()> parent,
                          std::function<std::string(std::string_view action)> actionCaption) {
    // `parts` and `actionCaption` are captured by copy because the lambda outlives this call; it
    // runs again for each sheet made, so captions are read afresh.
    auto forms = std::make_shared<PupilReportForms>(parts, ui, std::move(parent), [parts, actionCaption] {
        PupilRep2Input in = pupilRep2Input(parts);
        if (actionCaption) {
            in.simsActionCaption = actionCaption("acSimsData");
            in.ctfActionCaption = actionCaption("acXmlData");
        }
        return in;
    });
    forms->registerForms(dispatcher);
}

}  // namespace tarlo::reports
