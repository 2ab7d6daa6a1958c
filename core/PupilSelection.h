#pragma once
// The pupils last chosen in the pupil browser, and how they were chosen: what report windows,
// the report specification and the basic-data dialog read after the browser has closed.

#include <optional>
#include <string>

#include "core/dbf/cursor/RecordSet.h"

namespace tarlo::core {

struct PupilSelection {
    // The xBase condition applied to the list: the school and selection, then the custom filter.
    std::string BrowseFilter;
    // The report the individual-pupil browser produces; an opener may preset it.
    std::string BrowseReportName;
    // The selection in report words ("for all pupils", "for Class 5A").
    std::string BrowseFilterText;
    // The caption and value of the chosen selection; empty for "All pupils".
    std::string BrowseFilterCaption;
    std::string BrowseFilterValue;
    // The basis for comparison chosen last ("Default", a need code, "Ignore").
    std::string BasisNeedChoice;
    // The records of the current-year table ticked at the last report selection; none when
    // nothing was chosen yet.
    std::optional<dbf::RecordSet> CustomSelection;
};

}  // namespace tarlo::core
