#pragma once
// The one place the settings dialogs take their parts from the application context: their
// registration and the tests hand the dialogs' logic what these return.

#include "settings/ClassList.h"
#include "settings/OptionsDialog.h"
#include "settings/SetTarloYr.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::settings {

// The running program's years, settings and school, which it runs as another year by closing
// every module and binding the year tables anew.
SetTarloYrParts setTarloYrParts(core::AppContext &ctx);

ClassListParts classListParts(core::AppContext &ctx);

// The settings tables and what the program holds of them; a change of external source or of history
// depth reloads the aspects' source flags and binds the year tables anew (their modules closed).
OptionsParts optionsParts(core::AppContext &ctx);

}  // namespace tarlo::settings
