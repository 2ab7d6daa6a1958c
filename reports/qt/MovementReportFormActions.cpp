/*
 * Wraps the movement and guidance reports as previewed forms, and registers the movement report
 * with the dispatcher. Each definition is shared with its form, and the CompData cursor is passed
 * on by reference.
 */
#include "reports/qt/MovementReportFormActions.h"

#include "analysis/AnalysisContext.h"
#include "core/AppContext.h"
#include "reports/dispatch/ReportDispatcher.h"
#include "reports/qt/PreviewedReportForm.h"

namespace tarlo::reports {

namespace {

// The report definition, kept with the form while it is previewed.
struct MovementReportDefinition {
    // Gives previewedReportForm() an object with a report() method while holding the form that
    // owns the report, so both last equally long.
    MovementReportDefinition(MovementReportInputs inputs, dbf::Cursor &compData) : form(std::move(inputs), compData) {}
    Report &report() { return form.report(); }
    TfmMovementReport form;
};

struct GuidanceReportDefinition {
    GuidanceReportDefinition(GuidanceReportInputs inputs, dbf::Cursor &compData) : form(std::move(inputs), compData) {}
    Report &report() { return form.report(); }
    TfmProgressionGuidanceReport form;
};

}  // namespace

// Called directly with finished inputs; unlike the movement report, this one is not registered
// here.
std::unique_ptr<ReportForm> progressionGuidanceReportForm(dbf::Cursor &compData, const std::string &savedReportsFolder,
                                                          ui::UserInterface &ui, QWidget *parent,
                                                          GuidanceReportInputs inputs) {
    auto definition = std::make_shared<GuidanceReportDefinition>(std::move(inputs), compData);
    return previewedReportForm(ui, savedReportsFolder, parent, std::move(definition));
}

// The registered function below ends here too, so direct and dispatched calls build the form in
// the same way.
std::unique_ptr<ReportForm> movementReportForm(dbf::Cursor &compData, const std::string &savedReportsFolder,
                                               ui::UserInterface &ui, QWidget *parent, MovementReportInputs inputs) {
    auto definition = std::make_shared<MovementReportDefinition>(std::move(inputs), compData);
    return previewedReportForm(ui, savedReportsFolder, parent, std::move(definition));
}

void registerMovementReport(ReportDispatcher &dispatcher, core::AppContext &ctx, ui::UserInterface &ui,
                            std::function<QWidget *()> parent,
                            std::function<Prepared(MovementReportRequest &)> prepare) {
    ReportFormRegistration<MovementReportRequest> registration;
    // The caller's function takes the request by non-const reference and so can change it, while
    // make gets it as const.
    registration.prepare = std::move(prepare);
    // Built once here: the parts refer to the program's own objects, so a report run later reads
    // CompData.dbf, the folders and the years as they are then.
    const analysis::CompDataParts data = analysis::compDataParts(ctx);
    // The parts are copied into the function, but the user interface is held by reference and must
    // outlive the registration. The parent is asked for at each report, and an empty function
    // means no parent.
    registration.make = [data, &ui, parent](const MovementReportRequest &request) {
        return movementReportForm(data.temporary.taCompData, data.folders.SavedReportsFolder, ui,
                                  parent ? parent() : nullptr,
                                  movementReportInputs(data, request.group.basisNeed, request));
    };
    dispatcher.registerForm<MovementReportRequest>("TfmMovementReport", std::move(registration));
}

}  // namespace tarlo::reports
