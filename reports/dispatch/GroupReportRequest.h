#pragma once
// What the group report window hands the report it runs: which pupils the report prints and how
// its headings name them, how they are grouped, and which year or comparison it shows. The
// window builds it, the dispatcher passes it to the form with the rest of the call, and the form
// reads it there; a report run from elsewhere gets an empty request (its pupils ungrouped, no
// description, no year or comparison chosen). The pupil browser hands its basis need the same way.

#include <optional>
#include <string>

namespace tarlo::reports {

// What the target progress report compares.
enum class TargetProgressKind {
    LastYearResultToThisYearTarget,
    ThisYearTargetToNextYearTarget,
    CurrentResultToThisYearTarget,
    CurrentResultToNextYearTarget,
};

struct GroupReportRequest {
    // Describes the pupils in headings; begins with "for " or "where " ("for Class 4B"). An
    // import's data preview names the kind of results it lists here.
    std::string filterText;
    bool includesUnselected = false;
    bool groupBySex = false;
    // A field or an xBase expression; empty: no grouping.
    std::string groupField;
    bool pageBreakPerGroup = false;
    // The window's grouping choice (0: none) and its caption ("Class").
    int groupIndex = 0;
    std::string groupCaption;
    // The year the data report lists; 0: none chosen.
    int dataYear = 0;
    std::optional<TargetProgressKind> progressKind;
    // The basis for comparison against expectations the caller chose ("Default", a need code,
    // "Ignore"); empty when its report offers none. Each run carries its own caller's choice, so
    // a choice made later in another window never changes what this report prints.
    std::string basisNeed;
};

}  // namespace tarlo::reports
