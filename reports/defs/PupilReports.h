#pragma once
// The per-pupil window's notes, qualifications and evidence reports for the pupil on screen,
// made from the program's parts as the Print/Save family needs them.

#include <memory>
#include <string>

#include "reports/common/PupilReportOutput.h"
#include "reports/defs/PupilReportParts.h"
#include "reports/defs/TfmPupilEvidenceReport.h"
#include "reports/defs/TfmPupilNotesReport.h"

namespace tarlo::reports {

// System title, the pupil's name (FORENAME, SURNAME of taMinus0) and the footer.
PupilListReportInput pupilReportInput(const PupilReportParts &parts);

// Over taNotes / taAddQuals as the window filtered them.
std::unique_ptr<PupilReportForm> makePupilNotesReport(const PupilReportParts &parts);
std::unique_ptr<PupilReportForm> makePupilQualificationsReport(const PupilReportParts &parts);

// The family's members for the notes and qualifications lists.
PupilOutput pupilNotesOutput(const PupilReportParts &parts);
PupilOutput pupilQualificationsOutput(const PupilReportParts &parts);
// The evidence member after the evidence dialog: the year's evidence, or all years' when the
// year is empty.
PupilOutput pupilEvidenceOutput(const PupilReportParts &parts, const EvidenceReportDialogState &answer,
                                std::function<EvidenceReportMedia()> media);

}  // namespace tarlo::reports
