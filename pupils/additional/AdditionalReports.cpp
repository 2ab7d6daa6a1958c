#include "pupils/additional/AdditionalReports.h"

#include <QApplication>

#include "core/AppContext.h"
#include "core/base/CursorReading.h"
#include "reports/defs/PupilReports.h"
#include "reports/defs/ReportsContext.h"
#include "reports/qt/ReportPrinter.h"

namespace tarlo::pupils {

void outputPupilList(core::AppContext &ctx, ui::UserInterface &ui, reports::ReportPrinting &printing,
                     AdditionalList list, ReportOutput kind) {
    core::TdmPupilData &pd = ctx.dmPupilData;
    reports::PupilOutputServices services{ui, printing, ctx.folders.SavedReportsFolder, {}, {}};
    reports::keepTablePosition(services, list == AdditionalList::Notes ? pd.taNotes : pd.taAddQuals);
    const reports::PupilOutput output = list == AdditionalList::Notes
                                            ? reports::pupilNotesOutput(reports::pupilReportParts(ctx))
                                            : reports::pupilQualificationsOutput(reports::pupilReportParts(ctx));
    reports::runPupilOutput(
        kind == ReportOutput::Print ? reports::PupilOutputAction::Print : reports::PupilOutputAction::Save, output,
        core::fieldText(pd.taMinus0, "FORENAME"), core::fieldText(pd.taMinus0, "SURNAME"), services);
}

std::function<void(AdditionalList, ReportOutput)> pupilListReports(core::AppContext &ctx, ui::UserInterface &ui) {
    return [&ctx, &ui](AdditionalList list, ReportOutput kind) {
        reports::DialogReportPrinting printing(QApplication::activeWindow(), ui);
        outputPupilList(ctx, ui, printing, list, kind);
    };
}

}  // namespace tarlo::pupils
