#pragma once
// The per-pupil window's notes, qualifications and evidence reports for the pupil on screen,
// made from the application context as the Print/Save family needs them.

#include <memory>
#include <string>

#include "reports/common/PupilReportOutput.h"
#include "reports/defs/TfmPupilEvidenceReport.h"
#include "reports/defs/TfmPupilNotesReport.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::reports {

// System title, the pupil's name (FORENAME, SURNAME of taMinus0) and the footer.
PupilListReportInput pupilReportInput(core::AppContext &ctx);

// Over taNotes / taAddQuals as the window filtered them.
std::unique_ptr<PupilReportForm> makePupilNotesReport(core::AppContext &ctx);
std::unique_ptr<PupilReportForm> makePupilQualificationsReport(core::AppContext &ctx);

// The family's members for the notes and qualifications lists.
PupilOutput pupilNotesOutput(core::AppContext &ctx);
PupilOutput pupilQualificationsOutput(core::AppContext &ctx);
// The evidence member after the evidence dialog: the year's evidence, or all years' when the
// year is empty.
PupilOutput pupilEvidenceOutput(core::AppContext &ctx, const EvidenceReportDialogState &answer,
                                std::function<EvidenceReportMedia()> media);

}  // namespace tarlo::reports
