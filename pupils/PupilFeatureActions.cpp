/*
 * Assembles the pupil features from the context and registers them with the action registry.
 * Evidence views are made first, because the year-data frame, the graph pages and the browser all
 * share them through one shared pointer. The frame makers are then collected and given to
 * registerPupilActions, and the browser actions are registered last. The makers and callbacks run
 * later than this code, so they hold copies of the parts and references to the user interface.
 */
#include "pupils/PupilFeatureActions.h"

#include <memory>

#include "core/AppContext.h"
#include "core/base/Year.h"
#include "pupils/PupilActions.h"
#include "pupils/PupilContext.h"
#include "pupils/TfmClassDlg.h"
#include "pupils/TfrmBasicData.h"
#include "pupils/TfrmDataEntry.h"
#include "pupils/TfrmKeyStage4Data.h"
#include "pupils/additional/TfmUserQualTypeDlg.h"
#include "pupils/browser/BrowserActions.h"
#include "pupils/evidence/EvidenceContext.h"
#include "pupils/evidence/EvidenceReport.h"
#include "pupils/evidence/EvidenceViews.h"
#include "pupils/evidence/TfrmEvidencePage.h"
#include "pupils/graphpages/GraphPages.h"
#include "reports/defs/ReportsContext.h"
#include "reports/qt/ReportActions.h"
#include "settings/SettingsActions.h"

namespace tarlo::pupils {

// Both `ctx` and `ui` must outlive the registered actions and the returned opener: the Key Stage 4
// maker keeps references into the context, and several closures keep a reference to `ui`.
graphs::PupilDataOpener registerPupilFeatures(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                           PupilFeatureServices services) {
    // Evidence: its page on the year-data frame, the browser, the viewers and the charts' listings.
    // What the window's frames work on, each built once from the context.
    const evidence::EvidenceParts evidenceTables = evidence::evidenceParts(ctx);
    const DataEntryData yearData = dataEntryData(ctx);
    const PupilRecordParts records = pupilRecordParts(ctx);
    const reports::PupilReportParts reportParts = reports::pupilReportParts(ctx);
    std::shared_ptr<evidence::EvidenceViews> views;
    // Without an opener `views` stays null, and each later use tests it, so the evidence page, the
    // chart listings and the browser's evidence form are simply left out.
    if (services.opener) {
        views = std::make_shared<evidence::EvidenceViews>(evidenceTables, ui, *services.opener, services.parent);
        views->report = [reportParts, &ui](core::Year year, bool print) {
            evidence::runEvidenceReport(reportParts, ui, year, print, reports::evidenceReportDialog());
        };
    }

    PupilWindowServices pupil;
    pupil.parent = services.parent;
    pupil.handlers = services.handlers;
    pupil.history = services.history;
    pupil.schoolDialog = settings::qtSchoolDialog(services.parent);
    // The caller's frames go in first. As a slot keeps only its latest maker, the ones added below
    // win where both name the same slot.
    pupil.parts.frames = std::move(services.frames);
    // The handlers and the audit trail are captured as functions and called only when the frame is
    // made, since start-up may not have created them at registration. A missing function and one
    // that returns null both give the frame a null pointer.
    pupil.parts.frames.add(FrameSlot::YearData, [yearData, evidenceTables, &ui, handlers = services.handlers,
                                                 audit = services.auditTrail, history = services.history, views] {
        auto frame = std::make_unique<TfrmDataEntry>(
            yearData, ui, DataEntryServices{handlers ? handlers() : nullptr, audit ? audit() : nullptr});
        frame->setHistoryViewer(history);
        // The views pointer captured by this maker keeps the shared views alive for as long as the
        // maker exists.
        if (views) frame->setEvidence(std::make_unique<evidence::TfrmEvidencePage>(evidenceTables, ui, *views));
        return frame;
    });
    GraphPageServices graphPages;
    graphPages.help = services.help;
    if (views)
        graphPages.listEvidence = [views](const EvidenceRequest &r) {
            // An aspect takes precedence over a group: with aspectIndex 3 and groupIndex 1 the
            // aspect's evidence is listed. When both are negative nothing happens.
            if (r.aspectIndex >= 0)
                views->listEvidence(r.year, r.aspectIndex);
            else if (r.groupIndex >= 0)
                views->listGroupEvidence(r.year, r.groupIndex);
        };
    addGraphPages(pupil.parts.frames, ctx, ui, std::move(graphPages));
    pupil.parts.frames.add(FrameSlot::BasicData, [records, &ui, handlers = services.handlers] {
        return std::make_unique<TfrmBasicData>(records, ui, handlers ? handlers() : nullptr);
    });
    pupil.parts.frames.add(FrameSlot::KeyStage4, [&pupilData = ctx.dmPupilData, &lookups = ctx.lookups, &ui] {
        return std::make_unique<TfrmKeyStage4Data>(pupilData, lookups, ui);
    });
    // All makers must be in place by now, because `pupil` is moved away here.
    graphs::PupilDataOpener opener = registerPupilActions(actions, ctx, ui, std::move(pupil));

    // The pupil browser and the basic data dialog.
    BrowserWindows browser;
    browser.parent = services.parent;
    // Services used only by the browser are moved out, so `services` must not be read for them
    // after this point.
    browser.verifyUser = std::move(services.verifyUser);
    browser.handlers = services.handlers;
    browser.runReport = std::move(services.runReport);
    browser.validateForReport = std::move(services.validateForReport);
    browser.validate = std::move(services.validate);
    browser.presetReport = std::move(services.presetReport);
    if (views)
        browser.evidenceForm = [views](const std::string &mode, const std::string &year, const std::string &file) {
            return views->form(mode, year, file);
        };
    registerBrowserActions(actions, ctx, ui, std::move(browser));
    return opener;
}

settings::ListEditors pupilListEditors(core::AppContext &ctx, ui::UserInterface &ui,
                                       std::function<QWidget *()> parent) {
    settings::ListEditors editors;
    const PupilRecordParts records = pupilRecordParts(ctx);
    editors.qualTypeDialog = qualTypeListEditor(records, ui);
    // Any mode other than kAddMode opens the dialog for editing. The parent is asked for at each
    // opening, and is null when no parent function was given.
    editors.classDialog = [records, &ui, parent = std::move(parent)](const std::string &mode) {
        return runClassDialog(records, ui, mode == settings::kAddMode ? ClassDialogMode::Add : ClassDialogMode::Edit,
                              parent ? parent() : nullptr);
    };
    return editors;
}

}  // namespace tarlo::pupils
