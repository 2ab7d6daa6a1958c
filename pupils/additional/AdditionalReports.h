#pragma once
// Print and Save of the additional-data tab's lists: the pupil's notes report or qualifications
// report, through the per-pupil window's Print/Save family, the list's table put back on the
// record it was on afterwards.

#include <functional>

#include "pupils/additional/AdditionalData.h"
#include "reports/defs/PupilReportParts.h"

class QWidget;

namespace tarlo::reports {
class ReportPrinting;
}

namespace tarlo::pupils {

void outputPupilList(const reports::PupilReportParts &parts, ui::UserInterface &ui, reports::ReportPrinting &printing,
                     AdditionalList list, ReportOutput kind);

// The frame's output: the print dialog over the active window for Print.
std::function<void(AdditionalList, ReportOutput)> pupilListReports(const reports::PupilReportParts &parts,
                                                                   ui::UserInterface &ui);

}  // namespace tarlo::pupils
