#pragma once
// The one place the exports take their parts from the application context: the export actions,
// the other features that run an export and the tests hand the exporters what these return. The
// results files' and the Excel export's parts, above the returns, are taken in
// export/formats/FormatsContext.h.

#include "export/common/ExportPreparation.h"
#include "export/common/Exporter.h"
#include "export/returns/ReturnActions.h"
#include "export/returns/ReturnExport.h"
#include "export/returns/ReturnTables.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::exports {

ExporterParts exporterParts(core::AppContext &ctx);
PreparationParts preparationParts(core::AppContext &ctx);
ReturnFileParts returnFileParts(core::AppContext &ctx);
ReturnExportParts returnExportParts(core::AppContext &ctx);
ReturnActionParts returnActionParts(core::AppContext &ctx);

}  // namespace tarlo::exports
