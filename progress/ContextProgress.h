#pragma once
// The progress table of taMinus0's current pupil, read from the program's tables: the year
// tables of the two earlier years (found by the pupil's id whether or not they follow
// taMinus0), the fitted percentiles, the level and subject tables, and the target session's
// marks of unverified automatic targets.

#include <string_view>

#include "progress/ProgressParts.h"
#include "progress/ProgressTable.h"

namespace tarlo::core {
class TargetEditSession;
}

namespace tarlo::progress {

// The settings and tables of the program; the basis need is set for taMinus0's current record
// (the analysis settings' BasisNeedKey follows it).
ProgressSources contextProgressSources(const ProgressParts &parts, std::string_view basisNeedChoice);

// taMinus0's current pupil. The target session is given the pupil's unverified automatic
// targets as the view asks for them (the 'end of year' view both kinds, the current-year view
// the current-year targets, the target view neither); marks of kinds not asked for are cleared.
PupilProgressRecord readPupilProgress(const ProgressParts &parts, core::TargetEditSession &session, ProgressView view);

// Both in one: the table of the current pupil.
ProgressTable currentPupilProgress(const ProgressParts &parts, core::TargetEditSession &session, ProgressView view,
                                   std::string_view basisNeedChoice);

// Opens what the tables are read from and leaves open what was open: the fitted percentiles in
// NEEDSUBJYR order, the earlier year tables and the History of the current year.
void openProgressTables(const ProgressParts &parts);

}  // namespace tarlo::progress
