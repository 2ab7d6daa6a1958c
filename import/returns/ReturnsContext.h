#pragma once
// The one place the return imports take their parts from the application context: their actions,
// the tests and the benchmarks hand the school's and the LA's return imports and the rebuild from
// a full return what these return.

#include "import/returns/FullReturnSplit.h"
#include "import/returns/ReturnImport.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::imports::returns {

// The returns' and pupil tables, the years and lists, the archive's key, the data modules, the
// import log; `ui` answers the pupil counter's lock.
ReturnParts returnParts(core::AppContext &ctx, ui::UserInterface &ui);

// The pupil and returns tables, the years and lists, and the system lock with the data modules.
FullReturnParts fullReturnParts(core::AppContext &ctx);

}  // namespace tarlo::imports::returns
