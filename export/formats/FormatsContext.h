#pragma once
// The one place the results files, the Excel export and the End of Key Stage report take their
// parts from the application context, beside every exporter's (export/returns/ExportContext.h).

#include "export/formats/FullExport.h"
#include "export/formats/TfmCtfExportReport.h"
#include "export/formats/XmlResultsExport.h"
#include "export/returns/ExportContext.h"
#include "reports/defs/ReportsContext.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::exports {

FullExportParts fullExportParts(core::AppContext &ctx);
XmlResultsParts xmlResultsParts(core::AppContext &ctx);
// The End of Key Stage exports' report as the program stands: titles, support texts, lists, footer.
CtfExportReportRequest ctfExportReportRequest(const reports::ReportRequestSources &sources);

}  // namespace tarlo::exports
