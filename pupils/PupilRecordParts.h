#pragma once
// What the basic-data frame, the class editor and the additional-data tab's editors read: the
// pupil tables with the lookup lists (the school's group lists and the qualification types,
// refilled after a class or type is added or renamed) and the years they are shown for.

#include "core/lookups/ListLoaders.h"

namespace tarlo::core {
struct YearGlobals;
}

namespace tarlo::pupils {

struct PupilRecordParts {
    core::ListLoaderParts lists;
    const core::YearGlobals &years;
};

}  // namespace tarlo::pupils
