/*
 * Copies the program's settings, names, titles and footer into the inputs, leaving the grouping
 * and the clock untouched.
 */
#include "reports/defs/CompDataReportInputs.h"

#include "analysis/CompData.h"
#include "core/GlobalVariables.h"
#include "core/StartupGlobals.h"
#include "core/analysis/AnalysisServices.h"
#include "core/modules/TdmPupilData.h"

namespace tarlo::reports {

void fillCompDataReportInputs(CompDataReportInputs &in, const analysis::CompDataParts &parts,
                              const std::string &basisNeedChoice) {
    in.basisNeedChoice = basisNeedChoice.empty() ? "Ignore" : basisNeedChoice;
    // Reads the choice just stored, so the assignment above must come first: an empty choice has
    // become "Ignore" by now.
    in.percentileNote = core::AnalysisNoteText(parts.analysis, core::AnalysisNote::PercentileDifferences,
                                               in.basisNeedChoice != "Ignore");
    in.lowThreshold = parts.settings.LowPercentile;
    in.highThreshold = parts.settings.HighPercentile;
    in.schoolNumberBeforeName = parts.installation.LaModule && parts.installation.SchoolNumber.empty();
    // Passes the current-year table by address, so parts.pupilData must outlive its use through
    // names.
    in.names = {&parts.pupilData.taMinus0, parts.installation.VornModule};
    in.fullSystemTitle = parts.years.fullSystemTitle();
    in.footer = footerContextFrom(parts.user, parts.installation, parts.years);
}

}  // namespace tarlo::reports
