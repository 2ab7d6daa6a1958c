#include "validation/ErrorReports.h"

#include "validation/ValidationContext.h"

#include <optional>

#include "core/AppContext.h"
#include "core/modules/TableAccess.h"
#include "core/ui/UserInterface.h"
#include "reports/defs/ReportsContext.h"
#include "reports/defs/TfmBasicRep.h"
#include "validation/ValidationChecks.h"
#include "validation/TfmDuplicateUPNReport.h"
#include "validation/TfmErrorReport.h"

namespace tarlo::validation {

void ErrorReportService::notAvailable(std::string_view line) {
    ui_.inform(ui::MessageKind::Information,
               "The report for \"" + std::string(line) + "\" is not available in this version of TARLO.");
}

void ErrorReportService::yearLineReport(const YearLineReport &r, std::string_view action, std::string_view line) {
    reports::BasicRepRequest request;
    request.name = r.reportName;
    request.context = r.returnTables ? std::string("LeaImport") : r.mode;
    request.dataYear = r.year;
    const reports::BasicRepParts parts = reports::basicRepParts(ctx_);
    reports::fillBasicRepRequest(parts, r.group, request);
    if (!reports::isErrorListName(request.name)) {
        notAvailable(line);
        return;
    }
    reports::BasicRepData data = reports::basicRepDataFor(parts, request, r.yearTable);
    // The year whose values are listed is read for the report's run.
    std::optional<core::OpenedTable> year;
    if (data.yearTable && !data.yearTable->isOpen()) year.emplace(*data.yearTable);
    core::AppContext &ctx = ctx_;
    core::TableComponent *table = data.yearTable;
    reports::BasicRepChecks checks;
    checks.valid = [&ctx, table](int kind) {
        TableDataSet ds(*table);
        return AreResultsValid(ds, {ctx.lookups, ctx.aspects}, ResultKind(kind));
    };
    checks.complete = [&ctx, table](int kind) {
        TableDataSet ds(*table);
        return AreResultsComplete(ds, {ctx.lookups, ctx.aspects}, ResultKind(kind));
    };
    checks.validCode = [&ctx](int aspect, const std::string &code) {
        return IsValidCodeForScale(ctx.lookups, code, ctx.lookups.AspectLevelTypes[static_cast<std::size_t>(aspect)]);
    };
    reports::TfmBasicRep report(parts, std::move(request), data, std::move(checks));
    // The list's own text names the report.
    if (!r.title.empty()) report.report().title = r.title;
    if (output_) output_(report.report(), action);
}

void ErrorReportService::importScoreReport(const ImportScoreReport &r, std::string_view action,
                                           std::string_view line) {
    core::TableComponent &staging = ctx_.dmImport.component(r.stagingTable);
    if (!staging.isOpen()) {
        notAvailable(line);
        return;
    }
    reports::ImportPreviewReportRequest request =
        importPreviewRequest(importPreviewParts(ctx_), r.formClass, r.reportName, r.variant);
    setImportPreviewRules(request, ctx_.lookups, staging);
    const std::uint32_t at = staging.isEmpty() ? 0 : staging.recno();
    reports::TfmImportPreviewReport report(request, staging);
    if (at) staging.goTo(at);
    if (output_) output_(report.report(), action);
}

void ErrorReportService::categoryErrorReport(const CategoryErrorReport &r, std::string_view action,
                                             std::string_view line) {
    ErrorReportRequest request;
    request.category = r;
    request.reportFilterText = r.filterText;
    request.laModule = ctx_.installation.LaModule;
    request.vornModule = ctx_.installation.VornModule;
    request.misSims = ctx_.settings.MisSims;
    request.misCtf = ctx_.settings.MisCtf;
    request.schoolNumber = ctx_.installation.SchoolNumber;
    request.supportHelpLine = ctx_.settings.SupportHelpLine;
    request.supportHelpTech = ctx_.settings.SupportHelpTech;
    request.supportHelpOper = ctx_.settings.SupportHelpOper;
    request.fullSystemTitle = ctx_.years.fullSystemTitle();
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
        // The pupils of a SIMS or CTF file before they are staged: the records validated.
        if (!r.dataSet) {
            notAvailable(line);
            return;
        }
        TfmErrorReport report(request, *r.dataSet);
        if (output_) output_(report.report(), action);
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
    request.fullSystemTitle = ctx_.years.fullSystemTitle();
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
