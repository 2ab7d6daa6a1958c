#pragma once
// The one place the validation takes its parts from the application context: the program's
// wiring, the validation windows and the tests hand the logic what these return.

#include "validation/ErrorReports.h"
#include "validation/ImportPreviewCells.h"
#include "validation/Validate.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::validation {

// The tables, flags and lists of the running program, with its year tables linked and unlinked
// through core's year-table functions.
ValidationParts validationParts(core::AppContext &ctx);

ImportPreviewParts importPreviewParts(const core::AppContext &ctx);

ErrorReportParts errorReportParts(core::AppContext &ctx);

ValidationWindowParts validationWindowParts(core::AppContext &ctx);

}  // namespace tarlo::validation
