/*
 * Runs the evidence page's Print or Save: asks which years to report, then hands the evidence
 * report, its media and the pupil's name to the shared report output.
 */
#include "pupils/evidence/EvidenceReport.h"

#include <QApplication>

#include "core/catalogue/TableFields.h"
#include "core/base/CursorReading.h"
#include "core/base/Year.h"
#include "core/modules/TdmPupilData.h"
#include "pupils/evidence/EvidenceReportMedia.h"
#include "reports/defs/PupilReports.h"
#include "reports/qt/ReportPrinter.h"

namespace tarlo::pupils::evidence {

void runEvidenceReport(const reports::PupilReportParts &parts, ui::UserInterface &ui, core::Year year, bool print,
                       const EvidenceReportChoice &choose) {
    QWidget *window = QApplication::activeModalWidget();
    reports::EvidenceReportDialogState state{year, print ? "Print" : "Save"};
    // `choose` may change `state`, and the report is built from what it leaves there. An empty
    // `choose` counts as a refusal, and nothing has been prepared by then.
    if (!choose || !choose(state, window)) return;
    reports::DialogReportPrinting printing(window, ui);
    reports::PupilOutputServices services{ui, printing, parts.folders.SavedReportsFolder, {}, {}};
    reports::keepTablePosition(services, parts.pupilData.taEvidence);
    const core::TableComponent &pupil = parts.pupilData.taMinus0;
    // Without a current pupil both names are passed as empty strings. isOpen is asked first, so
    // isEmpty is called on an open table only.
    const bool onPupil = pupil.isOpen() && !pupil.isEmpty();
    reports::runPupilOutput(print ? reports::PupilOutputAction::Print : reports::PupilOutputAction::Save,
                            reports::pupilEvidenceOutput(
                                parts, state, [&parts] { return evidenceReportMedia(parts.folders, parts.lookups); }),
                            onPupil ? core::trimmedText(pupil, fields::Year::FORENAME.name) : std::string(),
                            onPupil ? core::trimmedText(pupil, fields::Year::SURNAME.name) : std::string(), services);
}

}  // namespace tarlo::pupils::evidence
