#pragma once
// The one place the per-pupil window's logic takes its parts from the application context: the
// pupil actions, the window's frame makers, the tests and the benchmarks hand the logic what these
// return.

#include "pupils/PupilWindowData.h"
#include "pupils/PupilRecordParts.h"
#include "pupils/ShowPupilDataWindow.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::pupils {

// Every data module, the school, the target flags and the user of the running program.
PupilWindowTables pupilWindowTables(core::AppContext &ctx);

// What the window itself reads.
PupilWindowData pupilWindowData(core::AppContext &ctx);

// What the list and header panels read.
PupilPanelsData pupilPanelsData(core::AppContext &ctx);

// What the year-data frame reads.
DataEntryData dataEntryData(core::AppContext &ctx);

// The pupil tables, the lookup lists with the tables and settings they are refilled from, and the
// years.
PupilRecordParts pupilRecordParts(core::AppContext &ctx);

}  // namespace tarlo::pupils
