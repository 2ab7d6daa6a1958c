#include "pupils/evidence/EvidenceReport.h"

#include <QApplication>

#include "core/AppContext.h"
#include "core/base/CursorReading.h"
#include "pupils/evidence/EvidenceReportMedia.h"
#include "reports/defs/PupilReports.h"
#include "reports/defs/ReportsContext.h"
#include "reports/qt/ReportPrinter.h"

namespace tarlo::pupils::evidence {

void runEvidenceReport(core::AppContext &ctx, ui::UserInterface &ui, const std::string &year, bool print,
                       const EvidenceReportChoice &choose) {
    QWidget *window = QApplication::activeModalWidget();
    reports::EvidenceReportDialogState state{year, print ? "Print" : "Save"};
    if (!choose || !choose(state, window)) return;
    reports::DialogReportPrinting printing(window, ui);
    reports::PupilOutputServices services{ui, printing, ctx.folders.SavedReportsFolder, {}, {}};
    reports::keepTablePosition(services, ctx.dmPupilData.taEvidence);
    const core::TableComponent &pupil = ctx.dmPupilData.taMinus0;
    const bool onPupil = pupil.isOpen() && !pupil.isEmpty();
    reports::runPupilOutput(
        print ? reports::PupilOutputAction::Print : reports::PupilOutputAction::Save,
        reports::pupilEvidenceOutput(reports::pupilReportParts(ctx), state,
                                     [&ctx] { return evidenceReportMedia(ctx.folders, ctx.lookups); }),
        onPupil ? core::trimmedText(pupil, "FORENAME") : std::string(),
        onPupil ? core::trimmedText(pupil, "SURNAME") : std::string(), services);
}

}  // namespace tarlo::pupils::evidence
