#pragma once
// The evidence page's Print and Save: the choice of the year or all years, then the evidence
// report of the pupil on screen printed, or saved in one of the report formats.

#include <functional>

#include "core/base/Year.h"

class QWidget;

namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::reports {
struct EvidenceReportDialogState;
struct PupilReportParts;
}  // namespace tarlo::reports

namespace tarlo::pupils::evidence {

// The choice of the year or all years, shown over `parent`; true when the user asked for the
// report (the reports feature gives its dialog: reports/qt/ReportActions.h).
using EvidenceReportChoice = std::function<bool(reports::EvidenceReportDialogState &state, QWidget *parent)>;

// The report of `year` (the empty year: all years) offered first; `print`: print the report, else
// save it. The choice opens over the active modal window (the per-pupil window); without one
// there is no report.
void runEvidenceReport(const reports::PupilReportParts &parts, ui::UserInterface &ui, core::Year year, bool print,
                       const EvidenceReportChoice &choose);

}  // namespace tarlo::pupils::evidence
