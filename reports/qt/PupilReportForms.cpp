#include "reports/qt/PupilReportForms.h"

#include "core/AppContext.h"
#include "reports/dispatch/ReportDispatcher.h"
#include "reports/qt/QtReportPreview.h"
#include "reports/qt/ReportPrinter.h"
#include "reports/qt/TfmPupilRep2Dialog.h"

namespace tarlo::reports {

namespace {

class PupilRep2Form : public ReportForm {
public:
    PupilRep2Form(core::AppContext &ctx, ui::UserInterface &ui, QWidget *parent, const PupilRep2Options &options,
                  PupilRep2Input input)
        : ctx_(ctx), ui_(ui), parent_(parent), form_(ctx, options, std::move(input)) {}
    void preview() override {
        previewReport(form_.report(), ui_, {.savedReportsFolder = ctx_.folders.SavedReportsFolder}, parent_);
    }
    void print() override { printReportDirect(form_.report(), ui_); }

private:
    core::AppContext &ctx_;
    ui::UserInterface &ui_;
    QWidget *parent_;
    TfmPupilRep2 form_;
};

}  // namespace

PupilReportForms::PupilReportForms(core::AppContext &ctx, ui::UserInterface &ui, std::function<QWidget *()> parent,
                                   std::function<PupilRep2Input()> input)
    : ctx_(ctx), ui_(ui), parent_(std::move(parent)), input_(std::move(input)) {}

PupilReportForms::~PupilReportForms() = default;

void PupilReportForms::registerForms(ReportDispatcher &dispatcher) {
    dispatcher.registerForm("TfmPupilRep2", [this](const ReportRun &) -> std::unique_ptr<ReportForm> {
        return std::make_unique<PupilRep2Form>(ctx_, ui_, parent_ ? parent_() : nullptr, rep2Options_,
                                               input_ ? input_() : PupilRep2Input{});
    });
}

bool PupilReportForms::showPupilRep2Dialog() {
    if (!rep2Dialog_)
        rep2Dialog_ = std::make_unique<TfmPupilRep2Dialog>(rep2Options_, ctx_.years, parent_ ? parent_() : nullptr);
    return rep2Dialog_->execute();
}

}  // namespace tarlo::reports
