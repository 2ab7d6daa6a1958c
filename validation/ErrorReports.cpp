/*
 * Turns a line chosen in the error list into a report and hands it, with the caller's action, to
 * the output callback. The report methods share one path: copy settings, flags and lists into a
 * request, find the table or data set to read, build the report, then call `output_` if one was
 * given. When no source can be found for the line, the user gets a message and nothing is output.
 * Tables opened here are held by local objects until the method returns, so they are still held
 * while the callback runs.
 */
#include "validation/ErrorReports.h"

#include <optional>

#include "core/base/Year.h"
#include "core/modules/TdmImport.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmSchoolDataReturns.h"
#include "core/modules/TableAccess.h"
#include "core/ui/UserInterface.h"
#include "reports/defs/TfmBasicRep.h"
#include "validation/ImportPreviewCells.h"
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
    // Lines of the return tables take the fixed context "LeaImport" and ignore their own mode.
    request.context = r.returnTables ? std::string("LeaImport") : r.mode;
    // A year text that cannot be read gives a default `Year`, so it does not stop the report.
    request.dataYear = core::Year::fromText(r.year).value_or(core::Year());
    const reports::BasicRepParts &parts = parts_.basicRep;
    reports::fillBasicRepRequest(parts, r.group, request);
    // Names outside the error lists stop here, before the year table is looked up or opened.
    if (!reports::isErrorListName(request.name)) {
        notAvailable(line);
        return;
    }
    reports::BasicRepData data = reports::basicRepDataFor(parts, request, r.yearTable);
    // The year whose values are listed is read for the report's run.
    std::optional<core::OpenedTable> year;
    // A table that is already open is used as it stands and `year` stays empty. `year` is declared
    // before the report, so it is destroyed after it.
    if (data.yearTable && !data.yearTable->isOpen()) year.emplace(*data.yearTable);
    const core::LookupLists &lists = parts.lookups;
    const core::AspectVocabulary &aspects = parts.aspects;
    core::TableComponent *table = data.yearTable;
    reports::BasicRepChecks checks;
    // The checks run later, from inside the report. They hold references into `parts_`, which
    // lives as long as the service, and a plain pointer to the year table, and each call wraps
    // that table in a new `TableDataSet`.
    checks.valid = [&lists, &aspects, table](int kind) {
        TableDataSet ds(*table);
        return AreResultsValid(ds, {lists, aspects}, ResultKind(kind));
    };
    checks.complete = [&lists, &aspects, table](int kind) {
        TableDataSet ds(*table);
        return AreResultsComplete(ds, {lists, aspects}, ResultKind(kind));
    };
    checks.validCode = [&lists](int aspect, const std::string &code) {
        // `aspect` is used directly as a zero-based index, so it must lie within
        // `AspectLevelTypes`; the entry found there selects the scale the code is checked against.
        return IsValidCodeForScale(lists, code, lists.AspectLevelTypes[static_cast<std::size_t>(aspect)]);
    };
    reports::TfmBasicRep report(parts, std::move(request), data, std::move(checks));
    // The list's own text names the report.
    if (!r.title.empty()) report.report().title = r.title;
    if (output_) output_(report.report(), action);
}

void ErrorReportService::importScoreReport(const ImportScoreReport &r, std::string_view action, std::string_view line) {
    const reports::BasicRepParts &p = parts_.basicRep;
    core::TableComponent &staging = p.import.component(r.stagingTable);
    // The staging table is not opened here: the report needs the one the import left open, and a
    // closed one leads to the message.
    if (!staging.isOpen()) {
        notAvailable(line);
        return;
    }
    // The report name is passed as the request's mode, so "InvalidScores" is what selects the
    // failing-value rules in `setImportPreviewRules`.
    reports::ImportPreviewReportRequest request = importPreviewRequest(
        {p.lookups, p.years, p.settings, p.user, p.installation}, r.formClass, r.reportName, r.variant);
    setImportPreviewRules(request, p.lookups, staging);
    // Building the report may move the cursor, so the record number is kept and gone back to
    // before the output. 0 stands for an empty table, which has no position to return to.
    const std::uint32_t at = staging.isEmpty() ? 0 : staging.recno();
    reports::TfmImportPreviewReport report(request, staging);
    if (at) staging.goTo(at);
    if (output_) output_(report.report(), action);
}

void ErrorReportService::categoryErrorReport(const CategoryErrorReport &r, std::string_view action,
                                             std::string_view line) {
    const reports::BasicRepParts &p = parts_.basicRep;
    ErrorReportRequest request;
    request.category = r;
    request.reportFilterText = r.filterText;
    request.laModule = p.installation.LaModule;
    request.vornModule = p.installation.VornModule;
    request.misSims = p.settings.MisSims;
    request.misCtf = p.settings.MisCtf;
    request.schoolNumber = p.installation.SchoolNumber;
    request.supportHelpLine = p.settings.SupportHelpLine;
    request.supportHelpTech = p.settings.SupportHelpTech;
    request.supportHelpOper = p.settings.SupportHelpOper;
    request.fullSystemTitle = p.years.fullSystemTitle();
    // The lists are passed by address and belong to the service's parts, so they outlast the
    // request and the report.
    request.lists = &p.lookups;
    request.aspects = &p.aspects;
    request.footer = reports::footerContextFrom(p.user, p.installation, p.years);
    // Each call opens the schools table for itself. The order has to be set before the seek,
    // because the seek looks the number up in the active order.
    request.isSchool = [this](const std::string &number) {
        core::OpenedTable schools(parts_.lookupTables.taSchools);
        schools->setOrder("SCHOOL_NUM");
        return schools->seek(number);
    };
    const std::string component = errorReportComponent(r.mode, r.sourceKind);
    core::TableComponent *t = nullptr;
    if (component == "taMinus0") {
        // Two modes read the imported returns and the others the school's own pupil data; both
        // tables go by the same component name. Only this branch marks the request as reading the
        // current year's table.
        const bool returns = r.mode == "LeaImport" || r.mode == "ImportVorn";
        t = returns ? &p.returns.taMinus0 : &p.pupilData.taMinus0;
        request.currentYearTable = true;
    } else if (!component.empty()) {
        t = &p.import.component(component);
    }
    // `t` is still null when `errorReportComponent` gave an empty name; the records must then come
    // with the request.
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
    // The filter goes back only after the output, so that rows read during the callback are also
    // unfiltered.
    if (!filter.empty()) opened->setFilter(filter);
}

void ErrorReportService::duplicateUpnReport(const DuplicateUpnRequest &r, std::string_view action,
                                            std::string_view line) {
    const reports::BasicRepParts &p = parts_.basicRep;
    DuplicateUpnReportRequest request;
    request.list = r;
    request.pivatsVariant = r.pivatsVariant;
    request.supportHelpLine = p.settings.SupportHelpLine;
    request.supportHelpTech = p.settings.SupportHelpTech;
    request.supportHelpOper = p.settings.SupportHelpOper;
    request.fullSystemTitle = p.years.fullSystemTitle();
    request.footer = reports::footerContextFrom(p.user, p.installation, p.years);

    // Without the validated records, the table the mode's records are staged in.
    std::optional<core::OpenedTable> opened;
    std::optional<TableDataSet> table;
    if (!request.list.dataSet) {
        const std::string component = duplicateUpnComponent(r.mode, r.sourceKind);
        core::TableComponent *t = nullptr;
        // Here only "LeaImport" reads the returns' table; the other modes that give this name read
        // the pupil data.
        if (component == "taMinus0")
            t = r.mode == "LeaImport" ? &p.returns.taMinus0 : &p.pupilData.taMinus0;
        else if (!component.empty())
            t = &p.import.component(component);
        // For example, mode "PreInterimData" with source "SimsData" has no component name, so
        // without validated records there is nothing to list.
        if (!t) {
            notAvailable(line);
            return;
        }
        opened.emplace(*t);
        table.emplace(*t);
        // Only the request's own copy of the list is changed; the caller's `r` keeps its null
        // pointer.
        request.list.dataSet = &*table;
    }
    TfmDuplicateUPNReport report(std::move(request));
    if (output_) output_(report.report(), action);
}

}  // namespace tarlo::validation
