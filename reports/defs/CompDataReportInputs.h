#pragma once
// What every report over CompData.dbf is given besides its own texts: the key stage transition
// report (GuidanceReportInputs.h) and the progress analysis report (TfmMovementReport.h) take the
// grouping, the comparison's basis need, note and thresholds, how names are shown, the titles and
// the footer alike, and fill them from the program in one place.

#include <string>

#include "reports/common/ReportFooter.h"
#include "analysis/CompDataNames.h"

namespace tarlo::analysis {
struct CompDataParts;
}

namespace tarlo::reports {

struct CompDataReportInputs {
    // "GROUP_VAL" when the report is grouped, else empty.
    std::string reportGroupField;
    std::string basisNeedChoice = "Ignore";
    // The percentiles note for the basis need in force.
    std::string percentileNote;
    int lowThreshold = -5, highThreshold = 5;
    // An LA module reporting on every school: names are preceded by the school number.
    bool schoolNumberBeforeName = false;
    // Where the pupils' names are read whole; without a table, the rows' own names.
    analysis::CompDataNameSource names;
    std::string fullSystemTitle;
    ReportFooterContext footer;
    FooterClock clock = localFooterTime;
};

// The inputs as the program stands: the basis need chosen (empty: "Ignore") with its note, the
// settings' thresholds, the LA module's school numbers, the current-year table, the titles and
// the footer. The grouping is the caller's.
void fillCompDataReportInputs(CompDataReportInputs &in, const analysis::CompDataParts &parts,
                              const std::string &basisNeedChoice);

}  // namespace tarlo::reports
