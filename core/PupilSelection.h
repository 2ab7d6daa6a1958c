#pragma once
// The pupils ticked in the pupil browser, which the windows that ask it for a custom selection
// (the group report window, the analysis windows) take when it closes. A report's choices travel
// with its request instead (reports::GroupReportRequest), and each analysis window hands its own
// basis need with its runs, so that no report or analysis reads another window's choice.

#include <optional>
#include <string>

#include "core/dbf/cursor/RecordSet.h"

namespace tarlo::core {

struct PupilSelection {
    // The records of the current-year table ticked at the last report selection; none when
    // nothing was chosen yet.
    std::optional<dbf::RecordSet> CustomSelection;
};

}  // namespace tarlo::core
