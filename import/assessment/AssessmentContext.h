#pragma once
// The one place the assessment imports take their parts from the application context: their
// actions, the options dialog's aspect choice, the tests and the benchmarks hand the imports, the
// mapping wizards and the source dialogs what these return.

#include "import/assessment/AssessmentImport.h"
#include "import/assessment/ExternalSources.h"
#include "import/assessment/MappingImportWizard.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::imports::assessment {

// The pupil tables, the staging module, the folders, the data modules and the import log.
AssessmentParts assessmentParts(core::AppContext &ctx);

// The settings tables, the lists and the source flags, reloaded over core's list loaders.
ExternalSourceParts externalSourceParts(core::AppContext &ctx);

// The procedure's parts with the mapping-set tables, the levels and the counter.
MappingWizardParts mappingWizardParts(core::AppContext &ctx);

}  // namespace tarlo::imports::assessment
