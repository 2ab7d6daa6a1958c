#pragma once
// The one place the settings dialogs take their parts from the application context: their
// registration and the tests hand the dialogs' logic what these return.

#include "settings/ClassList.h"
#include "settings/SetTarloYr.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::settings {

// The running program's years, settings and school, which it runs as another year by closing
// every module and binding the year tables anew.
SetTarloYrParts setTarloYrParts(core::AppContext &ctx);

ClassListParts classListParts(core::AppContext &ctx);

}  // namespace tarlo::settings
