#include "validation/ErrorReports.h"

#include <optional>

#include "core/AppContext.h"
#include "core/modules/TableAccess.h"
#include "core/ui/UserInterface.h"
#include "validation/TfmDuplicateUPNReport.h"
#include "validation/TfmErrorReport.h"

namespace tarlo::validation {

void ErrorReportService::notAvailable(std::string_view line) {
    ui_.inform(ui::MessageKind::Information,
               "The report for \"" + std::string(line) + "\" is not available in this version of TARLO.");
}

void ErrorReportService::yearLineReport(const YearLineReport &, std::string_view, std::string_view line) {
    notAvailable(line);
}

void ErrorReportService::importScoreReport(const ImportScoreReport &, std::string_view, std::string_view line) {
    notAvailable(line);
}

void ErrorReportService::categoryErrorReport(const CategoryErrorReport &r, std::string_view action,
                                             std::string_view line) {
    ErrorReportRequest request;
    request.category = r;
    request.reportFilterText = ctx_.reportParams.ReportFilterText;
    request.laModule = ctx_.installation.LaModule;
    request.vornModule = ctx_.installation.VornModule;
    request.misSims = ctx_.settings.MisSims;
    request.misCtf = ctx_.settings.MisCtf;
    request.schoolNumber = ctx_.installation.SchoolNumber;
    request.supportHelpLine = ctx_.settings.SupportHelpLine;
    request.supportHelpTech = ctx_.settings.SupportHelpTech;
    request.supportHelpOper = ctx_.settings.SupportHelpOper;
    request.fullSystemTitle = "Tarlo " + ctx_.years.CurrentYear;
    request.lists = &ctx_.lookups;
    request.aspects = &ctx_.aspects;
    request.footer = reports::footerContextFrom(ctx_.user, ctx_.installation, ctx_.years);
    request.isSchool = [this](const std::string &number) {
        core::OpenedTable schools(ctx_.dmLookup.taSchools);
        schools->setOrder("SCHOOL_NUM");
        return schools->seek(number);
    };
    const std::string component = errorReportComponent(r.mode, r.sourceKind);
    core::TableComponent *t = nullptr;
    if (component == "taMinus0") {
        const bool returns = r.mode == "LeaImport" || r.mode == "ImportVorn";
        t = returns ? &ctx_.dmSchoolDataReturns.taMinus0 : &ctx_.dmPupilData.taMinus0;
        request.currentYearTable = true;
    } else if (!component.empty()) {
        t = &ctx_.dmImport.component(component);
    }
    if (!t) {
        notAvailable(line);
        return;
    }
    core::OpenedTable opened(*t);
    // The whole data set, whatever query the run left on it.
    const std::string filter = opened->filter();
    if (!filter.empty()) opened->clearFilter();
    TableDataSet data(*t);
    TfmErrorReport report(request, data);
    if (output_) output_(report.report(), action);
    if (!filter.empty()) opened->setFilter(filter);
}

void ErrorReportService::duplicateUpnReport(const DuplicateUpnRequest &r, std::string_view action,
                                            std::string_view line) {
    DuplicateUpnReportRequest request;
    request.list = r;
    request.pivatsVariant = r.pivatsVariant;
    request.supportHelpLine = ctx_.settings.SupportHelpLine;
    request.supportHelpTech = ctx_.settings.SupportHelpTech;
    request.supportHelpOper = ctx_.settings.SupportHelpOper;
    request.fullSystemTitle = "Tarlo " + ctx_.years.CurrentYear;
    request.footer = reports::footerContextFrom(ctx_.user, ctx_.installation, ctx_.years);

    // Without the validated records, the table the mode's records are staged in.
    std::optional<core::OpenedTable> opened;
    std::optional<TableDataSet> table;
    if (!request.list.dataSet) {
        const std::string component = duplicateUpnComponent(r.mode, r.sourceKind);
        core::TableComponent *t = nullptr;
        if (component == "taMinus0")
            t = r.mode == "LeaImport" ? &ctx_.dmSchoolDataReturns.taMinus0 : &ctx_.dmPupilData.taMinus0;
        else if (!component.empty())
            t = &ctx_.dmImport.component(component);
        if (!t) {
            notAvailable(line);
            return;
        }
        opened.emplace(*t);
        table.emplace(*t);
        request.list.dataSet = &*table;
    }
    TfmDuplicateUPNReport report(std::move(request));
    if (output_) output_(report.report(), action);
}

}  // namespace tarlo::validation
